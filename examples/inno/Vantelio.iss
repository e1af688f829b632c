; Vantelio.iss: a Vantelio installer built with Inno Setup 6 and VTLSetup.dll,
; the whole life of an installation:
;   start      the prerequisites and the installed version are checked;
;              a refusal ends Setup (exit code 7 or 3 when silent, below)
;   install    the site and the database configurator go into the
;              installation folder, which is recorded; its data folder
;              App_Data is opened to the web server's account; the
;              configurator sets up the database and its report decides:
;              success records the version, failure undoes the installation
;              (exit code 4). Setup registers it in Programs and Features.
;   uninstall  the configurator removes the database; only then do the files,
;              the folder and the registration go, otherwise everything
;              stays (exit code 1)
;
; Exit codes (the table is in the guide), within what Inno Setup lets a
; script choose:
;   0  installed, or removed
;   1  uninstall: the database could not be removed, everything kept
;   3  silent Setup refused: a newer version is installed (or one whose
;      version cannot be read); nothing installed
;   4  the installation failed and was undone
;   7  silent Setup refused: a prerequisite is missing
;   1  interactive Setup refused, after the DLL's box said why
; In a silent run (/SILENT, /VERYSILENT) the include answers the DLL's
; boxes and logs them to Setup's log (/LOG=...).
;
; Build it from this folder of the release: ISCC.exe Vantelio.iss
; Each #ifndef define below may also be given on the command line
; (/DWebAccount=...);
; /DInstallIn64BitMode=1 installs in 64-bit mode on 64-bit Windows.

; The web server's account, given full access to the site's data folder.
#ifndef WebAccount
  #define WebAccount "IIS_IUSRS"
#endif
#ifndef VTLConfigurator
  #define VTLConfigurator "..\..\tools\VTLDBConfig.exe"
#endif
#ifndef VTLInclude
  #define VTLInclude "..\..\inno\VTLSetup.iss"
#endif
#define AppId "Tavrosen Vantelio"

[Setup]
AppId={#AppId}
AppName=Tavrosen Vantelio
; The version this installer installs and records: CheckEnvironment
; refuses to go over a newer one.
AppVersion=3.3.4
AppPublisher=Tavrosen
; Programs and Features shows the name alone; Setup writes DisplayVersion,
; Publisher, the uninstall commands and NoModify/NoRepair itself.
UninstallDisplayName=Tavrosen Vantelio
DefaultDirName={autopf}\Tavrosen\Vantelio
DisableProgramGroupPage=yes
PrivilegesRequired=admin
OutputBaseFilename=VantelioSetup
#ifdef InstallIn64BitMode
; {autopf} is then the 64-bit Program Files folder and HKLM the 64-bit
; registry view. Setup itself stays 32-bit, and so does everything the DLL
; reads: the include writes the record with HKLM32.
ArchitecturesInstallIn64BitMode=x64compatible
#endif

; The whole contract, after [Setup]: the check, the record, the grant of
; {app}\App_Data, the configurator, VTL_Version, the rollback and the
; uninstall (see the include). It brings VTLSetup.dll and its companion
; VTLSilent.dll, both installed into {app} for the uninstaller.
#define VTLInstallProduct
#define VTLWebAccount WebAccount
#include VTLInclude

[Files]
; IsVTLInstalled looks for Web.config beside the configurator's DbConfigure
; marker, so the site goes directly into the installation folder.
Source: "..\site\Web.config"; DestDir: "{app}"
Source: "..\site\bin\*"; DestDir: "{app}\bin"
Source: "{#VTLConfigurator}"; DestDir: "{app}"

[Dirs]
; The one folder the web server may change. Not {app}: it holds the
; uninstaller, VTLDBConfig.exe, VTLSetup.dll and VTLSilent.dll, which every
; uninstall runs or loads elevated, and full access there would let the web
; account replace them.
Name: "{app}\App_Data"

[UninstallDelete]
; What the site wrote into its data folder. (The stand-in configurator's
; own files are the include's to remove.)
Type: filesandordirs; Name: "{app}\App_Data"
