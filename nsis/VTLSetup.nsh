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
; unloaded after the call) answers every box of the call at once with OK, as
; a person would, and the macro logs it, one line a box:
;   VTLSetup: CheckEnvironment showed "Tavrosen Vantelio": "IIS 5 or later ..."
; (a line break of the text written as \n) with DetailPrint, and appended to
; the file named by VTLSETUP_LOG (UTF-8) when it is defined:
;   !define VTLSETUP_LOG "$TEMP\MySetup.log"   ; before the include
; $VTLShown holds the lines of the last call, separated by $\n ("" when it
; showed none, and always in an interactive run), for an exit code that
; tells one refusal from another. The result is the one a click gives.
; Interactive runs never load the companion: the boxes show and wait.
;
;   !define VTLSILENT_SOURCE "VTLSilent.dll"   ; optional: the companion;
;                                               ; default beside the DLL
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

!ifndef VTLSETUP_SOURCE
  !define VTLSETUP_SOURCE "${__FILEDIR__}\..\bin\VTLSetup.dll"
!endif

!ifndef VTLSILENT_SOURCE
  !define VTLSILENT_SOURCE "${__FILEDIR__}\..\bin\VTLSilent.dll"
!endif
!ifndef VTLSETUP_LOG
  !define VTLSETUP_LOG ""
!endif

; The DLL's data goes first, so a solid installer reaches it without
; unpacking the application; the File lines below share these bytes.
ReserveFile "${VTLSETUP_SOURCE}"
ReserveFile "${VTLSILENT_SOURCE}"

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
    System::Call '"$PLUGINSDIR\VTLSilent.dll"::VTLSilentBegin(w "${_export}") i'
  ${_VTLSetup_L}_call:
  System::Call '"$PLUGINSDIR\VTLSetup.dll"::${_export}(${_params}) i .s ?${_cdecl}u'
  IfSilent 0 ${_VTLSetup_L}_answered
    ; The boxes' lines: kept in $VTLShown, the file written by the
    ; companion, each line given to DetailPrint.
    Push $1
    Push $2
    Push $3
    Push "${VTLSETUP_LOG}"
    System::Call '"$PLUGINSDIR\VTLSilent.dll"::VTLSilentEnd(w s, w .r1, i ${NSIS_MAX_STRLEN}) i .r2 ?u'
    StrCmp $2 -1 0 +2
      DetailPrint "VTLSetup: ${_export}: the log file ${VTLSETUP_LOG} could not be written"
    StrCpy $VTLShown $1
    ${_VTLSetup_L}_line:
      StrCmp $1 "" ${_VTLSetup_L}_lines_done
      StrCpy $2 0
      ${_VTLSetup_L}_scan:
        StrCpy $3 $1 1 $2
        StrCmp $3 "" +4
        StrCmp $3 "$\n" +3
        IntOp $2 $2 + 1
        Goto ${_VTLSetup_L}_scan
      StrCpy $3 $1 $2
      DetailPrint $3
      IntOp $2 $2 + 1
      StrCpy $1 $1 "" $2
      Goto ${_VTLSetup_L}_line
    ${_VTLSetup_L}_lines_done:
    Pop $3
    Pop $2
    Pop $1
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

!endif ; ___VTLSETUP__NSH___
