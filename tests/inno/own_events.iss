; The quick start with event functions of the author's own beside the
; include's: they compile together, and Inno Setup calls the author's after
; the include's, so the author's post-install code sees VTL_Version written
; and the author's uninstall code runs once the database is gone.
#include "quickstart.iss"

[Code]
procedure CurStepChanged(CurStep: TSetupStep);
var
  Version: String;
begin
  if CurStep <> ssPostInstall then
    Exit;
  if not RegQueryStringValue(HKLM32, 'Software\Tavrosen\Vantelio', 'VTL_Version', Version) then
    Version := '(none)';
  Log('Own: ssPostInstall sees VTL_Version=' + Version);
end;

procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
begin
  if CurUninstallStep <> usUninstall then
    Exit;
  if RegKeyExists(HKLM32, 'Software\Tavrosen\Vantelio') then
    Log('Own: usUninstall sees the record')
  else
    Log('Own: usUninstall sees no record');
end;
