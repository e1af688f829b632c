; An uninstaller whose installed VTLSetup.dll is gone when it calls
; VTLUnInstall: the call raises between the companion's Begin and End. The
; watch must end and the companion be let go all the same: the box shown
; after it is left to the person (here the watcher), and the uninstaller
; can then remove the folder with VTLSilent.dll in it.
; Defines: VTLInclude.
#include VTLInclude

[Setup]
AppName=VTLSetup raise test
AppVersion=1
DefaultDirName={autopf}\VTLSetup raise test
PrivilegesRequired=admin
OutputBaseFilename=inno_raise

[Code]
function VTLTest_MessageBox(Wnd: HWND; Text, Caption: String; Kind: Cardinal): Integer;
  external 'MessageBoxW@user32.dll stdcall';

procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
begin
  if CurUninstallStep <> usUninstall then
    Exit;
  DeleteFile(ExpandConstant('{app}\VTLSetup.dll'));
  try
    Log('VTLUnInstall gave ' + IntToStr(VTLUnInstall(UninstallProgressForm.Handle)));
  except
    Log('VTLUnInstall raised');
  end;
  { Not Inno Setup's own box, which /SUPPRESSMSGBOXES would answer: the
    kind the DLL shows, one OK button, on the thread that was watched. }
  VTLTest_MessageBox(0, 'After the failed call', 'Tavrosen Vantelio', MB_OK);
end;
