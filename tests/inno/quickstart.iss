; The guide's quick start for Inno Setup, as an author writes it: the
; [Setup] section, the lines that bring the whole contract (no code) and the
; installer's own files and data folder, nothing else. quickstart.sh names
; the include (VTLInclude) and sets VTLWebAccount (the guide: IIS_IUSRS) or
; VTLDataDir on ISCC's command line where a run needs another.
[Setup]
AppName=Tavrosen Vantelio
AppVersion=3.3.4
DefaultDirName={autopf}\Tavrosen\Vantelio
PrivilegesRequired=admin
OutputBaseFilename=QuickSetup

#define VTLInstallProduct
#include VTLInclude

[Files]
Source: "Web.config"; DestDir: "{app}"
Source: "VTLDBConfig.exe"; DestDir: "{app}"

[Dirs]
Name: "{app}\App_Data"

[UninstallDelete]
; What the stand-in configurator writes beside itself.
Type: files; Name: "{app}\VTLDBConfig.*"
