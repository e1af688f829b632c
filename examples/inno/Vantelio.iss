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
;      version cannot be read); Abort at ssInstall, before any file
;   4  the installation failed and was undone (GetCustomSetupExitCode)
;   7  silent Setup refused: a prerequisite is missing (PrepareToInstall)
;   1  interactive Setup refused, after the DLL's box said why
; In a silent run (/SILENT, /VERYSILENT, /SUPPRESSMSGBOXES) the include
; answers the DLL's boxes and logs them to Setup's log (/LOG=...).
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
; The version this installer installs: CheckEnvironment refuses to go over a newer one.
#define AppVersion "3.3.4"

; Brings VTLSetup.dll and its companion VTLSilent.dll (both installed into
; {app} for the uninstaller) and the VTL... functions.
#include VTLInclude

[Setup]
AppId={#AppId}
AppName=Tavrosen Vantelio
AppVersion={#AppVersion}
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
; reads: the record is written with HKLM32.
ArchitecturesInstallIn64BitMode=x64compatible
#endif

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
; What the stand-in configurator leaves beside itself, and what the site
; wrote into its data folder.
Type: files; Name: "{app}\VTLDBConfig.*"
Type: filesandordirs; Name: "{app}\App_Data"

[Code]
var
  RolledBack: Boolean;
  { Silent runs: why CheckEnvironment refused, told where Inno Setup gives
    the refusal its own exit code. }
  MissingPrerequisite: String;
  NewerInstalled: Boolean;

procedure InitializeWizard;
begin
  { A missing prerequisite or a newer installed version is told in a box
    owned by the wizard; Abort here ends Setup with exit code 1. Silently
    the box was answered and logged, and its text tells which refusal it
    was: the text for every missing prerequisite ends "Please install
    first!". }
  if VTLCheckEnvironment(WizardForm.Handle) <> 1 then
    if not WizardSilent then
      Abort
    else if Pos('Please install first!', VTLShown) > 0 then
      MissingPrerequisite := VTLShown
    else
      NewerInstalled := True;
end;

{ Exit code 7, nothing installed. }
function PrepareToInstall(var NeedsRestart: Boolean): String;
begin
  Result := MissingPrerequisite;
end;

{ Records the folder, opens its data folder to the web server and has the
  configurator set up the database; it reports through the record, read by
  CheckResult. }
function Configure(const App: String): Boolean;
var
  ExitCode: Integer;
begin
  Result := False;
  if VTLSetProductInfo(App) <> 1 then
    Exit;
  ExitCode := VTLSetDirAccess(App + '\App_Data', '{#WebAccount}');
  Log(Format('SetDirAccess for {#WebAccount}: %d', [ExitCode]));
  if ExitCode <> 0 then
    Exit;
  VTLCheckResult;  { a report left by an earlier run must not count as this one's }
  Exec(App + '\VTLDBConfig.exe', 'install;;' + IntToStr(WizardForm.Handle) + ';;' + App,
    App, SW_SHOW, ewWaitUntilTerminated, ExitCode);
  Result := VTLCheckResult = 1;
  Log(Format('Database configured: %d', [Ord(Result)]));
end;

{ Takes away what this installation put into the folder (the folder too,
  if that empties it), its uninstaller's registration and the record. }
procedure RollBack(const App: String);
begin
  DelTree(App + '\bin', True, True, True);
  DelTree(App + '\App_Data', True, True, True);
  DeleteFile(App + '\Web.config');
  DeleteFile(App + '\VTLDBConfig.exe');
  DeleteFile(App + '\VTLDBConfig.received');
  DeleteFile(App + '\VTLSetup.dll');
  DeleteFile(App + '\VTLSilent.dll');
  DeleteFile(ExpandConstant('{uninstallexe}'));
  DeleteFile(ChangeFileExt(ExpandConstant('{uninstallexe}'), '.dat'));
  RemoveDir(App);
  { Setup's own registration lies in the install mode's view. }
  RegDeleteKeyIncludingSubkeys(HKLM, 'Software\Microsoft\Windows\CurrentVersion\Uninstall\{#AppId}_is1');
  VTLClearProductInfo;
  RolledBack := True;
  SuppressibleMsgBox('Tavrosen Vantelio could not be set up. The installation has been undone.',
    mbCriticalError, MB_OK, IDOK);
end;

procedure CurStepChanged(CurStep: TSetupStep);
var
  App: String;
begin
  { Exit code 3: Setup ends before its first file. }
  if (CurStep = ssInstall) and NewerInstalled then
  begin
    Log('A newer version of Tavrosen Vantelio is installed: nothing was installed.');
    Abort;
  end;
  if CurStep <> ssPostInstall then
    Exit;
  App := ExpandConstant('{app}');
  if Configure(App) then
    { The installer's own version: the DLL compares it on the next install,
      in the 32-bit view, whatever the install mode. }
    RegWriteStringValue(HKLM32, 'Software\Tavrosen\Vantelio', 'VTL_Version', '{#AppVersion}')
  else
    RollBack(App);
end;

function GetCustomSetupExitCode: Integer;
begin
  if RolledBack then
    Result := 4
  else
    Result := 0;
end;

procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
begin
  { The database goes first: on failure Abort keeps the files and the
    record, so the uninstall can be run again. }
  if CurUninstallStep = usUninstall then
    if VTLUnInstall(UninstallProgressForm.Handle) <> 1 then
      Abort;
end;
