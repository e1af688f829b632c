; inno/VTLSetup.iss in an interactive setup (no /SILENT, /VERYSILENT nor
; /SUPPRESSMSGBOXES): the DLL's boxes show and wait for a person, owned as
; they always were, and the companion of silent runs is never loaded. Every
; wizard page is off, so the setup needs no click of its own: run.sh runs it
; under boxwatcher, which reads each box with its owner and answers it as a
; person would. What the calls gave goes to the results file (UTF-8) named
; by /DResults=.
; Defines: VTLInclude (the include), VTLSetupSource, VTLSilentSource,
; Results.
#include VTLInclude

[Setup]
AppName=VTLSetup interactive test
AppVersion=1
DefaultDirName={autopf}\VTLSetup interactive test
PrivilegesRequired=admin
OutputBaseFilename=inno_interactive
Uninstallable=no
DisableWelcomePage=yes
DisableDirPage=yes
DisableProgramGroupPage=yes
DisableReadyPage=yes
DisableFinishedPage=yes

[Code]
function GetModuleHandle(Name: String): THandle;
  external 'GetModuleHandleW@kernel32.dll stdcall';

const
  BM_CLICK = $00F5;

procedure Put(const Line: String);
var
  Lines: TArrayOfString;
begin
  SetArrayLength(Lines, 1);
  Lines[0] := Line;
  SaveStringsToUTF8File('{#Results}', Lines, True);
end;

{ Setup shows the Ready page when no page came before it, whatever
  DisableReadyPage or ShouldSkipPage say: its Install button is pressed
  here, once the page is up, so the wizard needs no click of its own. }
procedure CurPageChanged(CurPageID: Integer);
begin
  if CurPageID = wpReady then
    PostMessage(WizardForm.NextButton.Handle, BM_CLICK, 0, 0);
end;

{ Before and after a call: the companion not loaded. (Its file is in
  Setup's temporary folder all the same: Setup extracts every "files:"
  import when the script loads.) }
procedure NoCompanion(const When: String);
begin
  if GetModuleHandle('VTLSilent.dll') <> 0 then
    Put(When + ': VTLSilent.dll loaded');
end;

procedure CurStepChanged(CurStep: TSetupStep);
begin
  if CurStep <> ssPostInstall then
    Exit;
  { No record (run.sh removes it): the box is owned by the wizard. }
  NoCompanion('before VTLUnInstall');
  Put('VTLUnInstall=' + IntToStr(VTLUnInstall(WizardForm.Handle)));
  Put('shown=' + VTLShown);
  NoCompanion('after VTLUnInstall');
  { An account that does not exist: the box has no owner. Wine answers 87
    where Windows answers 1332. }
  NoCompanion('before SetDirAccess');
  Put('SetDirAccess, unknown account=' + IntToStr(VTLSetDirAccess(ExpandConstant('{tmp}'), 'No such 14')));
  Put('shown=' + VTLShown);
  NoCompanion('after SetDirAccess');
end;
