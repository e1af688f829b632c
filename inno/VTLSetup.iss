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

[Code]
(* The steps, with no code of your own: #define VTLInstallProduct before the
  include, after your [Setup] section. The include then hooks Setup's and
  the uninstaller's events itself (event attributes; your own event
  functions run beside them, after them where Inno Setup orders it):
    start      CheckEnvironment in InitializeWizard; interactive: after
               its box, exit code 1; silent: 7 a prerequisite is missing
               (PrepareToInstall), 3 a newer or unreadable version (Abort
               at ssInstall, before any file)
    install    after the files: refuses an {app} holding ";;" and a data
               folder that is {app} or holds a program; records {app},
               grants the data folder, runs {app}\VTLDBConfig.exe
               install;;<window>;;{app} between two CheckResults, writes
               VTL_Version (HKLM32); on any failure takes away everything
               this Setup added to {app}, its registration and the record:
               exit code 4
    uninstall  VTLUnInstall first; on failure Abort, everything kept:
               exit code 1
  The defines, each optional:
    VTLDataDir     the folder the web server may change, made by an
                   entry of your [Dirs]. Default {app}\App_Data
    VTLWebAccount  its account. Default IIS_IUSRS
    VTLVersion     written as VTL_Version. Default: [Setup]'s AppVersion *)

const
  VTLSetup_UninstallKeys = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\';

var
  { Silent runs: why CheckEnvironment refused, told where Inno Setup gives
    the refusal its own exit code. }
  VTLSetup_MissingPrerequisite: String;
  VTLSetup_NewerInstalled: Boolean;
  { What the installation folder held before the files (full paths, one an item), and whether
    Setup's registration was there: a failed install takes away the rest. }
  VTLSetup_Before: TStringList;
  VTLSetup_Registered: Boolean;
  { The record is this Setup's to take away once it wrote it. }
  VTLSetup_Recorded: Boolean;
  VTLSetup_RolledBack: Boolean;

function VTLSetup_RegistrationKey: String;
begin
  Result := VTLSetup_UninstallKeys + ExpandConstant('{#VTLSetup_AppId}') + '_is1';
end;

<event('InitializeWizard')>
procedure VTLSetup_CheckMachine;
begin
  { A refusal is told in a box owned by the wizard; Abort here ends Setup
    with exit code 1. Silently the box was answered and logged, and its
    text tells which refusal it was: the text for every missing
    prerequisite ends "Please install first!". }
  if VTLCheckEnvironment(WizardForm.Handle) <> 1 then
    if not WizardSilent then
      Abort
    else if Pos('Please install first!', VTLShown) > 0 then
      VTLSetup_MissingPrerequisite := VTLShown
    else
      VTLSetup_NewerInstalled := True;
end;

{ Exit code 7, nothing installed. }
<event('PrepareToInstall')>
function VTLSetup_PrepareToInstall(var NeedsRestart: Boolean): String;
begin
  Result := VTLSetup_MissingPrerequisite;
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

{ Records the installation folder, opens its data folder to the web server and has the
  configurator set up the database; it reports through the record, read
  by CheckResult. False on the first step that fails. }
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
  if CompareText(RemoveBackslashUnlessRoot(ExpandFileName(Data)), RemoveBackslashUnlessRoot(ExpandFileName(App))) = 0 then
  begin
    VTLSetup_Refuse('the data folder is the installation folder');
    Exit;
  end;
  Found := VTLSetup_Program(RemoveBackslashUnlessRoot(ExpandFileName(Data)));
  if Found <> '' then
  begin
    VTLSetup_Refuse('the data folder holds a program');
    Log('  ' + Found);
    Exit;
  end;
  VTLSetup_Recorded := True;
  if VTLSetProductInfo(App) <> 1 then
    Exit;
  ExitCode := VTLSetDirAccess(Data, '{#VTLWebAccount}');
  Log(Format('SetDirAccess for {#VTLWebAccount}: %d', [ExitCode]));
  if ExitCode <> 0 then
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
  if Result then
  begin
    { The installer's own version: the DLL compares it on the next
      install, in the 32-bit view, whatever the install mode. }
    Result := RegWriteStringValue(HKLM32, 'Software\Tavrosen\Vantelio', 'VTL_Version', '{#VTLVersion}');
    if not Result then
      VTLSetup_Refuse('VTL_Version could not be written');
  end;
end;

{ Takes away what this Setup added to the folder (the deepest first, the
  folder too if that empties it), its registration and, once written, the
  record. }
procedure VTLSetup_RollBack(const App: String);
var
  Now: TStringList;
  I: Integer;
begin
  Now := TStringList.Create;
  try
    VTLSetup_List(App, Now);
    for I := Now.Count - 1 downto 0 do
      if VTLSetup_Before.IndexOf(Now[I]) < 0 then
        if not DeleteFile(Now[I]) then
          RemoveDir(Now[I]);
  finally
    Now.Free;
  end;
  RemoveDir(App);
  { Setup's own registration lies in the install mode's view. }
  if not VTLSetup_Registered then
    RegDeleteKeyIncludingSubkeys(HKA, VTLSetup_RegistrationKey);
  if VTLSetup_Recorded then
    VTLClearProductInfo;
  VTLSetup_RolledBack := True;
  SuppressibleMsgBox(ExpandConstant('{#SetupSetting("AppName")}') + ' could not be set up. The installation has been undone.',
    mbCriticalError, MB_OK, IDOK);
end;

<event('CurStepChanged')>
procedure VTLSetup_CurStepChanged(CurStep: TSetupStep);
var
  App: String;
begin
  App := RemoveBackslashUnlessRoot(ExpandConstant('{app}'));
  if CurStep = ssInstall then
  begin
    { Exit code 3: Setup ends before its first file. }
    if VTLSetup_NewerInstalled then
    begin
      Log('A newer version of ' + ExpandConstant('{#SetupSetting("AppName")}') + ' is installed: nothing was installed.');
      Abort;
    end;
    VTLSetup_Before := TStringList.Create;
    VTLSetup_List(App, VTLSetup_Before);
    VTLSetup_Registered := RegKeyExists(HKA, VTLSetup_RegistrationKey);
  end
  else if CurStep = ssPostInstall then
    try
      if not VTLSetup_InstallProduct(App, ExpandConstant('{#VTLDataDir}')) then
        VTLSetup_RollBack(App);
    finally
      VTLSetup_Before.Free;
      VTLSetup_Before := nil;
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
begin
  { The database goes first: on failure Abort keeps the files and the
    record, so the uninstall can be run again. }
  if CurUninstallStep <> usUninstall then
    Exit;
  try
    Removed := VTLUnInstall(UninstallProgressForm.Handle) = 1;
  except
    Log('VTLSetup: VTLUnInstall could not be called: ' + GetExceptionMessage);
    Removed := False;
  end;
  if not Removed then
    Abort;
end;
#endif

#endif
