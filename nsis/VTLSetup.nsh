; ---------------------
;     VTLSetup.nsh
; ---------------------
;
; Calls VTLSetup.dll from a 32-bit NSIS installer or uninstaller (NSIS 3.05
; or later), Unicode or ANSI, in sections and functions alike. No set-up line
; is needed: the DLL is embedded at compile time and put in $PLUGINSDIR on
; first use.
;
;   Unicode true                           ; Unicode, Target and SetCompressor
;                                          ; come before the include: it
;                                          ; reserves the DLL's data
;   !define VTLSETUP_SOURCE "VTLSetup.dll" ; optional: the DLL to embed;
;                                          ; default: bin\VTLSetup.dll in the
;                                          ; folder above this file's, as in
;                                          ; the release
;   !include "VTLSetup.nsh"
;
; The steps, the whole contract of a Vantelio installer (details at each
; macro below; exit codes 7, 3, 2 / 4 / 1):
;
;   Function .onInit                   ; and the same in .onGUIInit: the
;     ${VTLCheckMachine}               ; check acts where it fits the run
;   FunctionEnd
;   Section                            ; after your files, VTLDBConfig.exe
;     CreateDirectory "$INSTDIR\App_Data"  ; among them in $INSTDIR
;     ${VTLInstallProduct} "$INSTDIR" "$INSTDIR\App_Data" "IIS_IUSRS" "3.3.4"
;   SectionEnd
;   Function .onInstFailed             ; a failed install: your files
;     RMDir /r "$INSTDIR"
;   FunctionEnd
;   Section Uninstall
;     ${VTLUninstallProduct}           ; first
;     RMDir /r "$INSTDIR"
;   SectionEnd
;
; The building blocks, one macro per export, for another flow:
;
;   ${VTLCheckEnvironment} $0          ; 1: go on; 0: refused, after a box
;   ${VTLIsInstalled} $0               ; 1: the recorded folder holds
;                                      ;    Web.config and DbConfigure
;   ${VTLSetProductInfo} "$INSTDIR" $0 ; 1: folder recorded; 0: not (also
;                                      ;    when the text is not ANSI, below)
;   ${VTLSaveResult} "1" $0            ; always 0
;   ${VTLCheckResult} $0               ; 1: the pending result was "1";
;                                      ;    consumed either way
;   ${VTLClearProductInfo} $0          ; always 1: the record is gone
;   ${VTLUnInstall} $0                 ; 1: the recorded folder's
;                                      ;    VTLDBConfig.exe removed the
;                                      ;    database; record cleared
;   ${VTLSetDirAccess} "$INSTDIR\App_Data" "IIS_IUSRS" $0
;                                      ; 0: full access granted, inherited;
;                                      ;    else the error code, after a box
;
; The result goes to the variable named last (any register or Var). Nothing
; else changes: no other register, no stack entry, not the error flag. A
; result of "error" means the DLL could not be loaded.
;
; CheckEnvironment's and VTLUnInstall's boxes are owned by $HWNDPARENT (no
; window yet in .onInit, none in a silent install).
;
; Silent runs (${Silent}: /S, SilentInstall or SilentUnInstall silent): the
; DLL's own boxes would wait for a click nobody can give, so around each
; call the companion VTLSilent.dll (put in $PLUGINSDIR beside the DLL,
; unloaded after the call) answers each of the DLL's boxes of the call at
; once with OK, as a person would, and the macro logs it, one line a box:
;   VTLSetup: CheckEnvironment showed "Tavrosen Vantelio": "IIS 5 or later ..."
; (a line break of the text written as \n), then, for a call that failed,
;   VTLSetup: CheckEnvironment returned 0
; with DetailPrint, and appended to
; the file named by VTLSETUP_LOG (UTF-8) when it is defined:
;   !define VTLSETUP_LOG "$TEMP\MySetup.log"   ; before the include
; $VTLShown holds the lines of the last call, separated by $\n ("" when it
; showed none, and always in an interactive run), for an exit code that
; tells one refusal from another. The result is the one a click gives. A
; watch that cannot begin (the companion not loaded) is logged as
; "VTLSetup: <export>: its boxes cannot be answered and wait for a click",
; and the export is called all the same. Interactive runs never load the
; companion: the boxes show and wait.
;
;   !define VTLSILENT_SOURCE "VTLSilent.dll"   ; optional: the companion;
;                                               ; default: beside the DLL
;                                               ; VTLSETUP_SOURCE names
;
; Why the DLL never holds $INSTDIR: it is extracted to $PLUGINSDIR (under
; $TEMP, removed when the installer or uninstaller ends) and called there by
; its full, quoted path (a $TEMP with "(", ")" or "#" in it would otherwise
; be read as System's syntax), never from $INSTDIR, and every call unloads
; it again (System's ?u option). So an uninstaller can delete $INSTDIR
; whole, and $PLUGINSDIR is deleted cleanly at the end: Windows refuses to
; delete a loaded DLL.
;
; The texts of SetProductInfo and SaveResult reach the DLL as ANSI text
; (System's "m" type), also from a Unicode installer. A text the ANSI code
; page cannot hold (under code page 1252 a Cyrillic letter would arrive as
; "?") is not passed on at all: the macro gives 0 and the record stays as it
; was, so no folder that does not exist is ever recorded. SetDirAccess gets
; UTF-16 ("w") and is called cdecl ("?c"), the only export that is.

!ifndef ___VTLSETUP__NSH___
!define ___VTLSETUP__NSH___

; System::Call takes a quoted DLL path from NSIS 3.05 on.
!ifndef NSIS_PACKEDVERSION
  !error "VTLSetup.nsh needs NSIS 3.05 or later"
!endif
!if ${NSIS_PACKEDVERSION} < 0x03005000
  !error "VTLSetup.nsh needs NSIS 3.05 or later: older System plug-ins cannot call a DLL by a quoted path"
!endif

; _VTLSetup_Folder PATH "": defines _VTLSetup_Folder as PATH's folder with
; its backslash ("" for a bare name), at compile time.
!macro _VTLSetup_Folder _rest _done
  !searchparse /noerrors `${_rest}` `` _VTLSetup_Head `\` _VTLSetup_Tail
  !ifdef _VTLSetup_Tail
    !define /redef _VTLSetup_Rest `${_VTLSetup_Tail}`
    !define /redef _VTLSetup_Done `${_done}${_VTLSetup_Head}\`
    !undef _VTLSetup_Head
    !undef _VTLSetup_Tail
    !insertmacro _VTLSetup_Folder `${_VTLSetup_Rest}` `${_VTLSetup_Done}`
  !else
    !ifndef _VTLSetup_Folder
      !define _VTLSetup_Folder `${_done}`
    !endif
    !undef _VTLSetup_Head
  !endif
!macroend

!ifndef VTLSILENT_SOURCE
  !ifdef VTLSETUP_SOURCE
    ; An installer of the earlier kit names only the DLL: the companion lies
    ; beside it, in the folder of VTLSETUP_SOURCE.
    !searchreplace _VTLSetup_Source "${VTLSETUP_SOURCE}" "/" "\"
    !insertmacro _VTLSetup_Folder "${_VTLSetup_Source}" ""
    !define VTLSILENT_SOURCE "${_VTLSetup_Folder}VTLSilent.dll"
    !undef _VTLSetup_Source
    !undef _VTLSetup_Folder
    !if ! /FileExists "${VTLSILENT_SOURCE}"
      !error "VTLSetup.nsh: no companion VTLSilent.dll beside VTLSETUP_SOURCE (${VTLSETUP_SOURCE}): copy it there, or define VTLSILENT_SOURCE as its path"
    !endif
  !else
    !define VTLSILENT_SOURCE "${__FILEDIR__}\..\bin\VTLSilent.dll"
  !endif
!endif
!ifndef VTLSETUP_SOURCE
  !define VTLSETUP_SOURCE "${__FILEDIR__}\..\bin\VTLSetup.dll"
!endif
!ifndef VTLSETUP_LOG
  !define VTLSETUP_LOG ""
!endif

; The DLL's data goes first, so a solid installer reaches it without
; unpacking the application; the File lines below share these bytes.
ReserveFile "${VTLSETUP_SOURCE}"
ReserveFile "${VTLSILENT_SOURCE}"

;   _VTLSetup_Line TEXT: a line of a silent run, to DetailPrint and, when
; VTLSETUP_LOG is defined, appended to it (TEXT is ASCII: the same bytes
; in UTF-8). For the lines the companion cannot write itself.
!macro _VTLSetup_Line _text
  DetailPrint `${_text}`
  !if "${VTLSETUP_LOG}" != ""
    Push $0
    FileOpen $0 "${VTLSETUP_LOG}" a
    StrCmp $0 "" +4
      FileSeek $0 0 END ; FileOpen's "a" keeps the text but starts at its top
      FileWrite $0 `${_text}$\r$\n`
      FileClose $0
    Pop $0
  !endif
!macroend

; The one place that calls the DLL. The caller's macro has pushed its $0 and
; then the export's texts. Keeps the error flag in $0, puts the DLL in place,
; calls the export and leaves its result above the caller's $0; then
; restores the error flag and $0 and hands the result over.
;   _export   the export's name
;   _params   System's parameter list
;   _cdecl    "c" for the cdecl export, else ""
;   _ansi     "ansi": the text on top of the stack must come back unchanged
;             from the ANSI code page, or the export is not called and
;             gives 0
;   _out      the caller's variable
!macro _VTLSetup_Call _export _params _cdecl _ansi _out
  !if ${NSIS_PTR_SIZE} > 4
    !error "VTLSetup.dll is a 32-bit DLL: build a 32-bit installer (Target x86-unicode or x86-ansi)"
  !endif
  !define _VTLSetup_L _VTLSetup_${__COUNTER__}
  StrCpy $0 ""
  IfErrors 0 +2
    StrCpy $0 "e"
  !ifndef _VTLSetup_Shown
    !define _VTLSetup_Shown
    Var /GLOBAL VTLShown
  !endif
  StrCpy $VTLShown ""
  !if "${_ansi}" == "ansi"
  !ifdef NSIS_UNICODE
    ; Through the ANSI code page and back, as System's "m" converts it: the
    ; text in $1, what comes back in $2, both given back before the call.
    ; A loss leaves 0 in the text's place, as if the export had said so.
    !define _VTLSetup_Checked
    Exch $1
    Push $2
    System::Call 'kernel32::lstrcpynA(m .r2, m r1, i ${NSIS_MAX_STRLEN})'
    StrCmpS $1 $2 ${_VTLSetup_L}_same
      StrCpy $1 0
      Pop $2
      Exch $1
      Goto ${_VTLSetup_L}_done
    ${_VTLSetup_L}_same:
    Pop $2
    Exch $1
  !endif
  !endif
  InitPluginsDir
  IfFileExists "$PLUGINSDIR\VTLSetup.dll" ${_VTLSetup_L}_ready
    File "/oname=$PLUGINSDIR\VTLSetup.dll" "${VTLSETUP_SOURCE}"
  ${_VTLSetup_L}_ready:
  IfSilent 0 ${_VTLSetup_L}_call
    IfFileExists "$PLUGINSDIR\VTLSilent.dll" +2
      File "/oname=$PLUGINSDIR\VTLSilent.dll" "${VTLSILENT_SOURCE}"
    ; A watch that cannot begin leaves the export's boxes to wait for a
    ; click: said in the log, and the export is called all the same.
    Push $1
    System::Call '"$PLUGINSDIR\VTLSilent.dll"::VTLSilentBegin(w "${_export}") i .r1'
    StrCmp $1 1 ${_VTLSetup_L}_began
      !insertmacro _VTLSetup_Line "VTLSetup: ${_export}: its boxes cannot be answered and wait for a click"
    ${_VTLSetup_L}_began:
    Pop $1
  ${_VTLSetup_L}_call:
  System::Call '"$PLUGINSDIR\VTLSetup.dll"::${_export}(${_params}) i .s ?${_cdecl}u'
  IfSilent 0 ${_VTLSetup_L}_answered
    ; The boxes' lines: kept in $VTLShown, the file written by the
    ; companion, each line given to DetailPrint. Then a failed call's
    ; result, boxes or none.
    Exch $1
    Push $2
    Push $3
    Push $4
    Push "${VTLSETUP_LOG}"
    System::Call '"$PLUGINSDIR\VTLSilent.dll"::VTLSilentEnd(w s, w .r2, i ${NSIS_MAX_STRLEN}) i .r3 ?u'
    StrCmp $3 -1 0 +2
      DetailPrint "VTLSetup: ${_export}: the log file ${VTLSETUP_LOG} could not be written"
    StrCpy $VTLShown $2
    ${_VTLSetup_L}_line:
      StrCmp $2 "" ${_VTLSetup_L}_lines_done
      StrCpy $3 0
      ${_VTLSetup_L}_scan:
        StrCpy $4 $2 1 $3
        StrCmp $4 "" +4
        StrCmp $4 "$\n" +3
        IntOp $3 $3 + 1
        Goto ${_VTLSetup_L}_scan
      StrCpy $4 $2 $3
      DetailPrint $4
      IntOp $3 $3 + 1
      StrCpy $2 $2 "" $3
      Goto ${_VTLSetup_L}_line
    ${_VTLSetup_L}_lines_done:
    !ifndef _VTLSetup_Unreported
    !if "${_export}" == "SetDirAccess"
      StrCmp $1 0 ${_VTLSetup_L}_reported
    !else if "${_export}" == "SaveResult"
      Goto ${_VTLSetup_L}_reported
    !else
      StrCmp $1 1 ${_VTLSetup_L}_reported
    !endif
    StrCmp $1 "error" 0 ${_VTLSetup_L}_result
      !insertmacro _VTLSetup_Line "VTLSetup: ${_export}: VTLSetup.dll could not be loaded"
      Goto ${_VTLSetup_L}_reported
    ${_VTLSetup_L}_result:
    DetailPrint "VTLSetup: ${_export} returned $1"
    !if "${VTLSETUP_LOG}" != ""
      Push "${VTLSETUP_LOG}"
      System::Call '"$PLUGINSDIR\VTLSilent.dll"::VTLSilentResult(w s, w "${_export}", i r1) i .r3 ?u'
      StrCmp $3 1 +2
        DetailPrint "VTLSetup: ${_export}: the log file ${VTLSETUP_LOG} could not be written"
    !endif
    ${_VTLSetup_L}_reported:
    !endif
    Pop $4
    Pop $3
    Pop $2
    Exch $1
  ${_VTLSetup_L}_answered:
  !ifdef _VTLSetup_Checked
    ${_VTLSetup_L}_done:
    !undef _VTLSetup_Checked
  !endif
  ClearErrors
  StrCmp $0 "" +2
    SetErrors
  Exch
  Pop $0
  Pop ${_out}
  !undef _VTLSetup_L
!macroend

; Five-argument exports that read only the window handle, or nothing.
!macro _VTLSetup_Call5 _export _first _out
  Push $0
  !insertmacro _VTLSetup_Call ${_export} "p ${_first}, i 0, i 0, i 0, i 0" "" "" ${_out}
!macroend

!define VTLCheckEnvironment "!insertmacro VTLCheckEnvironment "
!macro VTLCheckEnvironment _out
  !insertmacro _VTLSetup_Call5 CheckEnvironment $HWNDPARENT ${_out}
!macroend

!define VTLUnInstall "!insertmacro VTLUnInstall "
!macro VTLUnInstall _out
  !insertmacro _VTLSetup_Call5 VTLUnInstall $HWNDPARENT ${_out}
!macroend

!define VTLCheckResult "!insertmacro VTLCheckResult "
!macro VTLCheckResult _out
  !insertmacro _VTLSetup_Call5 CheckResult 0 ${_out}
!macroend

!define VTLClearProductInfo "!insertmacro VTLClearProductInfo "
!macro VTLClearProductInfo _out
  !insertmacro _VTLSetup_Call5 ClearProductInfo 0 ${_out}
!macroend

!define VTLIsInstalled "!insertmacro VTLIsInstalled "
!macro VTLIsInstalled _out
  Push $0
  !insertmacro _VTLSetup_Call IsVTLInstalled "i 0" "" "" ${_out}
!macroend

; Texts are pushed before $0 changes, so "$0" as an argument means the
; caller's $0.
!define VTLSetProductInfo "!insertmacro VTLSetProductInfo "
!macro VTLSetProductInfo _dir _out
  Push $0
  Push `${_dir}`
  !insertmacro _VTLSetup_Call SetProductInfo "i 0, i 0, i 0, m s, i 0" "" ansi ${_out}
!macroend

!define VTLSaveResult "!insertmacro VTLSaveResult "
!macro VTLSaveResult _text _out
  Push $0
  Push `${_text}`
  !insertmacro _VTLSetup_Call SaveResult "m s" "" ansi ${_out}
!macroend

!define VTLSetDirAccess "!insertmacro VTLSetDirAccess "
!macro VTLSetDirAccess _dir _account _out
  Push $0
  Push `${_account}`
  Push `${_dir}`
  !insertmacro _VTLSetup_Call SetDirAccess "w s, w s" c "" ${_out}
!macroend

; ---------------------------------------------------------------------------
; The steps: the whole contract of a Vantelio installer, in three lines.
; ---------------------------------------------------------------------------

; ${VTLCheckMachine}, in .onInit and again in .onGUIInit: the check runs in
; the one that fits the run (.onInit when silent, .onGUIInit when
; interactive, where the box has the installer's window as its owner). On a
; refusal the installer quits with exit code 7 (silent: a prerequisite is
; missing), 3 (silent: a newer version is installed, or one whose version
; cannot be read) or 2 (interactive, after the box).
!define VTLCheckMachine "!insertmacro VTLCheckMachine"
!macro VTLCheckMachine
  !define _VTLSetup_M _VTLSetup_${__COUNTER__}
  !if "${__FUNCTION__}" == ".onInit"
    IfSilent 0 ${_VTLSetup_M}_passed
  !else if "${__FUNCTION__}" == ".onGUIInit"
    IfSilent ${_VTLSetup_M}_passed
  !else
    !error "VTLCheckMachine belongs in .onInit and in .onGUIInit"
  !endif
  Push $0
  ${VTLCheckEnvironment} $0
  StrCmp $0 1 ${_VTLSetup_M}_done
    SetErrorLevel 2
    IfSilent 0 ${_VTLSetup_M}_quit
      ; Which refusal, from the box the DLL showed: the text for every
      ; missing prerequisite ends "Please install first!".
      StrCpy $0 $VTLShown "" -22
      SetErrorLevel 3
      StrCmp $0 'Please install first!"' 0 ${_VTLSetup_M}_quit
        SetErrorLevel 7
    ${_VTLSetup_M}_quit:
    Quit
  ${_VTLSetup_M}_done:
  Pop $0
  ${_VTLSetup_M}_passed:
  !undef _VTLSetup_M
!macroend

; _VTLSetup_Refuse LINE REASON: the step's own refusal. LINE (ASCII, or ""
; where the export's own line says it) to DetailPrint and VTLSETUP_LOG;
; REASON, which may name the folder, for Abort; then to the undoing.
!macro _VTLSetup_Refuse _line _reason
  !if `${_line}` != ``
    !insertmacro _VTLSetup_Line `VTLSetup: ${_line}`
  !endif
  StrCpy $VTLSetupReason `${_reason}`
  Goto ${_VTLSetup_I}_failed
!macroend

; ${VTLInstallProduct} "<dir>" "<data folder>" "<account>" "<version>", in
; the install section after your files: <dir> holds the site and
; VTLDBConfig.exe, <data folder> exists and is the one folder the web
; server's <account> may change. In order it
;   refuses a <dir> holding ";;" (the configurator's separator), and a data
;   folder that is <dir> itself or holds a program (.exe .dll .com .bat
;   .cmd .msi .ps1 .scr .vbs, in it or below), before anything else;
;   records <dir> (SetProductInfo); grants <account> full access to the
;   data folder (SetDirAccess); runs "<dir>\VTLDBConfig.exe
;   install;;<window>;;<dir>" with CheckResult before and after; writes
;   VTL_Version=<version> in the 32-bit view (it leaves SetRegView 32 set).
; On any failure it undoes its own steps (the record; the configurator's
; DbConfigure marker once it succeeded), sets exit code 4, leaves the
; current folder for $TEMP and aborts with the reason. Your files are yours
; to remove: .onInstFailed runs next (RMDir /r "$INSTDIR" when the folder
; is all yours).
; Registers and the stack are kept.
!define VTLInstallProduct "!insertmacro VTLInstallProduct"
!macro VTLInstallProduct _dir _data _account _version
  !define _VTLSetup_I _VTLSetup_${__COUNTER__}
  !ifndef _VTLSetup_Reason
    !define _VTLSetup_Reason
    Var /GLOBAL VTLSetupReason
  !endif
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R1 `${_dir}`
  StrCpy $R2 `${_data}`
  StrCpy $R5 0                  ; the steps done, for the undoing

  ; ";;" anywhere in the folder would split the configurator's parameters.
  StrCpy $R3 0
  ${_VTLSetup_I}_scan:
    StrCpy $R0 $R1 2 $R3
    StrCmp $R0 "" ${_VTLSetup_I}_scanned
    StrCmp $R0 ";;" 0 ${_VTLSetup_I}_char
      !insertmacro _VTLSetup_Refuse `the installation folder holds ";;", the database configurator's separator` `The installation folder $R1 holds ";;", which the database configurator reads as a separator: choose another folder.`
    ${_VTLSetup_I}_char:
    IntOp $R3 $R3 + 1
    Goto ${_VTLSetup_I}_scan
  ${_VTLSetup_I}_scanned:

  ; The data folder: never the installation folder, never a folder with a
  ; program in it, which the web server's account could then replace.
  System::Call 'kernel32::GetFullPathName(t R1, i ${NSIS_MAX_STRLEN}, t .R3, p 0)'
  System::Call 'kernel32::GetFullPathName(t R2, i ${NSIS_MAX_STRLEN}, t .R4, p 0)'
  ${_VTLSetup_I}_trim:
    StrCpy $R0 $R3 1 -1
    StrCmp $R0 "\" 0 +3
      StrCpy $R3 $R3 -1
      Goto ${_VTLSetup_I}_trim
    StrCpy $R0 $R4 1 -1
    StrCmp $R0 "\" 0 +3
      StrCpy $R4 $R4 -1
      Goto ${_VTLSetup_I}_trim
  StrCmp $R3 $R4 0 ${_VTLSetup_I}_other
    !insertmacro _VTLSetup_Refuse `the data folder is the installation folder` `The data folder $R2 is the installation folder: the web server's account would get full access to its programs.`
  ${_VTLSetup_I}_other:
  Push "|"                      ; no folder is named so: the walk's end
  Push $R4
  ${_VTLSetup_I}_walk:
    Pop $R0
    StrCmp $R0 "|" ${_VTLSetup_I}_walked
    FindFirst $R3 $R4 "$R0\*.*"
    ${_VTLSetup_I}_entry:
      StrCmp $R4 "" ${_VTLSetup_I}_entries
      StrCmp $R4 "." ${_VTLSetup_I}_next
      StrCmp $R4 ".." ${_VTLSetup_I}_next
      IfFileExists "$R0\$R4\*.*" 0 +3
        Push "$R0\$R4"
        Goto ${_VTLSetup_I}_next
      StrCpy $R5 $R4 "" -4
      StrCmp $R5 ".exe" ${_VTLSetup_I}_program
      StrCmp $R5 ".dll" ${_VTLSetup_I}_program
      StrCmp $R5 ".com" ${_VTLSetup_I}_program
      StrCmp $R5 ".bat" ${_VTLSetup_I}_program
      StrCmp $R5 ".cmd" ${_VTLSetup_I}_program
      StrCmp $R5 ".msi" ${_VTLSetup_I}_program
      StrCmp $R5 ".ps1" ${_VTLSetup_I}_program
      StrCmp $R5 ".scr" ${_VTLSetup_I}_program
      StrCmp $R5 ".vbs" ${_VTLSetup_I}_program
      ${_VTLSetup_I}_next:
      FindNext $R3 $R4
      Goto ${_VTLSetup_I}_entry
    ${_VTLSetup_I}_entries:
    FindClose $R3
    Goto ${_VTLSetup_I}_walk
  ${_VTLSetup_I}_program:
    FindClose $R3
    StrCpy $R5 0
    ; The rest of the walk off the stack.
    Pop $R3
    StrCmp $R3 "|" 0 -1
    !insertmacro _VTLSetup_Refuse `the data folder holds a program` `The data folder $R2 holds a program, $R0\$R4: the web server's account would get full access to it.`
  ${_VTLSetup_I}_walked:
  StrCpy $R5 0
  ClearErrors

  ${VTLSetProductInfo} $R1 $R0
  StrCpy $R5 1
  StrCmp $R0 1 ${_VTLSetup_I}_recorded
    !insertmacro _VTLSetup_Refuse `` `The installation folder $R1 could not be recorded.`
  ${_VTLSetup_I}_recorded:
  ${VTLSetDirAccess} $R2 `${_account}` $R0
  StrCmp $R0 0 ${_VTLSetup_I}_granted
    !insertmacro _VTLSetup_Refuse `` `${_account} could not be given access to $R2 (error $R0).`
  ${_VTLSetup_I}_granted:

  ; The configurator reports through the record; CheckResult consumes it.
  ; A report left by an earlier run must not count as this one's: that
  ; first CheckResult's 0 is no failure and is not logged.
  !define _VTLSetup_Unreported
  ${VTLCheckResult} $R0
  !undef _VTLSetup_Unreported
  ExecWait '"$R1\VTLDBConfig.exe" install;;$HWNDPARENT;;$R1'
  ${VTLCheckResult} $R0
  StrCmp $R0 1 ${_VTLSetup_I}_configured
    !insertmacro _VTLSetup_Refuse `` `The database configurator $R1\VTLDBConfig.exe did not report success.`
  ${_VTLSetup_I}_configured:
  StrCpy $R5 2

  ; The DLL reads the version for its upgrade check but never writes it.
  SetRegView 32
  ClearErrors
  WriteRegStr HKLM "Software\Tavrosen\Vantelio" "VTL_Version" `${_version}`
  IfErrors 0 ${_VTLSetup_I}_done
    !insertmacro _VTLSetup_Refuse `VTL_Version could not be written` `VTL_Version could not be written.`

  ${_VTLSetup_I}_failed:
  StrCmp $R5 0 ${_VTLSetup_I}_abort
    StrCmp $R5 1 +2
      Delete "$R1\DbConfigure"
    ${VTLClearProductInfo} $R5
  ${_VTLSetup_I}_abort:
  SetErrorLevel 4
  ; Out of the folder, so that .onInstFailed can remove it.
  SetOutPath "$TEMP"
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Abort "$VTLSetupReason"
  ${_VTLSetup_I}_done:
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  !undef _VTLSetup_I
!macroend

; ${VTLUninstallProduct}, first in the uninstall section: VTLUnInstall has
; the configurator remove the database (the record and DbConfigure go with
; it). On failure exit code 1 and Abort: everything stays, so the uninstall
; can be run again.
!define VTLUninstallProduct "!insertmacro VTLUninstallProduct"
!macro VTLUninstallProduct
  Push $0
  ${VTLUnInstall} $0
  StrCmp $0 1 +4
    Pop $0
    SetErrorLevel 1
    Abort "The database could not be removed: $(^Name) stays installed."
  Pop $0
!macroend

!endif ; ___VTLSETUP__NSH___
