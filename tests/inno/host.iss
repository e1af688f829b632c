; A real Inno Setup installer as the host of inno/VTLSetup.iss: its setup
; calls each function once on its main path, its uninstaller every function
; but VTLCheckEnvironment from the installed copy, and both write what they
; saw to the results file (UTF-8) named by /DResults=.
; Defines: VTLInclude (the include), VTLSetupSource, DBConfig, Results;
; Encrypted: a setup whose files are encrypted, run with /PASSWORD=.
#include VTLInclude

#ifdef Encrypted
[Setup]
Password=vtl-test-only
Encryption=yes
#endif

[Setup]
AppName=VTLSetup include test
AppVersion=1
DefaultDirName={autopf}\VTLSetup include test
PrivilegesRequired=admin
OutputBaseFilename=inno_host

[Files]
Source: "{#DBConfig}"; DestDir: "{app}"

[UninstallDelete]
Type: files; Name: "{app}\VTLDBConfig.*"
Type: files; Name: "{app}\Web.config"

[Code]
const
  Product = 'Software\Tavrosen\Vantelio';
  NotAnsi = #$0416 + #$FF36;  { under code page 1252: no byte, and a look-alike of "V" }

procedure Put(const Line: String);
var
  Lines: TArrayOfString;
begin
  SetArrayLength(Lines, 1);
  Lines[0] := Line;
  SaveStringsToUTF8File('{#Results}', Lines, True);
end;

procedure PutResult(const Name: String; Value: Integer);
begin
  Put(Name + '=' + IntToStr(Value));
end;

procedure PutRecorded(const Name: String);
var
  Value: String;
begin
  if not RegQueryStringValue(HKLM32, Product, Name, Value) then
    Value := '(absent)';
  Put(Name + '=' + Value);
end;

procedure CurStepChanged(CurStep: TSetupStep);
var
  App: String;
begin
  if CurStep <> ssPostInstall then
    Exit;
  App := ExpandConstant('{app}');
  PutResult('ClearProductInfo', VTLClearProductInfo);
  { From Setup too: without a record it says so in a box owned by the wizard. }
  PutResult('VTLUnInstall, no record', VTLUnInstall(WizardForm.Handle));

  { A machine with every prerequisite: the check passes without a box. }
  RegWriteDWordValue(HKLM32, 'SYSTEM\CurrentControlSet\Services\W3SVC\Parameters', 'MajorVersion', 6);
  RegWriteStringValue(HKLM32, 'Software\Microsoft\.NETFramework\policy\v2.0', '50727', '50727-50727');
  RegWriteStringValue(HKLM32, 'Software\Microsoft\DataAccess', 'FullInstallVer', '2.81.1117.0');
  PutResult('CheckEnvironment', VTLCheckEnvironment(WizardForm.Handle));
  RegDeleteKeyIncludingSubkeys(HKLM32, 'SYSTEM\CurrentControlSet\Services\W3SVC');
  RegDeleteKeyIncludingSubkeys(HKLM32, 'Software\Microsoft\.NETFramework');
  RegDeleteKeyIncludingSubkeys(HKLM32, 'Software\Microsoft\DataAccess');

  { The folder's name is not ASCII: it reaches the DLL as ANSI text, comes
    back whole, and the DLL's file tests find the entries in it. }
  PutResult('SetProductInfo', VTLSetProductInfo(App));
  PutRecorded('VTL_Install_Path');
  { Texts the ANSI code page cannot hold never reach the DLL: 0, and the
    record stays as it was. }
  PutResult('SetProductInfo, not ANSI', VTLSetProductInfo('C:\Sites\Vantelio ' + NotAnsi));
  PutRecorded('VTL_Install_Path');
  PutResult('SaveResult, not ANSI', VTLSaveResult(NotAnsi));
  PutRecorded('VTL_Install_Result');
  SaveStringToFile(App + '\DbConfigure', '', False);
  SaveStringToFile(App + '\Web.config', '<configuration />', False);
  PutResult('IsVTLInstalled', VTLIsInstalled);

  PutResult('SaveResult', VTLSaveResult('1'));
  PutRecorded('VTL_Install_Result');
  PutResult('CheckResult', VTLCheckResult);
  PutRecorded('VTL_Install_Result');

  { UTF-16 texts and the cdecl form: an account that exists, then one that
    does not, whose name comes back whole in the DLL's box. }
  PutResult('SetDirAccess', VTLSetDirAccess(App, 'Users'));
  PutResult('SetDirAccessUnknown', VTLSetDirAccess(App, 'Nobödy'));
  Put('shown=' + VTLShown);
end;

{ The uninstaller calls the installed copy and lets it go after every
  call: from its first event on, and before the folder goes. }
function InitializeUninstall: Boolean;
begin
  PutResult('un.IsVTLInstalled', VTLIsInstalled);
  Result := True;
end;

procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
var
  App: String;
begin
  if CurUninstallStep <> usUninstall then
    Exit;
  App := ExpandConstant('{app}');
  PutResult('un.SetProductInfo', VTLSetProductInfo(App));
  PutResult('un.SetProductInfo, not ANSI', VTLSetProductInfo(App + NotAnsi));
  PutRecorded('VTL_Install_Path');
  PutResult('un.SaveResult', VTLSaveResult('1'));
  PutResult('un.CheckResult', VTLCheckResult);
  PutResult('un.SetDirAccess', VTLSetDirAccess(App, 'Users'));
  PutResult('un.SetDirAccessUnknown', VTLSetDirAccess(App, 'Nobödy'));
  Put('un.shown=' + VTLShown);
  PutResult('un.VTLUnInstall', VTLUnInstall(UninstallProgressForm.Handle));
  PutRecorded('VTL_Install_Path');
  if FileExists(App + '\DbConfigure') then
    Put('DbConfigure=kept')
  else
    Put('DbConfigure=deleted');
  PutResult('un.ClearProductInfo', VTLClearProductInfo);
end;
