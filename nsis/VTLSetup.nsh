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
; The steps, the whole contract of a Vantelio installer, with a transaction:
; a run that fails or is cut off leaves the machine as it was (details at
; each macro below; exit codes 7, 3, 2 / 4 / 1):
;
;   Function .onInit                   ; and the same in .onGUIInit: the
;     ${VTLCheckMachine}               ; check acts where it fits the run
;   FunctionEnd
;   Section
;     ${VTLBeginInstall} "$INSTDIR" "$INSTDIR\App_Data"   ; before your files
;     SetOutPath "$INSTDIR"            ; your files, VTLDBConfig.exe among
;     File ...                         ; them in $INSTDIR
;     ${VTLInstallProduct} "$INSTDIR" "$INSTDIR\App_Data" "IIS_IUSRS" "3.3.4"
;   SectionEnd
;   Section Uninstall                  ; no .onInstFailed: the steps undo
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
; the file named by VTLSETUP_LOG (UTF-8; $TEMP\VTLSetup.log unless named,
; "" for none):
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

; The exact texts of the DLL's refusals and the exit code of each: a file
; of the kit that sits beside this one.
!include "${__FILEDIR__}\VTLSetupReasons.nsh"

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
; Silent runs log to $TEMP\VTLSetup.log unless the installer names a file
; (or "" for none).
!ifndef VTLSETUP_LOG
  !define VTLSETUP_LOG "$TEMP\VTLSetup.log"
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
; The steps: the whole contract of a Vantelio installer, and its transaction.
; ---------------------------------------------------------------------------
;
; A run that fails, or is cut off, leaves the machine as it was before it.
; Before the first change the install writes a journal into the undo folder
; beside the installation, <dir>.vtl-undo (same volume: moving back is a
; rename): the record, the Programs and Features entry, the data folder's
; access list, which folders and markers existed, and a copy of every file
; of <dir> outside the data folder. Only then it points to it from
; HKLM\Software\Tavrosen\Vantelio Setup, value Journal (32-bit view), so a
; pointer never names a half-written journal. A failure undoes the run from
; the journal at once; a killed run is undone by the next run's check or
; uninstall step, whichever comes first. Success removes the pointer, then
; the folder. One run at a time: the steps hold a named mutex, and a second
; run refuses before it changes anything.

!define _VTLSETUP_RECORD "Software\Tavrosen\Vantelio"
!define _VTLSETUP_POINTER "Software\Tavrosen\Vantelio Setup"
!ifndef VTLSETUP_UNINSTALL_KEY
  !define VTLSETUP_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\$(^Name)"
!endif
!ifndef VTLSETUP_PUBLISHER
  !define VTLSETUP_PUBLISHER "Tavrosen"
!endif
!ifndef VTLSETUP_UNINSTALLER
  !define VTLSETUP_UNINSTALLER "Uninstall.exe"
!endif

; The kit's own tests stop a run at a named moment (_VTLSETUP_PAUSE_AT:
; when the file _VTLSETUP_PAUSE_FILE.arm is there it is removed, the file
; _VTLSETUP_PAUSE_FILE made, and the run sleeps until it is killed) or fail
; it after a named step (_VTLSETUP_FAIL_AFTER). Installers never define
; them.
!macro _VTLSetup_Moment _name
  !ifdef _VTLSETUP_PAUSE_AT
    !if "${_VTLSETUP_PAUSE_AT}" == "${_name}"
      IfFileExists "${_VTLSETUP_PAUSE_FILE}.arm" 0 +7
        Delete "${_VTLSETUP_PAUSE_FILE}.arm"
        Push $0
        FileOpen $0 "${_VTLSETUP_PAUSE_FILE}" w
        FileClose $0
        Pop $0
        Sleep 600000
    !endif
  !endif
!macroend
!macro _VTLSetup_FailPoint _name
  !ifdef _VTLSETUP_FAIL_AFTER
    !if "${_VTLSETUP_FAIL_AFTER}" == "${_name}"
      !insertmacro _VTLSetup_Refuse `a failure injected after ${_name}` `A failure injected after ${_name}.`
    !endif
  !endif
!macroend

!macro _VTLSetup_Vars
  !ifndef _VTLSetup_Vars
    !define _VTLSetup_Vars
    Var /GLOBAL VTLSetupReason
    Var /GLOBAL _VTLSetupHeld     ; 1 once this process holds the mutex
    Var /GLOBAL _VTLSetupJ        ; this run's undo folder, "" when none
  !endif
!macroend

!macro _VTLSetup_PushAll
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  Push $R8
  Push $R9
!macroend
!macro _VTLSetup_PopAll
  Pop $R9
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
!macroend

; _VTLSetup_Hold BUSY: takes the mutex once per process (the handle is kept
; until the process ends, so a killed run releases it), else to BUSY:
; another run of the kit is alive.
!macro _VTLSetup_Hold _busy
  !define _VTLSetup_H _VTLSetup_${__COUNTER__}
  StrCmp $_VTLSetupHeld 1 ${_VTLSetup_H}_held
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "Global\VTLSetup transaction") p .R0 ?e'
  Pop $R1
  StrCmp $R1 183 0 ${_VTLSetup_H}_mine
    System::Call 'kernel32::CloseHandle(p R0)'
    !insertmacro _VTLSetup_Line "VTLSetup: another installation or uninstallation of Tavrosen Vantelio is running"
    Goto ${_busy}
  ${_VTLSetup_H}_mine:
  StrCpy $_VTLSetupHeld 1
  ${_VTLSetup_H}_held:
  !undef _VTLSetup_H
!macroend

; _VTLSetup_Full VAR: VAR as a full path without a trailing backslash.
!macro _VTLSetup_Full _var
  StrCpy $R0 ${_var}
  System::Call 'kernel32::GetFullPathName(t R0, i ${NSIS_MAX_STRLEN}, t .R0, p 0)'
  StrCpy ${_var} $R0
  !define _VTLSetup_F _VTLSetup_${__COUNTER__}
  ${_VTLSetup_F}_trim:
    StrCpy $R0 ${_var} 1 -1
    StrCmp $R0 "\" 0 ${_VTLSetup_F}_done
    StrCpy ${_var} ${_var} -1
    Goto ${_VTLSetup_F}_trim
  ${_VTLSetup_F}_done:
  !undef _VTLSetup_F
!macroend

; _VTLSetup_Walk MODE: one pass over <dir> ($R1) that leaves out the data
; folder ($R2) and walks into the folders on the way to it; $R9 is the undo
; folder. copy: every other entry copied into $R9\files ($R0 "failed" on an
; error); clear: every other entry removed; back: every entry of $R9\files
; moved back into <dir> (a rename on one volume).
!macro _VTLSetup_Walk _mode
  !define _VTLSetup_W _VTLSetup_${__COUNTER__}
  !if ${_mode} == back
    !define _VTLSetup_WRoot "$R9\files"
  !else
    !define _VTLSetup_WRoot "$R1"
  !endif
  StrCpy $R0 ""
  Push "|"                      ; no folder is named so: the walk's end
  Push ""                       ; the folder walked, below the root
  ${_VTLSetup_W}_walk:
    Pop $R5
    StrCmp $R5 "|" ${_VTLSetup_W}_walked
    FindFirst $R3 $R4 "${_VTLSetup_WRoot}$R5\*.*"
    ${_VTLSetup_W}_entry:
      StrCmp $R4 "" ${_VTLSetup_W}_entries
      StrCmp $R4 "." ${_VTLSetup_W}_next
      StrCmp $R4 ".." ${_VTLSetup_W}_next
      StrCmp "$R1$R5\$R4" $R2 ${_VTLSetup_W}_next
      StrCpy $R6 "$R1$R5\$R4\"
      StrLen $R7 $R6
      StrCpy $R7 $R2 $R7
      StrCmp $R7 $R6 0 ${_VTLSetup_W}_other
        ; On the way to the data folder: walked into, kept.
        !if ${_mode} == copy
          CreateDirectory "$R9\files$R5\$R4"
        !else if ${_mode} == back
          CreateDirectory "$R1$R5\$R4"
        !endif
        Push "$R5\$R4"
        Goto ${_VTLSetup_W}_next
      ${_VTLSetup_W}_other:
      !if ${_mode} == copy
        ClearErrors
        CopyFiles /SILENT "$R1$R5\$R4" "$R9\files$R5"
        IfErrors 0 ${_VTLSetup_W}_next
          StrCpy $R0 failed
      !else
        !if ${_mode} == back
          ; Anything made there since (a configurator's file) gives way.
          IfFileExists "$R1$R5\$R4" 0 ${_VTLSetup_W}_free
        !endif
        IfFileExists "$R1$R5\$R4\*.*" 0 +3
          RMDir /r "$R1$R5\$R4"
          Goto +2
          Delete "$R1$R5\$R4"
        !if ${_mode} == back
          ${_VTLSetup_W}_free:
          Rename "$R9\files$R5\$R4" "$R1$R5\$R4"
        !endif
      !endif
      ${_VTLSetup_W}_next:
      FindNext $R3 $R4
      Goto ${_VTLSetup_W}_entry
    ${_VTLSetup_W}_entries:
    FindClose $R3
    Goto ${_VTLSetup_W}_walk
  ${_VTLSetup_W}_walked:
  !undef _VTLSetup_WRoot
  !undef _VTLSetup_W
!macroend

; _VTLSetup_KeepValue KEY VALUE NAME: the value's text into the journal
; ($R8) as NAME, with HadNAME 1, or HadNAME 0 when it is not there. The
; text follows a "|": the INI reader would drop quotes around it.
; _VTLSetup_PutValue KEY VALUE NAME puts it back, or deletes it.
!macro _VTLSetup_KeepValue _key _value _name _dword
  ClearErrors
  !if "${_dword}" == dword
    ReadRegDWORD $R0 HKLM `${_key}` `${_value}`
  !else
    ReadRegStr $R0 HKLM `${_key}` `${_value}`
  !endif
  IfErrors 0 +3
    WriteINIStr $R8 journal Had${_name} 0
    Goto +3
    WriteINIStr $R8 journal Had${_name} 1
    WriteINIStr $R8 journal ${_name} "|$R0"
!macroend
!macro _VTLSetup_PutValue _key _value _name _dword
  ReadINIStr $R0 $R8 journal Had${_name}
  StrCmp $R0 1 +3
    DeleteRegValue HKLM `${_key}` `${_value}`
    Goto +4
    ReadINIStr $R0 $R8 journal ${_name}
    StrCpy $R0 $R0 "" 1
    !if "${_dword}" == dword
      WriteRegDWORD HKLM `${_key}` `${_value}` $R0
    !else
      WriteRegStr HKLM `${_key}` `${_value}` $R0
    !endif
!macroend
; The Programs and Features values the steps write, kept and put back.
!macro _VTLSetup_EntryValues _do
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" DisplayName EntryName ""
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" DisplayVersion EntryVersion ""
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" Publisher EntryPublisher ""
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" UninstallString EntryUninstall ""
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" QuietUninstallString EntryQuiet ""
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" InstallLocation EntryLocation ""
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" NoModify EntryNoModify dword
  !insertmacro ${_do} "${VTLSETUP_UNINSTALL_KEY}" NoRepair EntryNoRepair dword
!macroend
!macro _VTLSetup_RecordValues _do
  !insertmacro ${_do} "${_VTLSETUP_RECORD}" VTL_Install_Path Path ""
  !insertmacro ${_do} "${_VTLSETUP_RECORD}" VTL_Version Version ""
  !insertmacro ${_do} "${_VTLSETUP_RECORD}" VTL_Install_Result Result ""
!macroend

; _VTLSetup_Undo: the run whose undo folder is $R9 undone from its journal,
; in reverse order of its steps; then the pointer and the folder go. Each
; part can run again after a kill: the configurator only while this run's
; DbConfigure is there, the files' removal only until it is marked done.
; $R1..$R8 are used.
!macro _VTLSetup_Undo
  !define _VTLSetup_U _VTLSetup_${__COUNTER__}
  SetRegView 32
  SetOutPath "$TEMP"            ; never inside a folder it removes
  StrCpy $R8 "$R9\journal.ini"
  StrCpy $R1 ""
  IfFileExists $R8 0 ${_VTLSetup_U}_pointer
  ReadINIStr $R1 $R8 journal Dir
  ReadINIStr $R2 $R8 journal Data
  StrCmp $R1 "" ${_VTLSetup_U}_pointer

  ; A database this run configured, none before: the configurator removes it
  ; while the record still names <dir> and its files are there.
  ReadINIStr $R0 $R8 journal HadDbConfigure
  StrCmp $R0 1 ${_VTLSetup_U}_access
  IfFileExists "$R1\DbConfigure" 0 ${_VTLSetup_U}_access
    ${VTLUnInstall} $R0
    StrCmp $R0 1 ${_VTLSetup_U}_access
      !insertmacro _VTLSetup_Line "VTLSetup: the database this run configured could not be removed"
  ${_VTLSetup_U}_access:

  ; The data folder's access list as it was (SetNamedSecurityInfo
  ; propagates inheritance to what is below it again).
  ClearErrors
  ReadINIStr $R0 $R8 journal Sddl
  IfErrors ${_VTLSetup_U}_record
    ReadINIStr $R3 $R8 journal Protected
    StrCpy $R6 536870916        ; DACL | UNPROTECTED_DACL
    StrCmp $R3 1 0 +2
      StrCpy $R6 -2147483644    ; DACL | PROTECTED_DACL
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w R0, i 1, *p .R4, p 0) i .R5'
    StrCmp $R5 0 ${_VTLSetup_U}_access_failed
    System::Call 'advapi32::GetSecurityDescriptorDacl(p R4, *i .R5, *p .R7, *i .R3) i .R0'
    StrCpy $R3 1
    StrCmp $R0 0 +2
      System::Call 'advapi32::SetNamedSecurityInfoW(w R2, i 1, i R6, p 0, p 0, p R7, p 0) i .R3'
    System::Call 'kernel32::LocalFree(p R4)'
    StrCmp $R3 0 ${_VTLSetup_U}_record
    ${_VTLSetup_U}_access_failed:
    !insertmacro _VTLSetup_Line "VTLSetup: the data folder's access list could not be put back"
  ${_VTLSetup_U}_record:

  ; The record as it was: its values, or no record.
  ReadINIStr $R0 $R8 journal HadKey
  StrCmp $R0 1 ${_VTLSetup_U}_values
    DeleteRegKey HKLM "${_VTLSETUP_RECORD}"
    Goto ${_VTLSetup_U}_files
  ${_VTLSetup_U}_values:
  !insertmacro _VTLSetup_RecordValues _VTLSetup_PutValue

  ; The files: a folder this run made goes whole; else everything but the
  ; data folder is removed once, then the copy moved back.
  ${_VTLSetup_U}_files:
  ReadINIStr $R0 $R8 journal DirExisted
  StrCmp $R0 1 ${_VTLSetup_U}_existed
    RMDir /r $R1
    Goto ${_VTLSetup_U}_data
  ${_VTLSetup_U}_existed:
  ReadINIStr $R0 $R8 journal Files
  StrCmp $R0 1 0 ${_VTLSetup_U}_data
  ReadINIStr $R0 $R8 journal FilesCleared
  StrCmp $R0 1 ${_VTLSetup_U}_back
    !insertmacro _VTLSetup_Walk clear
    WriteINIStr $R8 journal FilesCleared 1
    FlushINI $R8
    !insertmacro _VTLSetup_Moment undo-cleared
  ${_VTLSetup_U}_back:
  !insertmacro _VTLSetup_Walk back
  ${_VTLSetup_U}_data:
  ReadINIStr $R0 $R8 journal DataExisted
  StrCmp $R0 1 +2
    RMDir /r $R2

  ; Programs and Features: the entry as it was, or none.
  ReadINIStr $R0 $R8 journal HadEntry
  StrCmp $R0 1 ${_VTLSetup_U}_entry
    DeleteRegKey HKLM "${VTLSETUP_UNINSTALL_KEY}"
    Goto ${_VTLSetup_U}_parent
  ${_VTLSetup_U}_entry:
  !insertmacro _VTLSetup_EntryValues _VTLSetup_PutValue
  ${_VTLSetup_U}_parent:
  ReadINIStr $R0 $R8 journal ParentExisted
  ReadINIStr $R3 $R8 journal Parent

  ${_VTLSetup_U}_pointer:
  DeleteRegValue HKLM "${_VTLSETUP_POINTER}" Journal
  DeleteRegKey /ifempty HKLM "${_VTLSETUP_POINTER}"
  DeleteRegKey /ifempty HKLM "Software\Tavrosen"
  RMDir /r $R9
  StrCmp $R1 "" ${_VTLSetup_U}_done
  StrCmp $R0 0 0 ${_VTLSetup_U}_done
    RMDir $R3                   ; the parent this run made, when empty
  ${_VTLSetup_U}_done:
  !undef _VTLSetup_U
!macroend

; _VTLSetup_Recover: a killed run's journal, found by its pointer, undone.
!macro _VTLSetup_Recover
  !define _VTLSetup_K _VTLSetup_${__COUNTER__}
  SetRegView 32
  ClearErrors
  ReadRegStr $R9 HKLM "${_VTLSETUP_POINTER}" Journal
  StrCmp $R9 "" ${_VTLSetup_K}_none
    !insertmacro _VTLSetup_Undo
    !insertmacro _VTLSetup_Line "VTLSetup: an interrupted run was undone"
  ${_VTLSetup_K}_none:
  !undef _VTLSetup_K
!macroend

; _VTLSetup_CleanTemp: the temporary folders of killed runs ($PLUGINSDIR,
; $TEMP\nsXXXX.tmp, holding VTLSetup.dll), never this run's. Only while the
; mutex is held: no other run of the kit is alive then.
!macro _VTLSetup_CleanTemp
  !define _VTLSetup_T _VTLSetup_${__COUNTER__}
  InitPluginsDir
  StrCpy $R1 $PLUGINSDIR
  StrCpy $R2 0
  ${_VTLSetup_T}_base:          ; $R1: the last part of $PLUGINSDIR
    IntOp $R2 $R2 - 1
    StrCpy $R0 $PLUGINSDIR 1 $R2
    StrCmp $R0 "" ${_VTLSetup_T}_scan
    StrCmp $R0 "\" 0 ${_VTLSetup_T}_base
    IntOp $R2 $R2 + 1
    StrCpy $R1 $PLUGINSDIR "" $R2
  ${_VTLSetup_T}_scan:
  FindFirst $R3 $R4 "$TEMP\ns*.tmp"
  ${_VTLSetup_T}_entry:
    StrCmp $R4 "" ${_VTLSetup_T}_done
    StrCmp $R4 $R1 ${_VTLSetup_T}_next
    IfFileExists "$TEMP\$R4\VTLSetup.dll" 0 ${_VTLSetup_T}_next
      RMDir /r "$TEMP\$R4"
    ${_VTLSetup_T}_next:
    FindNext $R3 $R4
    Goto ${_VTLSetup_T}_entry
  ${_VTLSetup_T}_done:
  FindClose $R3
  !undef _VTLSetup_T
!macroend

; ${VTLCheckMachine}, in .onInit and again in .onGUIInit: the check runs in
; the one that fits the run (.onInit when silent, .onGUIInit when
; interactive, where the box has the installer's window as its owner).
; First it finishes the undo of a run that was cut off (its journal) and
; removes killed runs' temporary folders. On a refusal the installer quits
; with exit code 7 (silent: a prerequisite is missing), 3 (silent: a newer
; version is installed, or one whose version cannot be read, which is
; logged), 4 (another run of the kit is going on) or 2 (interactive, after
; the box; silent, after a box this kit does not know, which is logged).
!define VTLCheckMachine "!insertmacro VTLCheckMachine"
!macro VTLCheckMachine
  !insertmacro _VTLSetup_Vars
  !define _VTLSetup_M _VTLSetup_${__COUNTER__}
  !if "${__FUNCTION__}" == ".onInit"
    IfSilent 0 ${_VTLSetup_M}_passed
  !else if "${__FUNCTION__}" == ".onGUIInit"
    IfSilent ${_VTLSetup_M}_passed
  !else
    !error "VTLCheckMachine belongs in .onInit and in .onGUIInit"
  !endif
  Push $0
  !insertmacro _VTLSetup_PushAll
  !insertmacro _VTLSetup_Hold ${_VTLSetup_M}_busy
  !insertmacro _VTLSetup_Recover
  !insertmacro _VTLSetup_CleanTemp
  !insertmacro _VTLSetup_PopAll
  ${VTLCheckEnvironment} $0
  StrCmp $0 1 ${_VTLSetup_M}_done
    ; A counted installation (the recorded folder holds DbConfigure and
    ; Web.config, as IsVTLInstalled tests) without a readable version: the
    ; DLL refuses without a box, so the reason is said here.
    SetRegView 32
    ClearErrors
    ReadRegStr $0 HKLM "${_VTLSETUP_RECORD}" VTL_Install_Path
    IfErrors ${_VTLSetup_M}_reason
    IfFileExists "$0\DbConfigure" 0 ${_VTLSetup_M}_reason
    IfFileExists "$0\Web.config" 0 ${_VTLSetup_M}_reason
    ClearErrors
    ReadRegStr $0 HKLM "${_VTLSETUP_RECORD}" VTL_Version
    IfErrors 0 ${_VTLSetup_M}_reason
      !insertmacro _VTLSetup_Line "VTLSetup: the recorded installation has no readable VTL_Version: the install is refused"
      MessageBox MB_OK|MB_ICONSTOP "An installation of $(^Name) was found whose version cannot be read (VTL_Version): the installation is refused." /SD IDOK
    ${_VTLSetup_M}_reason:
    SetErrorLevel 2
    IfSilent 0 ${_VTLSetup_M}_quit
      ; Which refusal, from the exact text of the box the DLL showed
      ; (VTLSetupReasons.nsh, made from the DLL's own table).
      !insertmacro _VTLSetup_Reason
      Goto ${_VTLSetup_M}_quit
    ${_VTLSetup_M}_busy:
    !insertmacro _VTLSetup_PopAll
    SetErrorLevel 4
    MessageBox MB_OK|MB_ICONSTOP "Another installation or uninstallation of Tavrosen Vantelio is running." /SD IDOK
    ${_VTLSetup_M}_quit:
    Quit
  ${_VTLSetup_M}_done:
  Pop $0
  ${_VTLSetup_M}_passed:
  !undef _VTLSetup_M
!macroend

; _VTLSetup_Refuse LINE REASON: the step's own refusal. LINE (ASCII, or ""
; where the export's own line says it) to DetailPrint and VTLSETUP_LOG;
; REASON, which may name the folder, for the box and the details; then to
; the undoing.
!macro _VTLSetup_Refuse _line _reason
  !if `${_line}` != ``
    !insertmacro _VTLSetup_Line `VTLSetup: ${_line}`
  !endif
  StrCpy $VTLSetupReason `${_reason}`
  Goto ${_VTLSetup_I}_failed
!macroend

; _VTLSetup_Checks: the refusals that come before anything is changed:
; ";;" in <dir> ($R1), a data folder ($R2, both full) that is <dir> or
; holds a program. $R0 and $R3..$R5 are used.
!macro _VTLSetup_Checks
  !define _VTLSetup_C _VTLSetup_${__COUNTER__}
  ; ";;" anywhere in the folder would split the configurator's parameters.
  StrCpy $R3 0
  ${_VTLSetup_C}_scan:
    StrCpy $R0 $R1 2 $R3
    StrCmp $R0 "" ${_VTLSetup_C}_scanned
    StrCmp $R0 ";;" 0 ${_VTLSetup_C}_char
      !insertmacro _VTLSetup_Refuse `the installation folder holds ";;", the database configurator's separator` `The installation folder $R1 holds ";;", which the database configurator reads as a separator: choose another folder.`
    ${_VTLSetup_C}_char:
    IntOp $R3 $R3 + 1
    Goto ${_VTLSetup_C}_scan
  ${_VTLSetup_C}_scanned:

  ; The data folder: never the installation folder, never a folder with a
  ; program in it, which the web server's account could then replace.
  StrCmp $R1 $R2 0 ${_VTLSetup_C}_other
    !insertmacro _VTLSetup_Refuse `the data folder is the installation folder` `The data folder $R2 is the installation folder: the web server's account would get full access to its programs.`
  ${_VTLSetup_C}_other:
  Push "|"                      ; no folder is named so: the walk's end
  Push $R2
  ${_VTLSetup_C}_walk:
    Pop $R0
    StrCmp $R0 "|" ${_VTLSetup_C}_walked
    FindFirst $R3 $R4 "$R0\*.*"
    ${_VTLSetup_C}_entry:
      StrCmp $R4 "" ${_VTLSetup_C}_entries
      StrCmp $R4 "." ${_VTLSetup_C}_next
      StrCmp $R4 ".." ${_VTLSetup_C}_next
      IfFileExists "$R0\$R4\*.*" 0 +3
        Push "$R0\$R4"
        Goto ${_VTLSetup_C}_next
      StrCpy $R5 $R4 "" -4
      StrCmp $R5 ".exe" ${_VTLSetup_C}_program
      StrCmp $R5 ".dll" ${_VTLSetup_C}_program
      StrCmp $R5 ".com" ${_VTLSetup_C}_program
      StrCmp $R5 ".bat" ${_VTLSetup_C}_program
      StrCmp $R5 ".cmd" ${_VTLSetup_C}_program
      StrCmp $R5 ".msi" ${_VTLSetup_C}_program
      StrCmp $R5 ".ps1" ${_VTLSetup_C}_program
      StrCmp $R5 ".scr" ${_VTLSetup_C}_program
      StrCmp $R5 ".vbs" ${_VTLSetup_C}_program
      ${_VTLSetup_C}_next:
      FindNext $R3 $R4
      Goto ${_VTLSetup_C}_entry
    ${_VTLSetup_C}_entries:
    FindClose $R3
    Goto ${_VTLSetup_C}_walk
  ${_VTLSetup_C}_program:
    FindClose $R3
    ; The rest of the walk off the stack.
    Pop $R3
    StrCmp $R3 "|" 0 -1
    !insertmacro _VTLSetup_Refuse `the data folder holds a program` `The data folder $R2 holds a program, $R0\$R4: the web server's account would get full access to it.`
  ${_VTLSetup_C}_walked:
  ClearErrors
  !undef _VTLSetup_C
!macroend

; _VTLSetup_Begin COPY: the journal of this run for <dir> ($R1) and the data
; folder ($R2), with a copy of <dir>'s files when COPY is "copy"; then the
; pointer. $R9 is the undo folder, set in $_VTLSetupJ once the pointer is
; written. A failure goes to the step's refusal, nothing changed.
!macro _VTLSetup_Begin _copy
  !define _VTLSetup_B _VTLSetup_${__COUNTER__}
  StrCpy $R9 "$R1.vtl-undo"
  StrCpy $R8 "$R9\journal.ini"
  SetOutPath "$TEMP"
  RMDir /r $R9                  ; a leftover without a pointer: garbage
  ; <dir>'s parent, and whether it was there before the undo folder.
  StrCpy $R3 0
  ${_VTLSetup_B}_up:
    IntOp $R3 $R3 - 1
    StrCpy $R0 $R1 1 $R3
    StrCmp $R0 "" ${_VTLSetup_B}_top
    StrCmp $R0 "\" 0 ${_VTLSetup_B}_up
  ${_VTLSetup_B}_top:
  StrCpy $R3 $R1 $R3
  StrCpy $R4 1
  IfFileExists "$R3\*.*" +2
    StrCpy $R4 0
  ClearErrors
  CreateDirectory $R9
  IfErrors 0 ${_VTLSetup_B}_made
    !insertmacro _VTLSetup_Refuse `the undo folder could not be made` `The undo folder $R9 could not be made.`
  ${_VTLSetup_B}_made:
  !ifdef NSIS_UNICODE
    ; A UTF-16 file, so that the INI calls keep any folder name whole (an
    ; INI file without the mark is read and written in the ANSI code page).
    FileOpen $R0 $R8 w
    FileWriteWord $R0 0xFEFF
    FileClose $R0
  !endif
  WriteINIStr $R8 journal Operation install
  !if "${_copy}" == copy
    WriteINIStr $R8 journal BegunBy VTLBeginInstall
  !else
    WriteINIStr $R8 journal BegunBy VTLInstallProduct
  !endif
  WriteINIStr $R8 journal Dir $R1
  WriteINIStr $R8 journal Data $R2
  WriteINIStr $R8 journal Parent $R3
  WriteINIStr $R8 journal ParentExisted $R4
  StrCpy $R0 0
  IfFileExists "$R1\*.*" 0 +2
    StrCpy $R0 1
  WriteINIStr $R8 journal DirExisted $R0
  StrCpy $R0 0
  IfFileExists "$R2\*.*" 0 +2
    StrCpy $R0 1
  WriteINIStr $R8 journal DataExisted $R0
  StrCpy $R0 0
  IfFileExists "$R1\DbConfigure" 0 +2
    StrCpy $R0 1
  WriteINIStr $R8 journal HadDbConfigure $R0
  SetRegView 32
  ClearErrors
  EnumRegValue $R0 HKLM "${_VTLSETUP_RECORD}" 0
  StrCpy $R0 1
  IfErrors 0 +2
    StrCpy $R0 0
  WriteINIStr $R8 journal HadKey $R0
  !insertmacro _VTLSetup_RecordValues _VTLSetup_KeepValue
  ClearErrors
  EnumRegValue $R0 HKLM "${VTLSETUP_UNINSTALL_KEY}" 0
  StrCpy $R0 1
  IfErrors 0 +2
    StrCpy $R0 0
  WriteINIStr $R8 journal HadEntry $R0
  !insertmacro _VTLSetup_EntryValues _VTLSetup_KeepValue

  ; The data folder's access list, as SDDL, and whether it is protected.
  IfFileExists "$R2\*.*" 0 ${_VTLSetup_B}_listed
    System::Call 'advapi32::GetNamedSecurityInfoW(w R2, i 1, i 4, p 0, p 0, p 0, p 0, *p .R5) i .R0'
    StrCmp $R0 0 0 ${_VTLSetup_B}_unlisted
    StrCpy $R6 0
    StrCpy $R7 0
    System::Call 'advapi32::ConvertSecurityDescriptorToStringSecurityDescriptorW(p R5, i 1, i 4, *p .R6, *i .R7) i .R0'
    StrCpy $R3 ""
    StrCmp $R0 0 ${_VTLSetup_B}_converted
    IntCmp $R7 ${NSIS_MAX_STRLEN} +2 0 +2
      System::Call 'kernel32::lstrcpynW(w .R3, p R6, i ${NSIS_MAX_STRLEN})'
    System::Call 'advapi32::GetSecurityDescriptorControl(p R5, *i .R4, *i .R0) i .R0'
    IntOp $R4 $R4 & 0x1000      ; SE_DACL_PROTECTED
    System::Call 'kernel32::LocalFree(p R6)'
    ${_VTLSetup_B}_converted:
    System::Call 'kernel32::LocalFree(p R5)'
    StrCmp $R3 "" ${_VTLSetup_B}_unlisted
    WriteINIStr $R8 journal Sddl $R3
    StrCpy $R0 0
    IntCmp $R4 0 +2
      StrCpy $R0 1
    WriteINIStr $R8 journal Protected $R0
    Goto ${_VTLSetup_B}_listed
    ${_VTLSetup_B}_unlisted:
    RMDir /r $R9
    !insertmacro _VTLSetup_Refuse `the data folder's access list could not be read` `The access list of the data folder $R2 could not be read.`
  ${_VTLSetup_B}_listed:

  StrCpy $R0 0
  !if "${_copy}" == copy
    IfFileExists "$R1\*.*" 0 ${_VTLSetup_B}_copied
      CreateDirectory "$R9\files"
      !insertmacro _VTLSetup_Walk copy
      StrCmp $R0 "" ${_VTLSetup_B}_whole
        RMDir /r $R9
        !insertmacro _VTLSetup_Refuse `the installation could not be copied for its undo` `The files of $R1 could not be copied to $R9.`
      ${_VTLSetup_B}_whole:
      StrCpy $R0 1
    ${_VTLSetup_B}_copied:
  !endif
  WriteINIStr $R8 journal Files $R0
  WriteINIStr $R8 journal Step begun
  FlushINI $R8
  ReadINIStr $R0 $R8 journal Step
  StrCmp $R0 begun 0 ${_VTLSetup_B}_unwritten
  ClearErrors
  WriteRegStr HKLM "${_VTLSETUP_POINTER}" Journal $R9
  IfErrors 0 ${_VTLSetup_B}_pointed
    DeleteRegValue HKLM "${_VTLSETUP_POINTER}" Journal
    DeleteRegKey /ifempty HKLM "${_VTLSETUP_POINTER}"
    ${_VTLSetup_B}_unwritten:
    RMDir /r $R9
    !insertmacro _VTLSetup_Refuse `the journal could not be written` `The journal in $R9 could not be written.`
  ${_VTLSetup_B}_pointed:
  StrCpy $_VTLSetupJ $R9
  !undef _VTLSetup_B
!macroend

; _VTLSetup_Mark STEP: the step reached, in the journal.
!macro _VTLSetup_Mark _step
  WriteINIStr "$_VTLSetupJ\journal.ini" journal Step ${_step}
  FlushINI "$_VTLSetupJ\journal.ini"
!macroend

; ${VTLBeginInstall} "<dir>" "<data folder>", first in the install section,
; before your files: checks <dir> and the data folder as the install step
; does, writes the journal with a copy of every file in <dir> (the data
; folder's contents are neither copied nor touched: install nothing into
; it), then creates the data folder. On a refusal or failure exit code 4.
; Registers and the stack are kept.
!define VTLBeginInstall "!insertmacro VTLBeginInstall"
!macro VTLBeginInstall _dir _data
  !insertmacro _VTLSetup_Vars
  !define _VTLSetup_I _VTLSetup_${__COUNTER__}
  !insertmacro _VTLSetup_PushAll
  !insertmacro _VTLSetup_Hold ${_VTLSetup_I}_busy
  !insertmacro _VTLSetup_Recover
  StrCpy $R1 `${_dir}`
  StrCpy $R2 `${_data}`
  !insertmacro _VTLSetup_Full $R1
  !insertmacro _VTLSetup_Full $R2
  !insertmacro _VTLSetup_Checks
  !insertmacro _VTLSetup_Begin copy
  !insertmacro _VTLSetup_Moment begun
  CreateDirectory $R2
  SetOutPath `${_dir}`
  Goto ${_VTLSetup_I}_done
  ${_VTLSetup_I}_busy:
    StrCpy $VTLSetupReason "Another installation or uninstallation of $(^Name) is running."
  ${_VTLSetup_I}_failed:
  !insertmacro _VTLSetup_PopAll
  SetErrorLevel 4
  MessageBox MB_OK|MB_ICONSTOP "$VTLSetupReason" /SD IDOK
  Quit
  ${_VTLSetup_I}_done:
  !insertmacro _VTLSetup_PopAll
  !undef _VTLSetup_I
!macroend

; ${VTLInstallProduct} "<dir>" "<data folder>" "<account>" "<version>", in
; the install section after your files: <dir> holds the site and
; VTLDBConfig.exe, <data folder> exists and is the one folder the web
; server's <account> may change. In order it
;   refuses a <dir> holding ";;" (the configurator's separator), and a data
;   folder that is <dir> itself or holds a program (.exe .dll .com .bat
;   .cmd .msi .ps1 .scr .vbs, in it or below), before anything else;
;   writes the uninstaller <dir>\Uninstall.exe, the Programs and Features
;   entry (VTLSETUP_UNINSTALL_KEY: $(^Name), <version>, VTLSETUP_PUBLISHER,
;   the uninstall commands) and VTL_Version=<version>, so what makes the
;   installation count never exists without what removes it; records <dir>
;   (SetProductInfo); grants <account> full access to the data folder
;   (SetDirAccess); runs "<dir>\VTLDBConfig.exe install;;<window>;;<dir>"
;   with CheckResult before and after; then ends the transaction. All in the
;   32-bit view (it leaves SetRegView 32 set).
; On any failure it undoes the whole run from the journal (the files too,
; with ${VTLBeginInstall}), sets exit code 4, says why (the log; a box when
; interactive) and quits: no .onInstFailed of yours runs. Without
; ${VTLBeginInstall} (an installer of the earlier kit) it begins the journal
; itself, without a copy of the files, and on a failure over no earlier
; installation aborts instead, so that your .onInstFailed removes your files.
; Registers and the stack are kept.
!define VTLInstallProduct "!insertmacro VTLInstallProduct"
!macro VTLInstallProduct _dir _data _account _version
  !insertmacro _VTLSetup_Vars
  !define _VTLSetup_I _VTLSetup_${__COUNTER__}
  !insertmacro _VTLSetup_PushAll
  StrCpy $R1 `${_dir}`
  StrCpy $R2 `${_data}`
  !insertmacro _VTLSetup_Full $R1
  !insertmacro _VTLSetup_Full $R2
  !insertmacro _VTLSetup_Moment files
  StrCmp $_VTLSetupJ "" 0 ${_VTLSetup_I}_begun
    ; No ${VTLBeginInstall}: the journal starts here, nothing is changed yet.
    !insertmacro _VTLSetup_Hold ${_VTLSetup_I}_busy
    !insertmacro _VTLSetup_Recover
    !insertmacro _VTLSetup_Checks
    !insertmacro _VTLSetup_Begin ""
    Goto ${_VTLSetup_I}_checked
  ${_VTLSetup_I}_begun:
  ReadINIStr $R0 "$_VTLSetupJ\journal.ini" journal Dir
  StrCmp $R0 $R1 ${_VTLSetup_I}_same_dir
    !insertmacro _VTLSetup_Refuse `the installation folder is not the one VTLBeginInstall was given` `The installation folder $R1 is not the one VTLBeginInstall was given, $R0.`
  ${_VTLSetup_I}_same_dir:
  ReadINIStr $R0 "$_VTLSetupJ\journal.ini" journal Data
  StrCmp $R0 $R2 ${_VTLSetup_I}_same_data
    !insertmacro _VTLSetup_Refuse `the data folder is not the one VTLBeginInstall was given` `The data folder $R2 is not the one VTLBeginInstall was given, $R0.`
  ${_VTLSetup_I}_same_data:
  ; Your files may have put a program into the data folder.
  !insertmacro _VTLSetup_Checks
  ${_VTLSetup_I}_checked:

  ; What lets the installation be removed, before what makes it count.
  !insertmacro _VTLSetup_Mark uninstaller
  SetRegView 32
  ClearErrors
  WriteUninstaller "$R1\${VTLSETUP_UNINSTALLER}"
  WriteRegStr HKLM "${VTLSETUP_UNINSTALL_KEY}" DisplayName "$(^Name)"
  WriteRegStr HKLM "${VTLSETUP_UNINSTALL_KEY}" DisplayVersion `${_version}`
  WriteRegStr HKLM "${VTLSETUP_UNINSTALL_KEY}" Publisher "${VTLSETUP_PUBLISHER}"
  WriteRegStr HKLM "${VTLSETUP_UNINSTALL_KEY}" UninstallString '"$R1\${VTLSETUP_UNINSTALLER}"'
  WriteRegStr HKLM "${VTLSETUP_UNINSTALL_KEY}" QuietUninstallString '"$R1\${VTLSETUP_UNINSTALLER}" /S'
  WriteRegStr HKLM "${VTLSETUP_UNINSTALL_KEY}" InstallLocation $R1
  WriteRegDWORD HKLM "${VTLSETUP_UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD HKLM "${VTLSETUP_UNINSTALL_KEY}" NoRepair 1
  ; The DLL reads the version for its upgrade check but never writes it.
  WriteRegStr HKLM "${_VTLSETUP_RECORD}" "VTL_Version" `${_version}`
  IfErrors 0 ${_VTLSetup_I}_removable
    !insertmacro _VTLSetup_Refuse `the uninstaller, its Programs and Features entry or VTL_Version could not be written` `The uninstaller, its Programs and Features entry or VTL_Version could not be written.`
  ${_VTLSetup_I}_removable:
  !insertmacro _VTLSetup_FailPoint uninstaller
  !insertmacro _VTLSetup_Moment uninstaller

  !insertmacro _VTLSetup_Mark record
  ${VTLSetProductInfo} $R1 $R0
  StrCmp $R0 1 ${_VTLSetup_I}_recorded
    !insertmacro _VTLSetup_Refuse `` `The installation folder $R1 could not be recorded.`
  ${_VTLSetup_I}_recorded:
  !insertmacro _VTLSetup_FailPoint record
  !insertmacro _VTLSetup_Moment record

  !insertmacro _VTLSetup_Mark grant
  ${VTLSetDirAccess} $R2 `${_account}` $R0
  StrCmp $R0 0 ${_VTLSetup_I}_granted
    !insertmacro _VTLSetup_Refuse `` `${_account} could not be given access to $R2 (error $R0).`
  ${_VTLSetup_I}_granted:
  !insertmacro _VTLSetup_FailPoint grant
  !insertmacro _VTLSetup_Moment grant

  ; The configurator reports through the record; CheckResult consumes it.
  ; A report left by an earlier run must not count as this one's: that
  ; first CheckResult's 0 is no failure and is not logged.
  !insertmacro _VTLSetup_Mark configurator
  !define _VTLSetup_Unreported
  ${VTLCheckResult} $R0
  !undef _VTLSetup_Unreported
  ExecWait '"$R1\VTLDBConfig.exe" install;;$HWNDPARENT;;$R1'
  ${VTLCheckResult} $R0
  StrCmp $R0 1 ${_VTLSetup_I}_configured
    !insertmacro _VTLSetup_Refuse `` `The database configurator $R1\VTLDBConfig.exe did not report success.`
  ${_VTLSetup_I}_configured:
  !insertmacro _VTLSetup_FailPoint configurator
  !insertmacro _VTLSetup_Moment configurator

  ; Done: the pointer first, so no later run undoes this one.
  DeleteRegValue HKLM "${_VTLSETUP_POINTER}" Journal
  DeleteRegKey /ifempty HKLM "${_VTLSETUP_POINTER}"
  !insertmacro _VTLSetup_Moment committed
  SetOutPath "$TEMP"
  RMDir /r $_VTLSetupJ
  StrCpy $_VTLSetupJ ""
  SetOutPath `${_dir}`
  Goto ${_VTLSetup_I}_done

  ${_VTLSetup_I}_busy:
    StrCpy $VTLSetupReason "Another installation or uninstallation of $(^Name) is running."
    Goto ${_VTLSetup_I}_abort
  ${_VTLSetup_I}_failed:
  StrCmp $_VTLSetupJ "" ${_VTLSetup_I}_abort
    StrCpy $R9 $_VTLSetupJ
    ; An earlier kit's installer over no installation: its .onInstFailed
    ; removes its files, as it always did. Every other run quits, so that
    ; no .onInstFailed removes what the undo put back.
    ReadINIStr $R0 "$R9\journal.ini" journal BegunBy
    ReadINIStr $R3 "$R9\journal.ini" journal HadDbConfigure
    StrCmp $R0 VTLBeginInstall +2
      StrCmp $R3 1 0 +3
      Push quit
      Goto +2
      Push abort
    !insertmacro _VTLSetup_Undo
    StrCpy $_VTLSetupJ ""
    !insertmacro _VTLSetup_Line "VTLSetup: the install was undone"
    Pop $R0
    StrCmp $R0 abort ${_VTLSetup_I}_abort
    !insertmacro _VTLSetup_PopAll
    SetErrorLevel 4
    DetailPrint "$VTLSetupReason"
    MessageBox MB_OK|MB_ICONSTOP "$VTLSetupReason$\r$\n$\r$\nNothing was changed." /SD IDOK
    Quit
  ${_VTLSetup_I}_abort:
  SetErrorLevel 4
  ; Out of the folder, so that .onInstFailed can remove it.
  SetOutPath "$TEMP"
  !insertmacro _VTLSetup_PopAll
  Abort "$VTLSetupReason"
  ${_VTLSetup_I}_done:
  !insertmacro _VTLSetup_PopAll
  !undef _VTLSetup_I
!macroend

; ${VTLUninstallProduct}, first in the uninstall section: finishes the undo
; of a run that was cut off, then VTLUnInstall has the configurator remove
; the database (the record and DbConfigure go with it), then the steps
; remove the Programs and Features entry, the stand-in configurator's
; VTLDBConfig.received and killed runs' leftovers; your lines remove the
; files. With no record and no DbConfigure left (an uninstall cut off after
; the database was removed) it says so and goes on. On failure exit code 1
; and Abort: everything stays, so the uninstall can be run again.
!define VTLUninstallProduct "!insertmacro VTLUninstallProduct"
!macro VTLUninstallProduct
  !insertmacro _VTLSetup_Vars
  !define _VTLSetup_I _VTLSetup_${__COUNTER__}
  !insertmacro _VTLSetup_PushAll
  !insertmacro _VTLSetup_Hold ${_VTLSetup_I}_busy
  !insertmacro _VTLSetup_Recover
  SetRegView 32
  ClearErrors
  ReadRegStr $R0 HKLM "${_VTLSETUP_RECORD}" VTL_Install_Path
  IfErrors 0 ${_VTLSetup_I}_recorded
  IfFileExists "$INSTDIR\DbConfigure" 0 ${_VTLSetup_I}_gone
    ${VTLUnInstall} $R0
    !insertmacro _VTLSetup_Line "VTLSetup: no record of the installation, but its DbConfigure is there: the database may be in use, the uninstall stops"
    Goto ${_VTLSetup_I}_failed
  ${_VTLSetup_I}_gone:
    !insertmacro _VTLSetup_Line "VTLSetup: no record and no DbConfigure: the database is already removed, the uninstall goes on"
    DeleteRegKey HKLM "${_VTLSETUP_RECORD}"
    DeleteRegKey /ifempty HKLM "Software\Tavrosen"
    Goto ${_VTLSetup_I}_removed
  ${_VTLSetup_I}_recorded:
  ${VTLUnInstall} $R0
  StrCmp $R0 1 ${_VTLSetup_I}_removed
    Goto ${_VTLSetup_I}_failed
  ${_VTLSetup_I}_removed:
  !ifdef _VTLSETUP_FAIL_AFTER
    !if "${_VTLSETUP_FAIL_AFTER}" == "database"
      !insertmacro _VTLSetup_Line "VTLSetup: a failure injected after database"
      Goto ${_VTLSetup_I}_failed
    !endif
  !endif
  !insertmacro _VTLSetup_Moment database
  DeleteRegKey HKLM "${VTLSETUP_UNINSTALL_KEY}"
  Delete "$INSTDIR\VTLDBConfig.received"
  !insertmacro _VTLSetup_Moment unregistered
  StrCpy $R1 $INSTDIR
  !insertmacro _VTLSetup_Full $R1
  SetOutPath "$TEMP"
  RMDir /r "$R1.vtl-undo"
  !insertmacro _VTLSetup_CleanTemp
  !insertmacro _VTLSetup_PopAll
  Goto ${_VTLSetup_I}_done
  ${_VTLSetup_I}_busy:
  ${_VTLSetup_I}_failed:
  !insertmacro _VTLSetup_PopAll
  SetErrorLevel 1
  Abort "The database could not be removed: $(^Name) stays installed."
  ${_VTLSetup_I}_done:
  !undef _VTLSetup_I
!macroend

!endif ; ___VTLSETUP__NSH___
