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
; Silent runs (WizardSilent or UninstallSilent, that is /SILENT or
; /VERYSILENT, or /SUPPRESSMSGBOXES): the DLL's own boxes would wait for a
; click nobody can give, so around each call the companion VTLSilent.dll
; (installed into {app} beside the DLL; Setup loads its temporary copy, the
; uninstaller the installed one, each released after the call) answers
; every box of the call at once with OK, as a person would, and each box
; goes to Setup's log (/LOG) as one line:
;   VTLSetup: CheckEnvironment showed "Tavrosen Vantelio": "IIS 5 or later ..."
; (a line break of the text written as \n). VTLShown holds the lines of the
; last call, separated by #10 ('' when it showed none, and always in an
; interactive run), for an exit code that tells one refusal from another.
; The result is the one a click gives. Interactive runs never load the
; companion: the boxes show and wait.
;
;   #define VTLSilentSource "C:\Kits\VTLSetup\bin\VTLSilent.dll"  ; optional

#ifndef VTLSetupIncluded
#define VTLSetupIncluded

#ifndef VTLSetupSource
  #define VTLSetupSource AddBackslash(ExtractFilePath(__PATHFILENAME__)) + "..\bin\VTLSetup.dll"
#endif

#ifndef VTLSilentSource
  #define VTLSilentSource AddBackslash(ExtractFilePath(__PATHFILENAME__)) + "..\bin\VTLSilent.dll"
#endif

[Files]
; One entry serves both: "files:" below extracts it to {tmp} for Setup.
; Not encrypted: Setup extracts it before a password is known.
Source: "{#VTLSetupSource}"; DestDir: "{app}"; DestName: "VTLSetup.dll"; Flags: ignoreversion noencryption
Source: "{#VTLSilentSource}"; DestDir: "{app}"; DestName: "VTLSilent.dll"; Flags: ignoreversion noencryption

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

{ The companion of silent runs: VTLSilentBegin(Export) hooks the calling
  thread, VTLSilentEnd(LogFile, Lines, Size) unhooks and hands over one
  line per box answered. }
function VTLSetup_S_SilentBegin(ExportName: String): Integer;
  external 'VTLSilentBegin@files:VTLSilent.dll stdcall delayload setuponly';
function VTLSetup_S_SilentEnd(LogFile, Lines: String; Size: Integer): Integer;
  external 'VTLSilentEnd@files:VTLSilent.dll stdcall delayload setuponly';
function VTLSetup_U_SilentBegin(ExportName: String): Integer;
  external 'VTLSilentBegin@{app}\VTLSilent.dll stdcall delayload uninstallonly';
function VTLSetup_U_SilentEnd(LogFile, Lines: String; Size: Integer): Integer;
  external 'VTLSilentEnd@{app}\VTLSilent.dll stdcall delayload uninstallonly';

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

var
  { The log lines of the boxes the last call showed in a silent run. }
  VTLShown: String;

function VTLSetup_ExportName(Ordinal: Integer): String;
begin
  case Ordinal of
    VTLSetup_CheckEnvironment: Result := 'CheckEnvironment';
    VTLSetup_SetProductInfo:   Result := 'SetProductInfo';
    VTLSetup_UnInstall:        Result := 'VTLUnInstall';
    VTLSetup_CheckResult:      Result := 'CheckResult';
    VTLSetup_ClearProductInfo: Result := 'ClearProductInfo';
    VTLSetup_IsVTLInstalled:   Result := 'IsVTLInstalled';
    VTLSetup_SaveResult:       Result := 'SaveResult';
  else
    Result := 'SetDirAccess';
  end;
end;

function VTLSetup_IsSilent: Boolean;
var
  I: Integer;
begin
  if IsUninstaller then
    Result := UninstallSilent
  else
    Result := WizardSilent;
  for I := 1 to ParamCount do
    if CompareText(ParamStr(I), '/SUPPRESSMSGBOXES') = 0 then
      Result := True;
end;

procedure VTLSetup_BeginSilent(const ExportName: String);
var
  Began: Integer;
begin
  if IsUninstaller then
    Began := VTLSetup_U_SilentBegin(ExportName)
  else
    Began := VTLSetup_S_SilentBegin(ExportName);
  if Began <> 1 then
    Log('VTLSetup: ' + ExportName + ': its boxes cannot be answered and wait for a click');
end;

{ Each line to the log as it is: the texts are the DLL's, never a format. }
procedure VTLSetup_EndSilent;
var
  Lines: String;
  At: Integer;
begin
  SetLength(Lines, 4096);
  if IsUninstaller then
  begin
    VTLSetup_U_SilentEnd('', Lines, Length(Lines));
    UnloadDLL(ExpandConstant('{app}\VTLSilent.dll'));
  end
  else
  begin
    VTLSetup_S_SilentEnd('', Lines, Length(Lines));
    UnloadDLL(ExpandConstant('{tmp}\VTLSilent.dll'));
  end;
  At := Pos(#0, Lines);
  if At > 0 then
    SetLength(Lines, At - 1);
  VTLShown := Lines;
  while Lines <> '' do
  begin
    At := Pos(#10, Lines);
    if At = 0 then
      At := Length(Lines) + 1;
    Log(Copy(Lines, 1, At - 1));
    Delete(Lines, 1, At);
  end;
end;

{ The one place that calls the DLL: Ordinal names the export, Wnd,
  Text and Account its arguments where it reads them. }
function VTLSetup_Call(Ordinal: Integer; Wnd: HWND; const Text, Account: String): Integer;
var
  Ansi: AnsiString;
  Silent: Boolean;
begin
  if VTLSetup_Is64BitProcess then
    RaiseException(VTLSetup_Refusal64);
  VTLShown := '';
  Ansi := Text;
  if ((Ordinal = VTLSetup_SetProductInfo) or (Ordinal = VTLSetup_SaveResult)) and (String(Ansi) <> Text) then
  begin
    Result := 0;
    Exit;
  end;
  Silent := VTLSetup_IsSilent;
  if Silent then
    VTLSetup_BeginSilent(VTLSetup_ExportName(Ordinal));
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
  if Silent then
    VTLSetup_EndSilent;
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
