; VTLSetup.iss: VTLSetup.dll for Inno Setup 6 scripts.
;
; Include it before your own [Files] entries (with solid compression Setup
; then reaches the DLL first), after an optional define of where the DLL
; lies (default: bin\VTLSetup.dll one folder up from this file, as in the
; release):
;
;   #define VTLSetupSource "C:\Kits\VTLSetup\bin\VTLSetup.dll"
;   #include "..\..\inno\VTLSetup.iss"
;
; Then call from any event function, each returning the export's own result:
;
;   VTLCheckEnvironment(WizardForm.Handle)  1: the installation may go on
;   VTLIsInstalled                          1: an installation was found
;   VTLSetProductInfo(ExpandConstant('{app}'))  1: directory recorded
;   VTLSaveResult('1')                      always 0
;   VTLCheckResult                          1: the pending result was "1"
;   VTLClearProductInfo                     always 1
;   VTLSetDirAccess(ExpandConstant('{app}'), 'IIS_IUSRS')  0 or the error code
;   VTLUnInstall(UninstallProgressForm.Handle)  uninstaller only; 1: done
;
; Setup's calls load the DLL from its temporary folder. The DLL is also
; installed into {app}: the uninstaller calls VTLUnInstall from that copy and
; releases it afterwards, so the application folder can be removed.
; Every call blocks while a message box of the DLL is open, even in a
; /VERYSILENT /SUPPRESSMSGBOXES run.

#ifndef VTLSetupIncluded
#define VTLSetupIncluded

#ifndef VTLSetupSource
  #define VTLSetupSource AddBackslash(ExtractFilePath(__PATHFILENAME__)) + "..\bin\VTLSetup.dll"
#endif

[Files]
; One entry serves both: "files:" below extracts it to {tmp} for Setup.
Source: "{#VTLSetupSource}"; DestDir: "{app}"; DestName: "VTLSetup.dll"; Flags: ignoreversion

[Code]
{ The exports as they are: every argument 32 bits, all stdcall but
  SetDirAccess. SetProductInfo and SaveResult read 8-bit ANSI text
  (AnsiString); SetDirAccess reads UTF-16 text (String) and is cdecl. }
function VTLSetup_CheckEnvironment(Wnd: HWND; Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'CheckEnvironment@files:VTLSetup.dll stdcall setuponly';
function VTLSetup_SetProductInfo(Unread1, Unread2, Unread3: Integer; Dir: AnsiString; Unread5: Integer): Integer;
  external 'SetProductInfo@files:VTLSetup.dll stdcall setuponly';
function VTLSetup_CheckResult(Unread1, Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'CheckResult@files:VTLSetup.dll stdcall setuponly';
function VTLSetup_ClearProductInfo(Unread1, Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'ClearProductInfo@files:VTLSetup.dll stdcall setuponly';
function VTLSetup_IsVTLInstalled(Unread1: Integer): Integer;
  external 'IsVTLInstalled@files:VTLSetup.dll stdcall setuponly';
function VTLSetup_SaveResult(Text: AnsiString): Integer;
  external 'SaveResult@files:VTLSetup.dll stdcall setuponly';
function VTLSetup_SetDirAccess(Folder, Account: String): Integer;
  external 'SetDirAccess@files:VTLSetup.dll cdecl setuponly';
function VTLSetup_UnInstall(Wnd: HWND; Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'VTLUnInstall@{app}\VTLSetup.dll stdcall delayload uninstallonly';

function VTLCheckEnvironment(Wnd: HWND): Integer;
begin
  Result := VTLSetup_CheckEnvironment(Wnd, 0, 0, 0, 0);
end;

function VTLIsInstalled: Integer;
begin
  Result := VTLSetup_IsVTLInstalled(0);
end;

function VTLSetProductInfo(const Dir: String): Integer;
begin
  Result := VTLSetup_SetProductInfo(0, 0, 0, Dir, 0);
end;

function VTLSaveResult(const Text: String): Integer;
begin
  Result := VTLSetup_SaveResult(Text);
end;

function VTLCheckResult: Integer;
begin
  Result := VTLSetup_CheckResult(0, 0, 0, 0, 0);
end;

function VTLClearProductInfo: Integer;
begin
  Result := VTLSetup_ClearProductInfo(0, 0, 0, 0, 0);
end;

function VTLSetDirAccess(const Folder, Account: String): Integer;
begin
  Result := VTLSetup_SetDirAccess(Folder, Account);
end;

function VTLUnInstall(Wnd: HWND): Integer;
begin
  Result := VTLSetup_UnInstall(Wnd, 0, 0, 0, 0);
  { A loaded DLL cannot be deleted: let go of it before the files go. }
  UnloadDLL(ExpandConstant('{app}\VTLSetup.dll'));
end;

#endif
