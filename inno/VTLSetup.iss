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
; The steps, the whole contract of a Vantelio installer with no code of
; your own: put [Setup] first, then
;
;   #define VTLInstallProduct       ; optional before it: VTLDataDir,
;   #include "..\..\inno\VTLSetup.iss"  ; VTLWebAccount, VTLVersion
;
; and create the data folder ({app}\App_Data) in [Dirs]. Details and exit
; codes at the steps, at the end of this file.
;
; The building blocks: call from any event function of Setup or of the
; uninstaller, each returning the export's own result:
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
; /VERYSILENT, with or without /SUPPRESSMSGBOXES; that switch alone leaves
; the wizard and its boxes to the person watching): the DLL's own boxes
; would wait for a click nobody can give, so around each call the companion
; VTLSilent.dll (installed into {app} beside the DLL; Setup loads its
; temporary copy, the uninstaller the installed one, each released after
; the call) answers each of the DLL's boxes of the call at once with OK, as
; a person would, and each box goes to Setup's log (/LOG) as one line:
;   VTLSetup: CheckEnvironment showed "Tavrosen Vantelio": "IIS 5 or later ..."
; (a line break of the text written as \n). VTLShown holds the lines of the
; last call, separated by #10 ('' when it showed none, and always in an
; interactive run), for an exit code that tells one refusal from another.
; The result is the one a click gives; a call that fails adds its result:
;   VTLSetup: SetDirAccess returned 87
; If the watch cannot begin (the companion missing), the log says
;   VTLSetup: VTLUnInstall: its boxes cannot be answered and wait for a click
; and the export is called all the same. Interactive runs never load the
; companion: the boxes show and wait.
;
;   #define VTLSilentSource "C:\Kits\VTLSetup\bin\VTLSilent.dll"  ; optional;
;   default: beside the DLL VTLSetupSource names

#ifndef VTLSetupIncluded
#define VTLSetupIncluded

#ifndef VTLSilentSource
  #ifdef VTLSetupSource
    ; An installer of the earlier kit names only the DLL: the companion lies
    ; beside it.
    #define VTLSilentSource AddBackslash(ExtractFilePath(VTLSetupSource)) + "VTLSilent.dll"
    #if !FileExists(VTLSilentSource) && !FileExists(AddBackslash(SourcePath) + VTLSilentSource)
      #error VTLSetup.iss: no companion VTLSilent.dll beside VTLSetupSource: copy it there, or define VTLSilentSource as its path
    #endif
  #else
    #define VTLSilentSource AddBackslash(ExtractFilePath(__PATHFILENAME__)) + "..\bin\VTLSilent.dll"
  #endif
#endif

#ifndef VTLSetupSource
  #define VTLSetupSource AddBackslash(ExtractFilePath(__PATHFILENAME__)) + "..\bin\VTLSetup.dll"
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
  { True while a call's 0 is no failure (the CheckResult that clears an
    earlier report): its result is not logged. }
  VTLSetup_Quiet: Boolean;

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

{ /SILENT or /VERYSILENT; /SUPPRESSMSGBOXES alone leaves the wizard, and
  the DLL's boxes, to the person watching it. }
function VTLSetup_IsSilent: Boolean;
begin
  if IsUninstaller then
    Result := UninstallSilent
  else
    Result := WizardSilent;
end;

{ Hooks the thread for the call's boxes; False when the companion could
  not even be loaded. A watch that cannot begin leaves the boxes to wait
  for a click: said in the log, and the export is called all the same. }
function VTLSetup_BeginSilent(const ExportName: String): Boolean;
var
  Began: Integer;
begin
  Result := True;
  Began := 0;
  try
    if IsUninstaller then
      Began := VTLSetup_U_SilentBegin(ExportName)
    else
      Began := VTLSetup_S_SilentBegin(ExportName);
  except
    Result := False;
  end;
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
  try
    if IsUninstaller then
      VTLSetup_U_SilentEnd('', Lines, Length(Lines))
    else
      VTLSetup_S_SilentEnd('', Lines, Length(Lines));
  finally
    if IsUninstaller then
      UnloadDLL(ExpandConstant('{app}\VTLSilent.dll'))
    else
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

{ A failed call's result, boxes or none: 0 fails the flag exports but
  SaveResult (which always gives 0), anything but 0 fails SetDirAccess. }
procedure VTLSetup_LogResult(Ordinal, Value: Integer);
var
  Failed: Boolean;
begin
  case Ordinal of
    VTLSetup_SaveResult:   Failed := False;
    VTLSetup_SetDirAccess: Failed := Value <> 0;
  else
    Failed := Value <> 1;
  end;
  if Failed then
    Log('VTLSetup: ' + VTLSetup_ExportName(Ordinal) + ' returned ' + IntToStr(Value));
end;

{ The one place that calls the DLL: Ordinal names the export, Wnd,
  Text and Account its arguments where it reads them. Whatever the call
  does, an exception included (the uninstaller's installed VTLSetup.dll gone,
  say), the watch ends and both DLLs are let go before it goes on. }
function VTLSetup_Call(Ordinal: Integer; Wnd: HWND; const Text, Account: String): Integer;
var
  Ansi: AnsiString;
  Silent, Watched: Boolean;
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
  Watched := Silent and VTLSetup_BeginSilent(VTLSetup_ExportName(Ordinal));
  try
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
  finally
    { A loaded DLL cannot be deleted: let go of it before the files go. }
    if IsUninstaller then
      UnloadDLL(ExpandConstant('{app}\VTLSetup.dll'));
    if Watched then
      VTLSetup_EndSilent;
  end;
  if Silent and not VTLSetup_Quiet then
    VTLSetup_LogResult(Ordinal, Result);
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

#ifdef VTLInstallProduct
#ifndef VTLDataDir
  #define VTLDataDir "{app}\App_Data"
#endif
#ifndef VTLWebAccount
  #define VTLWebAccount "IIS_IUSRS"
#endif
#if SetupSetting("AppName") == ""
  #error VTLSetup.iss: with VTLInstallProduct, put the [Setup] section (AppName, AppVersion) before the include
#endif
#ifndef VTLVersion
  #define VTLVersion SetupSetting("AppVersion")
  #if VTLVersion == ""
    #error VTLSetup.iss: define VTLVersion, or AppVersion in [Setup], before the include
  #endif
#endif
#if SetupSetting("AppId") != ""
  #define VTLSetup_AppId SetupSetting("AppId")
#else
  #define VTLSetup_AppId SetupSetting("AppName")
#endif

[UninstallDelete]
; The stand-in configurator's own files beside it (its report and its test
; settings): the kit's to remove, not yours.
Type: files; Name: "{app}\VTLDBConfig.received"
Type: files; Name: "{app}\VTLDBConfig.test"

[Code]
(* The steps, with no code of your own: #define VTLInstallProduct before the
  include, after your [Setup] section. The include then hooks Setup's and
  the uninstaller's events itself (event attributes; your own event
  functions run beside them, after them where Inno Setup orders it):
    start      an interrupted earlier run is undone first (below); then
               CheckEnvironment in InitializeWizard; interactive: after
               its box, exit code 1; silent: 7 a prerequisite is missing
               (PrepareToInstall), 3 a newer or unreadable version (Abort
               at ssInstall, before any file; an unreadable one is logged)
    journal    before the first change (PrepareToInstall): a copy of the
               installation folder but the data folder, and what the run
               will change (record, Programs and Features entry, the data
               folder's access list, whether DbConfigure was there), in
               <installation folder>.vtl-undo, named by HKLM32
               Software\Tavrosen\Vantelio Setup, value Journal
    install    Setup's files, uninstaller and Programs and Features entry,
               then: refuses an {app} holding ";;" and a data folder that
               is {app} or holds a program; writes VTL_Version (HKLM32),
               records {app}, grants the data folder, runs
               {app}\VTLDBConfig.exe install;;<window>;;{app} between two
               CheckResults; then the journal goes. On any failure, also
               Setup's own (a file that cannot be written, a cancel), the
               journal is played back: the database only if this run
               created it, the access list, the record, the files (byte for
               byte), the entry: the machine as it was; exit code 4
    killed     a run cut off anywhere leaves its journal: the next Setup
               or uninstaller, whichever starts first, plays it back before
               anything else
    uninstall  VTLUnInstall first; on failure Abort, everything kept:
               exit code 1. No record and no DbConfigure (the database
               already removed by an uninstall cut off): it goes on
  Two runs at once: the second ends at its start (mutex), unchanged.
  The defines, each optional:
    VTLDataDir     the folder the web server may change, made by an
                   entry of your [Dirs]. Default {app}\App_Data
    VTLWebAccount  its account. Default IIS_IUSRS
    VTLVersion     written as VTL_Version. Default: [Setup]'s AppVersion *)

const
  VTLSetup_UninstallKeys = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\';
  VTLSetup_ProductKey = 'Software\Tavrosen\Vantelio';
  { The pointer to an open journal: outside the product key, which
    ClearProductInfo deletes. }
  VTLSetup_JournalKey = 'Software\Tavrosen\Vantelio Setup';
  VTLSetup_JournalHeader = 'VTLSetup journal 1 (Inno Setup)';
  { Shared with the NSIS kit's runs. }
  VTLSetup_Mutex = 'Global\VTLSetup transaction';
  VTLSetup_SeFileObject = 1;
  VTLSetup_DaclSecurityInformation = 4;
  VTLSetup_ProtectedDacl = $80000000;
  VTLSetup_UnprotectedDacl = $20000000;

{ The data folder's access list as SDDL, and back: advapi32 directly. }
function VTLSetup_GetNamedSecurityInfo(Name: String; ObjectType, Info, Owner, Group, Dacl, Sacl: Cardinal;
  var Descriptor: Cardinal): Cardinal;
  external 'GetNamedSecurityInfoW@advapi32.dll stdcall';
function VTLSetup_DescriptorToText(Descriptor, Revision, Info: Cardinal; var Text: Cardinal; Length: Cardinal): Integer;
  external 'ConvertSecurityDescriptorToStringSecurityDescriptorW@advapi32.dll stdcall';
function VTLSetup_TextToDescriptor(Text: String; Revision: Cardinal; var Descriptor: Cardinal; Size: Cardinal): Integer;
  external 'ConvertStringSecurityDescriptorToSecurityDescriptorW@advapi32.dll stdcall';
function VTLSetup_DescriptorDacl(Descriptor: Cardinal; var Present: Integer; var Dacl: Cardinal; var Defaulted: Integer): Integer;
  external 'GetSecurityDescriptorDacl@advapi32.dll stdcall';
function VTLSetup_SetNamedSecurityInfo(Name: String; ObjectType, Info, Owner, Group, Dacl, Sacl: Cardinal): Cardinal;
  external 'SetNamedSecurityInfoW@advapi32.dll stdcall';
function VTLSetup_LocalFree(Memory: Cardinal): Cardinal;
  external 'LocalFree@kernel32.dll stdcall';
function VTLSetup_TextLength(Text: Cardinal): Integer;
  external 'lstrlenW@kernel32.dll stdcall';
function VTLSetup_CopyText(Target: String; Source: Cardinal; Size: Integer): Cardinal;
  external 'lstrcpynW@kernel32.dll stdcall';
function VTLSetup_SetFileAttributes(Name: String; Attributes: Cardinal): Integer;
  external 'SetFileAttributesW@kernel32.dll stdcall';

var
  { Silent runs: why CheckEnvironment refused, told where Inno Setup gives
    the refusal its own exit code. }
  VTLSetup_MissingPrerequisite: String;
  VTLSetup_NewerInstalled: Boolean;
  { This run's undo folder while its journal is open, else ''. }
  VTLSetup_Undo: String;
  VTLSetup_RolledBack: Boolean;

#ifdef VTLSetupTestHooks
{ Tests only: VTLSETUP_TEST_PAUSE=<step> holds the run there (its name
  written to VTLSETUP_TEST_SIGNAL) to be killed; VTLSETUP_TEST_FAIL=<step>
  fails right after that step. }
function VTLSetup_Hook(const Step: String): Boolean;
begin
  Result := True;
  if GetEnv('VTLSETUP_TEST_PAUSE') = Step then
  begin
    if GetEnv('VTLSETUP_TEST_SIGNAL') <> '' then
      SaveStringToFile(GetEnv('VTLSETUP_TEST_SIGNAL'), Step, False);
    Sleep(120000);
  end;
  if GetEnv('VTLSETUP_TEST_FAIL') = Step then
  begin
    Log('VTLSetup: test: a failure after ' + Step);
    Result := False;
  end;
end;
#else
function VTLSetup_Hook(const Step: String): Boolean;
begin
  Result := True;
end;
#endif

function VTLSetup_RegistrationKey: String;
begin
  Result := VTLSetup_UninstallKeys + ExpandConstant('{#VTLSetup_AppId}') + '_is1';
end;

{ Setup's own registration lies in the install mode's view. }
function VTLSetup_RegistrationRoot: String;
begin
  if not IsAdminInstallMode then
    Result := 'HKCU'
  else if Is64BitInstallMode then
    Result := 'HKLM64'
  else
    Result := 'HKLM32';
end;

function VTLSetup_Root(const Name: String): Integer;
begin
  if Name = 'HKCU' then
    Result := HKEY_CURRENT_USER
  else if Name = 'HKLM64' then
    Result := HKLM64
  else
    Result := HKLM32;
end;

{ A journal line holds Name=Value: both escaped so that neither a "=" in a
  name nor a line break in a value can cut it. }
function VTLSetup_Escape(const Text: String): String;
begin
  Result := Text;
  StringChangeEx(Result, '%', '%25', True);
  StringChangeEx(Result, '=', '%3D', True);
  StringChangeEx(Result, #13, '%0D', True);
  StringChangeEx(Result, #10, '%0A', True);
end;

function VTLSetup_Unescape(const Text: String): String;
begin
  Result := Text;
  StringChangeEx(Result, '%0A', #10, True);
  StringChangeEx(Result, '%0D', #13, True);
  StringChangeEx(Result, '%3D', '=', True);
  StringChangeEx(Result, '%25', '%', True);
end;

procedure VTLSetup_Put(Lines: TStringList; const Name, Value: String);
begin
  Lines.Add(VTLSetup_Escape(Name) + '=' + VTLSetup_Escape(Value));
end;

{ The journal's value of Name, and whether it holds one. }
function VTLSetup_Get(Lines: TStringList; const Name: String; var Value: String): Boolean;
var
  I: Integer;
  Prefix: String;
begin
  Result := False;
  Prefix := VTLSetup_Escape(Name) + '=';
  for I := 0 to Lines.Count - 1 do
    if Copy(Lines[I], 1, Length(Prefix)) = Prefix then
    begin
      Value := VTLSetup_Unescape(Copy(Lines[I], Length(Prefix) + 1, Length(Lines[I])));
      Result := True;
      Exit;
    end;
end;

function VTLSetup_Flag(Lines: TStringList; const Name: String): Boolean;
var
  Value: String;
begin
  Result := VTLSetup_Get(Lines, Name, Value) and (Value = '1');
end;

{ The folder beside the installation folder, on its volume. }
function VTLSetup_UndoFolder(const App: String): String;
begin
  if ExtractFileName(App) = '' then
    Result := AddBackslash(App) + 'Vantelio.vtl-undo'
  else
    Result := App + '.vtl-undo';
end;

function VTLSetup_Exists(const Path: String): Boolean;
begin
  Result := FileExists(Path) or DirExists(Path);
end;

{ Source's files and folders, Skip1 and Skip2 not, copied into Target
  (overwriting, read-only or not). False on the first that fails. }
function VTLSetup_CopyTree(const Source, Target, Skip1, Skip2: String): Boolean;
var
  Found: TFindRec;
  Path: String;
begin
  Result := ForceDirectories(Target);
  if not Result then
    Log('VTLSetup: cannot make ' + Target);
  if Result and FindFirst(Source + '\*', Found) then
  try
    repeat
      if (Found.Name <> '.') and (Found.Name <> '..') then
      begin
        Path := Source + '\' + Found.Name;
        if (CompareText(Path, Skip1) <> 0) and (CompareText(Path, Skip2) <> 0) then
          if Found.Attributes and FILE_ATTRIBUTE_DIRECTORY <> 0 then
            Result := VTLSetup_CopyTree(Path, Target + '\' + Found.Name, Skip1, Skip2)
          else
          begin
            VTLSetup_SetFileAttributes(Target + '\' + Found.Name, FILE_ATTRIBUTE_NORMAL);
            Result := FileCopy(Path, Target + '\' + Found.Name, False);
            if not Result then
              Log('VTLSetup: cannot copy ' + Path + ' to ' + Target);
            { The running uninstaller holds its own files, and removes them. }
            if not Result and IsUninstaller and (CompareText(Copy(Found.Name, 1, 5), 'unins') = 0) then
              Result := True;
          end;
      end;
    until not Result or not FindNext(Found);
  finally
    FindClose(Found);
  end;
end;

{ Takes away what Folder holds and Mirror does not (Skip1 and Skip2 kept). }
procedure VTLSetup_Prune(const Folder, Mirror, Skip1, Skip2: String);
var
  Found: TFindRec;
  Path: String;
begin
  if FindFirst(Folder + '\*', Found) then
  try
    repeat
      if (Found.Name <> '.') and (Found.Name <> '..') then
      begin
        Path := Folder + '\' + Found.Name;
        if (CompareText(Path, Skip1) <> 0) and (CompareText(Path, Skip2) <> 0) then
          if Found.Attributes and FILE_ATTRIBUTE_DIRECTORY <> 0 then
          begin
            if DirExists(Mirror + '\' + Found.Name) then
              VTLSetup_Prune(Path, Mirror + '\' + Found.Name, Skip1, Skip2)
            else
              DelTree(Path, True, True, True);
          end
          else if not FileExists(Mirror + '\' + Found.Name) then
          begin
            VTLSetup_SetFileAttributes(Path, FILE_ATTRIBUTE_NORMAL);
            DeleteFile(Path);
          end;
      end;
    until not FindNext(Found);
  finally
    FindClose(Found);
  end;
end;

{ The folder's access list as SDDL, '' when it cannot be read. }
function VTLSetup_ReadAccess(const Folder: String): String;
var
  Descriptor, Text: Cardinal;
  Size: Integer;
  Buffer: String;
begin
  Result := '';
  Descriptor := 0;
  if VTLSetup_GetNamedSecurityInfo(Folder, VTLSetup_SeFileObject, VTLSetup_DaclSecurityInformation, 0, 0, 0, 0, Descriptor) <> 0 then
    Exit;
  try
    Text := 0;
    if VTLSetup_DescriptorToText(Descriptor, 1, VTLSetup_DaclSecurityInformation, Text, 0) = 0 then
      Exit;
    try
      Size := VTLSetup_TextLength(Text);
      SetLength(Buffer, Size + 1);
      VTLSetup_CopyText(Buffer, Text, Size + 1);
      Result := Copy(Buffer, 1, Size);
    finally
      VTLSetup_LocalFree(Text);
    end;
  finally
    VTLSetup_LocalFree(Descriptor);
  end;
end;

{ The access list back as it was, protected from inheritance or not
  (Windows then takes the inherited entries from the parent again). }
function VTLSetup_WriteAccess(const Folder, Sddl: String): Boolean;
var
  Descriptor, Dacl, Info: Cardinal;
  Present, Defaulted: Integer;
begin
  Result := False;
  Descriptor := 0;
  if VTLSetup_TextToDescriptor(Sddl, 1, Descriptor, 0) = 0 then
    Exit;
  try
    Present := 0;
    Dacl := 0;
    Defaulted := 0;
    if VTLSetup_DescriptorDacl(Descriptor, Present, Dacl, Defaulted) = 0 then
      Exit;
    if Copy(Sddl, 1, 3) = 'D:P' then
      Info := VTLSetup_DaclSecurityInformation or VTLSetup_ProtectedDacl
    else
      Info := VTLSetup_DaclSecurityInformation or VTLSetup_UnprotectedDacl;
    Result := VTLSetup_SetNamedSecurityInfo(Folder, VTLSetup_SeFileObject, Info, 0, 0, Dacl, 0) = 0;
  finally
    VTLSetup_LocalFree(Descriptor);
  end;
end;

procedure VTLSetup_SaveRegistration(Lines: TStringList);
var
  Root: Integer;
  Key, Text: String;
  Names: TArrayOfString;
  Number: Cardinal;
  I: Integer;
begin
  Root := VTLSetup_Root(VTLSetup_RegistrationRoot);
  Key := VTLSetup_RegistrationKey;
  VTLSetup_Put(Lines, 'RegistrationRoot', VTLSetup_RegistrationRoot);
  VTLSetup_Put(Lines, 'RegistrationKey', Key);
  if not RegKeyExists(Root, Key) then
    Exit;
  VTLSetup_Put(Lines, 'Registered', '1');
  if RegGetValueNames(Root, Key, Names) then
    for I := 0 to GetArrayLength(Names) - 1 do
      if RegQueryStringValue(Root, Key, Names[I], Text) then
        VTLSetup_Put(Lines, 'Text:' + Names[I], Text)
      else if RegQueryDWordValue(Root, Key, Names[I], Number) then
        VTLSetup_Put(Lines, 'Number:' + Names[I], IntToStr(Number));
end;

procedure VTLSetup_RestoreRegistration(Lines: TStringList);
var
  Root, I: Integer;
  Key, Name, Value, RootName: String;
begin
  if not VTLSetup_Get(Lines, 'RegistrationRoot', RootName) or not VTLSetup_Get(Lines, 'RegistrationKey', Key) then
    Exit;
  Root := VTLSetup_Root(RootName);
  RegDeleteKeyIncludingSubkeys(Root, Key);
  if not VTLSetup_Flag(Lines, 'Registered') then
    Exit;
  for I := 0 to Lines.Count - 1 do
  begin
    Name := VTLSetup_Unescape(Copy(Lines[I], 1, Pos('=', Lines[I]) - 1));
    Value := VTLSetup_Unescape(Copy(Lines[I], Pos('=', Lines[I]) + 1, Length(Lines[I])));
    if Copy(Name, 1, 5) = 'Text:' then
      RegWriteStringValue(Root, Key, Copy(Name, 6, Length(Name)), Value)
    else if Copy(Name, 1, 7) = 'Number:' then
      RegWriteDWordValue(Root, Key, Copy(Name, 8, Length(Name)), StrToIntDef(Value, 0));
  end;
end;

procedure VTLSetup_SaveRecord(Lines: TStringList);
var
  Value: String;
begin
  if not RegKeyExists(HKLM32, VTLSetup_ProductKey) then
    Exit;
  VTLSetup_Put(Lines, 'Record', '1');
  if RegQueryStringValue(HKLM32, VTLSetup_ProductKey, 'VTL_Install_Path', Value) then
    VTLSetup_Put(Lines, 'VTL_Install_Path', Value);
  if RegQueryStringValue(HKLM32, VTLSetup_ProductKey, 'VTL_Version', Value) then
    VTLSetup_Put(Lines, 'VTL_Version', Value);
  if RegQueryStringValue(HKLM32, VTLSetup_ProductKey, 'VTL_Install_Result', Value) then
    VTLSetup_Put(Lines, 'VTL_Install_Result', Value);
end;

procedure VTLSetup_RestoreValue(Lines: TStringList; const Name: String);
var
  Value: String;
begin
  if VTLSetup_Get(Lines, Name, Value) then
    RegWriteStringValue(HKLM32, VTLSetup_ProductKey, Name, Value)
  else
    RegDeleteValue(HKLM32, VTLSetup_ProductKey, Name);
end;

procedure VTLSetup_RestoreRecord(Lines: TStringList);
begin
  if not VTLSetup_Flag(Lines, 'Record') then
    RegDeleteKeyIncludingSubkeys(HKLM32, VTLSetup_ProductKey)
  else
  begin
    VTLSetup_RestoreValue(Lines, 'VTL_Install_Path');
    VTLSetup_RestoreValue(Lines, 'VTL_Version');
    VTLSetup_RestoreValue(Lines, 'VTL_Install_Result');
  end;
end;

function VTLSetup_DataFolder: String;
begin
  Result := RemoveBackslashUnlessRoot(ExpandFileName(ExpandConstant('{#VTLDataDir}')));
end;

{ Plays a journal back: the machine as it was before the run that wrote it.
  Each step can be run again, so a playback cut off is finished by the
  next one; the pointer goes last but one, the folder last. }
procedure VTLSetup_PlayBack(const Undo: String; Recovering: Boolean);
var
  Lines: TStringList;
  Saved: TArrayOfString;
  App, Data, Text, Top: String;
  I: Integer;
begin
  Lines := TStringList.Create;
  try
    if LoadStringsFromFile(Undo + '\journal.txt', Saved) then
      for I := 0 to GetArrayLength(Saved) - 1 do
        Lines.Add(Saved[I]);
    if (Lines.Count = 0) or (Lines[0] <> VTLSetup_JournalHeader) then
    begin
      Log('VTLSetup: ' + Undo + ' holds no journal of this kit: it is left as it is');
      Exit;
    end;
    VTLSetup_Get(Lines, 'App', App);
    VTLSetup_Get(Lines, 'Data', Data);
    { The database only when this run's configurator made it. }
    if not VTLSetup_Flag(Lines, 'DbConfigure') and VTLSetup_Exists(App + '\DbConfigure') then
    begin
      Log('VTLSetup: the database this run configured is removed');
      if VTLUnInstall(0) <> 1 then
        Log('VTLSetup: the database this run configured could not be removed');
    end;
    if VTLSetup_Get(Lines, 'Access', Text) and DirExists(Data) then
      if not VTLSetup_WriteAccess(Data, Text) then
        Log('VTLSetup: the access list of ' + Data + ' could not be put back');
    VTLSetup_RestoreRecord(Lines);
    if VTLSetup_Flag(Lines, 'AppExisted') then
    begin
      VTLSetup_Prune(App, Undo + '\files', Data, Undo);
      if not VTLSetup_CopyTree(Undo + '\files', App, '', '') then
      begin
        { Kept for the next run to finish. }
        Log('VTLSetup: not every file could be put back: the journal in ' + Undo + ' is kept for the next run');
        Exit;
      end;
    end
    else
      DelTree(App, True, True, True);
    if not VTLSetup_Flag(Lines, 'DataExisted') then
      DelTree(Data, True, True, True);
    VTLSetup_RestoreRegistration(Lines);
    if Recovering then
      for I := 0 to Lines.Count - 1 do
        if Copy(Lines[I], 1, 5) = 'Temp=' then
          DelTree(VTLSetup_Unescape(Copy(Lines[I], 6, Length(Lines[I]))), True, True, True);
    RegDeleteValue(HKLM32, VTLSetup_JournalKey, 'Journal');
    RegDeleteKeyIfEmpty(HKLM32, VTLSetup_JournalKey);
    RegDeleteKeyIfEmpty(HKLM32, 'Software\Tavrosen');
    DelTree(Undo, True, True, True);
    { The folders above the installation folder that this run made. }
    if VTLSetup_Get(Lines, 'MadeFrom', Top) then
    begin
      Text := ExtractFileDir(App);
      while (Length(Text) >= Length(Top)) and RemoveDir(Text) do
        Text := ExtractFileDir(Text);
    end;
    if Recovering then
      Log('VTLSetup: an interrupted run was undone: ' + App)
    else
      Log('VTLSetup: the install was undone');
  finally
    Lines.Free;
  end;
end;

{ The journal of a run cut off (a kill, a power loss), played back before
  this run changes or reads anything. }
function VTLSetup_Recover: Boolean;
var
  Undo: String;
begin
  Result := False;
  if RegQueryStringValue(HKLM32, VTLSetup_JournalKey, 'Journal', Undo) and (Undo <> '') then
  begin
    Log('VTLSetup: an earlier run was cut off; its journal in ' + Undo + ' is played back first');
    VTLSetup_PlayBack(Undo, True);
    Result := True;
  end;
end;

{ One run at a time: a second one would play back the first one's journal. }
function VTLSetup_Alone: Boolean;
begin
  Result := not CheckForMutexes(VTLSetup_Mutex);
  if Result then
    CreateMutex(VTLSetup_Mutex)
  else
  begin
    Log('VTLSetup: another installation or uninstallation of ' + ExpandConstant('{#SetupSetting("AppName")}') +
      ' is running');
    SuppressibleMsgBox('Another Setup or uninstall of ' + ExpandConstant('{#SetupSetting("AppName")}') +
      ' is running. Try again when it has ended.', mbError, MB_OK, IDOK);
  end;
end;

<event('InitializeSetup')>
function VTLSetup_StartSetup: Boolean;
begin
  Result := VTLSetup_Alone;
  if Result then
    VTLSetup_Recover;
end;

<event('InitializeUninstall')>
function VTLSetup_StartUninstall: Boolean;
begin
  { A first install undone here leaves no record and no DbConfigure: the
    uninstall then goes on and takes its own files away too. }
  Result := VTLSetup_Alone;
  if Result then
    VTLSetup_Recover;
end;

{ The exact texts of the DLL's refusals: a file of the kit beside this one. }
#include "VTLSetupReasons.iss"

<event('InitializeWizard')>
procedure VTLSetup_CheckMachine;
var
  Path, Version, Reason: String;
begin
  { A refusal is told in a box owned by the wizard; Abort here ends Setup
    with exit code 1. Silently the box was answered and logged, and its
    exact text tells which refusal it was (VTLSetup_Reason); a box the kit
    does not know is logged and ends Setup as an interactive refusal does. }
  if VTLCheckEnvironment(WizardForm.Handle) <> 1 then
  begin
    Reason := VTLSetup_Reason(VTLShown);
    { The one refusal the DLL shows no box for. }
    if (Reason <> 'prerequisite') and
      RegQueryStringValue(HKLM32, VTLSetup_ProductKey, 'VTL_Install_Path', Path) and
      not RegQueryStringValue(HKLM32, VTLSetup_ProductKey, 'VTL_Version', Version) and
      (VTLIsInstalled = 1) then
    begin
      Log('VTLSetup: the installation in ' + Path + ' has no readable VTL_Version: refused');
      if not WizardSilent then
        SuppressibleMsgBox('The installation in ' + Path + ' has no readable VTL_Version: refused.',
          mbCriticalError, MB_OK, IDOK);
    end;
    if not WizardSilent or (Reason = 'unknown') then
      Abort
    else if Reason = 'prerequisite' then
      VTLSetup_MissingPrerequisite := VTLShown
    else
      VTLSetup_NewerInstalled := True;
  end;
end;

{ A stray uninstaller of an uninstall cut off (its log already gone): Setup
  would otherwise leave it and number its own unins001. }
procedure VTLSetup_RemoveStrayUninstallers(const App: String);
var
  I: Integer;
  Name: String;
begin
  for I := 0 to 9 do
  begin
    Name := App + '\unins' + Copy(IntToStr(1000 + I), 2, 3);
    if FileExists(Name + '.exe') and not FileExists(Name + '.dat') then
    begin
      Log('VTLSetup: a stray ' + Name + '.exe is removed');
      VTLSetup_SetFileAttributes(Name + '.exe', FILE_ATTRIBUTE_NORMAL);
      DeleteFile(Name + '.exe');
      DeleteFile(Name + '.msg');
    end;
  end;
end;

{ The journal, before the first change: '' when it is written, else why
  not (Setup then ends unchanged). }
function VTLSetup_Begin: String;
var
  Lines: TStringList;
  Saved: TArrayOfString;
  App, Data, Undo, Top: String;
  I: Integer;
begin
  Result := '';
  App := RemoveBackslashUnlessRoot(ExpandFileName(ExpandConstant('{app}')));
  Data := VTLSetup_DataFolder;
  Undo := VTLSetup_UndoFolder(App);
  VTLSetup_RemoveStrayUninstallers(App);
  { No journal names it: the copy of a run cut off before its journal. }
  if DirExists(Undo) then
    DelTree(Undo, True, True, True);
  Lines := TStringList.Create;
  try
    Lines.Add(VTLSetup_JournalHeader);
    VTLSetup_Put(Lines, 'App', App);
    VTLSetup_Put(Lines, 'Data', Data);
    if DirExists(App) then
      VTLSetup_Put(Lines, 'AppExisted', '1')
    else
    begin
      Top := App;
      while (ExtractFileDir(Top) <> Top) and not DirExists(ExtractFileDir(Top)) do
        Top := ExtractFileDir(Top);
      if Top <> App then
        VTLSetup_Put(Lines, 'MadeFrom', Top);
    end;
    if DirExists(Data) then
    begin
      VTLSetup_Put(Lines, 'DataExisted', '1');
      VTLSetup_Put(Lines, 'Access', VTLSetup_ReadAccess(Data));
    end;
    if VTLSetup_Exists(App + '\DbConfigure') then
      VTLSetup_Put(Lines, 'DbConfigure', '1');
    VTLSetup_SaveRecord(Lines);
    VTLSetup_SaveRegistration(Lines);
    VTLSetup_Put(Lines, 'Temp', ExpandConstant('{tmp}'));
    if CompareText(ExtractFileExt(ExtractFileDir(ParamStr(0))), '.tmp') = 0 then
      VTLSetup_Put(Lines, 'Temp', ExtractFileDir(ParamStr(0)));
    if not ForceDirectories(Undo + '\files') then
      Result := 'the folder ' + Undo + ' cannot be made';
    if (Result = '') and DirExists(App) and not VTLSetup_CopyTree(App, Undo + '\files', Data, Undo) then
      Result := 'the installation in ' + App + ' cannot be copied to ' + Undo;
    if Result = '' then
    begin
      SetArrayLength(Saved, Lines.Count);
      for I := 0 to Lines.Count - 1 do
        Saved[I] := Lines[I];
      { Whole before the pointer names it. }
      if not SaveStringsToUTF8File(Undo + '\journal.new', Saved, False) or
        not RenameFile(Undo + '\journal.new', Undo + '\journal.txt') or
        not RegWriteStringValue(HKLM32, VTLSetup_JournalKey, 'Journal', Undo) then
        Result := 'the journal cannot be written to ' + Undo;
    end;
  finally
    Lines.Free;
  end;
  if Result <> '' then
  begin
    RegDeleteValue(HKLM32, VTLSetup_JournalKey, 'Journal');
    RegDeleteKeyIfEmpty(HKLM32, VTLSetup_JournalKey);
    DelTree(Undo, True, True, True);
    Log('VTLSetup: ' + Result + ': nothing was installed');
  end
  else
    VTLSetup_Undo := Undo;
end;

{ The run is kept: the pointer goes first, then the copies. }
procedure VTLSetup_Commit;
begin
  RegDeleteValue(HKLM32, VTLSetup_JournalKey, 'Journal');
  RegDeleteKeyIfEmpty(HKLM32, VTLSetup_JournalKey);
  DelTree(VTLSetup_Undo, True, True, True);
  VTLSetup_Undo := '';
end;

{ Exit code 7, nothing installed; the journal otherwise. }
<event('PrepareToInstall')>
function VTLSetup_PrepareToInstall(var NeedsRestart: Boolean): String;
begin
  Result := VTLSetup_MissingPrerequisite;
  if (Result = '') and not VTLSetup_NewerInstalled and (VTLSetup_Undo = '') then
  begin
    Result := VTLSetup_Begin;
    if (Result = '') and not VTLSetup_Hook('journal') then
      Result := 'a test failure after the journal';
  end;
end;

{ Every file and folder below Folder, into List. }
procedure VTLSetup_List(const Folder: String; List: TStringList);
var
  Found: TFindRec;
begin
  if FindFirst(Folder + '\*', Found) then
  try
    repeat
      if (Found.Name <> '.') and (Found.Name <> '..') then
      begin
        List.Add(Folder + '\' + Found.Name);
        if Found.Attributes and FILE_ATTRIBUTE_DIRECTORY <> 0 then
          VTLSetup_List(Folder + '\' + Found.Name, List);
      end;
    until not FindNext(Found);
  finally
    FindClose(Found);
  end;
end;

{ The first program in Folder or below it, or ''. }
function VTLSetup_Program(const Folder: String): String;
var
  Items: TStringList;
  I: Integer;
  Ext: String;
begin
  Result := '';
  Items := TStringList.Create;
  try
    VTLSetup_List(Folder, Items);
    for I := 0 to Items.Count - 1 do
    begin
      Ext := Lowercase(ExtractFileExt(Items[I]));
      if (Ext = '.exe') or (Ext = '.dll') or (Ext = '.com') or (Ext = '.bat') or (Ext = '.cmd') or
        (Ext = '.msi') or (Ext = '.ps1') or (Ext = '.scr') or (Ext = '.vbs') then
      begin
        Result := Items[I];
        Exit;
      end;
    end;
  finally
    Items.Free;
  end;
end;

{ The step's own refusal: its line in the log, False for the caller. }
function VTLSetup_Refuse(const Line: String): Boolean;
begin
  Log('VTLSetup: ' + Line);
  Result := False;
end;

{ After Setup's files, uninstaller and entry: VTL_Version first, so that
  what makes the installation count (the record, DbConfigure) never
  stands without what removes it; then the record, the grant and the
  configurator, which reports through the record, read by CheckResult.
  False on the first step that fails. }
function VTLSetup_InstallProduct(const App, Data: String): Boolean;
var
  ExitCode: Integer;
  Found: String;
begin
  Result := False;
  if Pos(';;', App) > 0 then
  begin
    VTLSetup_Refuse('the installation folder holds ";;", the database configurator''s separator');
    Exit;
  end;
  if CompareText(Data, App) = 0 then
  begin
    VTLSetup_Refuse('the data folder is the installation folder');
    Exit;
  end;
  Found := VTLSetup_Program(Data);
  if Found <> '' then
  begin
    VTLSetup_Refuse('the data folder holds a program');
    Log('  ' + Found);
    Exit;
  end;
  { The installer's own version: the DLL compares it on the next install,
    in the 32-bit view, whatever the install mode. }
  if not RegWriteStringValue(HKLM32, VTLSetup_ProductKey, 'VTL_Version', '{#VTLVersion}') then
  begin
    VTLSetup_Refuse('VTL_Version could not be written');
    Exit;
  end;
  if not VTLSetup_Hook('version') then
    Exit;
  if (VTLSetProductInfo(App) <> 1) or not VTLSetup_Hook('record') then
    Exit;
  ExitCode := VTLSetDirAccess(Data, '{#VTLWebAccount}');
  Log(Format('SetDirAccess for {#VTLWebAccount}: %d', [ExitCode]));
  if (ExitCode <> 0) or not VTLSetup_Hook('grant') then
    Exit;
  { A report left by an earlier run must not count as this one's: this 0
    is no failure. }
  VTLSetup_Quiet := True;
  try
    VTLCheckResult;
  finally
    VTLSetup_Quiet := False;
  end;
  Exec(App + '\VTLDBConfig.exe', 'install;;' + IntToStr(WizardForm.Handle) + ';;' + App,
    App, SW_SHOW, ewWaitUntilTerminated, ExitCode);
  Result := VTLCheckResult = 1;
  Log(Format('Database configured: %d', [Ord(Result)]));
  Result := Result and VTLSetup_Hook('configurator');
end;

procedure VTLSetup_RollBack;
begin
  VTLSetup_PlayBack(VTLSetup_Undo, False);
  VTLSetup_Undo := '';
  VTLSetup_RolledBack := True;
  SuppressibleMsgBox(ExpandConstant('{#SetupSetting("AppName")}') + ' could not be set up. The installation has been undone.',
    mbCriticalError, MB_OK, IDOK);
end;

<event('CurStepChanged')>
procedure VTLSetup_CurStepChanged(CurStep: TSetupStep);
begin
  { Exit code 3: Setup ends before its first file. }
  if (CurStep = ssInstall) and VTLSetup_NewerInstalled then
  begin
    Log('A newer version of ' + ExpandConstant('{#SetupSetting("AppName")}') + ' is installed: nothing was installed.');
    Abort;
  end
  else if (CurStep = ssPostInstall) and (VTLSetup_Undo <> '') then
  begin
    if VTLSetup_Hook('files') and
      VTLSetup_InstallProduct(RemoveBackslashUnlessRoot(ExpandFileName(ExpandConstant('{app}'))), VTLSetup_DataFolder) then
      VTLSetup_Commit
    else
      VTLSetup_RollBack;
  end;
end;

{ Setup ending with the journal still open (a file it could not write, a
  cancel): the machine as it was. }
<event('DeinitializeSetup')>
procedure VTLSetup_DeinitializeSetup;
begin
  if VTLSetup_Undo <> '' then
  begin
    Log('VTLSetup: Setup ended before the installation was complete');
    VTLSetup_PlayBack(VTLSetup_Undo, False);
    VTLSetup_Undo := '';
  end;
end;

<event('GetCustomSetupExitCode')>
function VTLSetup_GetCustomSetupExitCode: Integer;
begin
  if VTLSetup_RolledBack then
    Result := 4
  else
    Result := 0;
end;

<event('CurUninstallStepChanged')>
procedure VTLSetup_CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
var
  Removed: Boolean;
  Path: String;
begin
  { The database goes first: on failure Abort keeps the files and the
    record, so the uninstall can be run again. }
  if CurUninstallStep <> usUninstall then
    Exit;
  if not RegQueryStringValue(HKLM32, VTLSetup_ProductKey, 'VTL_Install_Path', Path) then
  begin
    { An uninstall cut off after the database went: the rest goes now. }
    if not VTLSetup_Exists(ExpandConstant('{app}\DbConfigure')) then
    begin
      Log('VTLSetup: no record and no DbConfigure: the database is already removed; the uninstall goes on');
      { What ClearProductInfo does, without the DLL, which may be gone. }
      RegDeleteKeyIncludingSubkeys(HKLM32, VTLSetup_ProductKey);
      RegDeleteKeyIfEmpty(HKLM32, 'Software\Tavrosen');
      Exit;
    end;
  end;
  try
    Removed := VTLUnInstall(UninstallProgressForm.Handle) = 1;
  except
    Log('VTLSetup: VTLUnInstall could not be called: ' + GetExceptionMessage);
    Removed := False;
  end;
  { VTLUnInstall refused with its own box: the reason. }
  if not Removed and (Path = '') and VTLSetup_Exists(ExpandConstant('{app}\DbConfigure')) then
    Log('VTLSetup: no record of the installation, but ' + ExpandConstant('{app}\DbConfigure') +
      ' is there: the database may be in use; the uninstall stops');
  if not Removed or not VTLSetup_Hook('uninstall') then
    Abort;
end;
#endif

#endif
