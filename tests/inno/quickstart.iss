; The guide's quick start for Inno Setup, as an author writes it: the
; [Setup] section, the lines that bring the whole contract (no code) and the
; installer's own files and data folder, nothing else: quickstart.sh checks
; that the guide prints these lines, the include's path aside. The tests name
; the include (VTLInclude) and set VTLWebAccount (the guide: IIS_IUSRS) or
; VTLDataDir on ISCC's command line where a run needs another.
[Setup]
AppName=Tavrosen Vantelio
AppVersion=3.3.4
DefaultDirName={autopf}\Tavrosen\Vantelio
PrivilegesRequired=admin

#define VTLInstallProduct
#include VTLInclude

[Files]
Source: "Web.config"; DestDir: "{app}"
Source: "VTLDBConfig.exe"; DestDir: "{app}"

[Dirs]
Name: "{app}\App_Data"
