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
; Then call from any event function of Setup or of the uninstaller, each
; returning the export's own result:
;
;   VTLCheckEnvironment(WizardForm.Handle)  1: the installation may go on
;   VTLIsInstalled                          1: an installation was found
;   VTLSetProductInfo(ExpandConstant('{app}'))  1: directory recorded
;   VTLSaveResult('1')                      always 0
;   VTLCheckResult                          1: the pending result was "1"
;   VTLClearProductInfo                     always 1
;   VTLSetDirAccess(ExpandConstant('{app}\App_Data'), 'IIS_IUSRS')
;                                           0 or the error code
;   VTLUnInstall(UninstallProgressForm.Handle)  1: database removed, record
;                                           cleared
;
; Setup calls the DLL in its temporary folder. The DLL is also installed
; into {app}: the uninstaller calls that copy and releases it after every
; call, so the application folder can be removed.
;
; VTLSetProductInfo and VTLSaveResult pass their text to the DLL as ANSI
; text. A text the ANSI code page cannot hold (under code page 1252 a
; Cyrillic letter would arrive as "?") is not passed at all: they give 0 and
; the record stays as it was.
;
; The DLL is 32-bit: a 64-bit Setup (SetupArchitecture=x64) is refused at
; its start. 64-bit install mode is fine; write what the DLL reads with
; HKLM32 then, since HKLM means the 64-bit view in that mode.
;
; Every call blocks while a message box of the DLL is open, even in a
; /VERYSILENT /SUPPRESSMSGBOXES run.

#ifndef VTLSetupIncluded
#define VTLSetupIncluded

#ifndef VTLSetupSource
  #define VTLSetupSource AddBackslash(ExtractFilePath(__PATHFILENAME__)) + "..\bin\VTLSetup.dll"
#endif

[Files]
; One entry serves both: "files:" below extracts it to {tmp} for Setup.
; Not encrypted: Setup extracts it before a password is known.
Source: "{#VTLSetupSource}"; DestDir: "{app}"; DestName: "VTLSetup.dll"; Flags: ignoreversion noencryption

[Code]
{ The exports as they are: every argument 32 bits, all stdcall but
  SetDirAccess. SetProductInfo and SaveResult read 8-bit ANSI text
  (AnsiString); SetDirAccess reads UTF-16 text (String) and is cdecl.
  Setup's copy is the temporary one, the uninstaller's the installed one;
  each is loaded on its first call only. }
function VTLSetup_S_CheckEnvironment(Wnd: HWND; Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'CheckEnvironment@files:VTLSetup.dll stdcall delayload setuponly';
function VTLSetup_S_SetProductInfo(Unread1, Unread2, Unread3: Integer; Dir: AnsiString; Unread5: Integer): Integer;
  external 'SetProductInfo@files:VTLSetup.dll stdcall delayload setuponly';
function VTLSetup_S_UnInstall(Wnd: HWND; Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'VTLUnInstall@files:VTLSetup.dll stdcall delayload setuponly';
function VTLSetup_S_CheckResult(Unread1, Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'CheckResult@files:VTLSetup.dll stdcall delayload setuponly';
function VTLSetup_S_ClearProductInfo(Unread1, Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'ClearProductInfo@files:VTLSetup.dll stdcall delayload setuponly';
function VTLSetup_S_IsVTLInstalled(Unread1: Integer): Integer;
  external 'IsVTLInstalled@files:VTLSetup.dll stdcall delayload setuponly';
function VTLSetup_S_SaveResult(Text: AnsiString): Integer;
  external 'SaveResult@files:VTLSetup.dll stdcall delayload setuponly';
function VTLSetup_S_SetDirAccess(Folder, Account: String): Integer;
  external 'SetDirAccess@files:VTLSetup.dll cdecl delayload setuponly';

function VTLSetup_U_CheckEnvironment(Wnd: HWND; Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'CheckEnvironment@{app}\VTLSetup.dll stdcall delayload uninstallonly';
function VTLSetup_U_SetProductInfo(Unread1, Unread2, Unread3: Integer; Dir: AnsiString; Unread5: Integer): Integer;
  external 'SetProductInfo@{app}\VTLSetup.dll stdcall delayload uninstallonly';
function VTLSetup_U_UnInstall(Wnd: HWND; Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'VTLUnInstall@{app}\VTLSetup.dll stdcall delayload uninstallonly';
function VTLSetup_U_CheckResult(Unread1, Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'CheckResult@{app}\VTLSetup.dll stdcall delayload uninstallonly';
function VTLSetup_U_ClearProductInfo(Unread1, Unread2, Unread3, Unread4, Unread5: Integer): Integer;
  external 'ClearProductInfo@{app}\VTLSetup.dll stdcall delayload uninstallonly';
function VTLSetup_U_IsVTLInstalled(Unread1: Integer): Integer;
  external 'IsVTLInstalled@{app}\VTLSetup.dll stdcall delayload uninstallonly';
function VTLSetup_U_SaveResult(Text: AnsiString): Integer;
  external 'SaveResult@{app}\VTLSetup.dll stdcall delayload uninstallonly';
function VTLSetup_U_SetDirAccess(Folder, Account: String): Integer;
  external 'SetDirAccess@{app}\VTLSetup.dll cdecl delayload uninstallonly';

function VTLSetup_GetCurrentProcess: THandle;
  external 'GetCurrentProcess@kernel32.dll stdcall';
function VTLSetup_IsWow64Process(Process: THandle; var Wow64: Integer): Integer;
  external 'IsWow64Process@kernel32.dll stdcall';

const
  { The exports, by their ordinals. }
  VTLSetup_CheckEnvironment = 1;
  VTLSetup_SetProductInfo = 2;
  VTLSetup_UnInstall = 4;
  VTLSetup_CheckResult = 5;
  VTLSetup_ClearProductInfo = 6;
  VTLSetup_IsVTLInstalled = 7;
  VTLSetup_SaveResult = 8;
  VTLSetup_SetDirAccess = 9;
  VTLSetup_Refusal64 = 'VTLSetup.dll is a 32-bit DLL and cannot be loaded by a 64-bit Setup: build a 32-bit one (SetupArchitecture=x86, the default).';

{ On 64-bit Windows a 32-bit process runs under WOW64; a 64-bit one does not. }
function VTLSetup_Is64BitProcess: Boolean;
var
  Wow64: Integer;
begin
  Result := False;
  if IsWin64 and (VTLSetup_IsWow64Process(VTLSetup_GetCurrentProcess, Wow64) <> 0) then
    Result := Wow64 = 0;
end;

function VTLSetup_RefuseAtStart: Boolean;
begin
  Result := not VTLSetup_Is64BitProcess;
  if not Result then
  begin
    Log(VTLSetup_Refusal64);
    SuppressibleMsgBox(VTLSetup_Refusal64, mbCriticalError, MB_OK, IDOK);
  end;
end;

<event('InitializeSetup')>
function VTLSetup_InitializeSetup: Boolean;
begin
  Result := VTLSetup_RefuseAtStart;
end;

<event('InitializeUninstall')>
function VTLSetup_InitializeUninstall: Boolean;
begin
  Result := VTLSetup_RefuseAtStart;
end;

{ The one place that calls the DLL: Ordinal names the export, Wnd,
  Text and Account its arguments where it reads them. }
function VTLSetup_Call(Ordinal: Integer; Wnd: HWND; const Text, Account: String): Integer;
var
  Ansi: AnsiString;
begin
  if VTLSetup_Is64BitProcess then
    RaiseException(VTLSetup_Refusal64);
  Ansi := Text;
  if ((Ordinal = VTLSetup_SetProductInfo) or (Ordinal = VTLSetup_SaveResult)) and (String(Ansi) <> Text) then
  begin
    Result := 0;
    Exit;
  end;
  if not IsUninstaller then
    case Ordinal of
      VTLSetup_CheckEnvironment: Result := VTLSetup_S_CheckEnvironment(Wnd, 0, 0, 0, 0);
      VTLSetup_SetProductInfo:   Result := VTLSetup_S_SetProductInfo(0, 0, 0, Ansi, 0);
      VTLSetup_UnInstall:        Result := VTLSetup_S_UnInstall(Wnd, 0, 0, 0, 0);
      VTLSetup_CheckResult:      Result := VTLSetup_S_CheckResult(0, 0, 0, 0, 0);
      VTLSetup_ClearProductInfo: Result := VTLSetup_S_ClearProductInfo(0, 0, 0, 0, 0);
      VTLSetup_IsVTLInstalled:   Result := VTLSetup_S_IsVTLInstalled(0);
      VTLSetup_SaveResult:       Result := VTLSetup_S_SaveResult(Ansi);
      VTLSetup_SetDirAccess:     Result := VTLSetup_S_SetDirAccess(Text, Account);
    end
  else
  begin
    case Ordinal of
      VTLSetup_CheckEnvironment: Result := VTLSetup_U_CheckEnvironment(Wnd, 0, 0, 0, 0);
      VTLSetup_SetProductInfo:   Result := VTLSetup_U_SetProductInfo(0, 0, 0, Ansi, 0);
      VTLSetup_UnInstall:        Result := VTLSetup_U_UnInstall(Wnd, 0, 0, 0, 0);
      VTLSetup_CheckResult:      Result := VTLSetup_U_CheckResult(0, 0, 0, 0, 0);
      VTLSetup_ClearProductInfo: Result := VTLSetup_U_ClearProductInfo(0, 0, 0, 0, 0);
      VTLSetup_IsVTLInstalled:   Result := VTLSetup_U_IsVTLInstalled(0);
      VTLSetup_SaveResult:       Result := VTLSetup_U_SaveResult(Ansi);
      VTLSetup_SetDirAccess:     Result := VTLSetup_U_SetDirAccess(Text, Account);
    end;
    { A loaded DLL cannot be deleted: let go of it before the files go. }
    UnloadDLL(ExpandConstant('{app}\VTLSetup.dll'));
  end;
end;

function VTLCheckEnvironment(Wnd: HWND): Integer;
begin
  Result := VTLSetup_Call(VTLSetup_CheckEnvironment, Wnd, '', '');
end;

function VTLIsInstalled: Integer;
begin
  Result := VTLSetup_Call(VTLSetup_IsVTLInstalled, 0, '', '');
end;

function VTLSetProductInfo(const Dir: String): Integer;
begin
  Result := VTLSetup_Call(VTLSetup_SetProductInfo, 0, Dir, '');
end;

function VTLSaveResult(const Text: String): Integer;
begin
  Result := VTLSetup_Call(VTLSetup_SaveResult, 0, Text, '');
end;

function VTLCheckResult: Integer;
begin
  Result := VTLSetup_Call(VTLSetup_CheckResult, 0, '', '');
end;

function VTLClearProductInfo: Integer;
begin
  Result := VTLSetup_Call(VTLSetup_ClearProductInfo, 0, '', '');
end;

function VTLSetDirAccess(const Folder, Account: String): Integer;
begin
  Result := VTLSetup_Call(VTLSetup_SetDirAccess, 0, Folder, Account);
end;

function VTLUnInstall(Wnd: HWND): Integer;
begin
  Result := VTLSetup_Call(VTLSetup_UnInstall, Wnd, '', '');
end;

#endif
