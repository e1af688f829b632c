; ---------------------
;     VTLSetup.nsh
; ---------------------
;
; Calls VTLSetup.dll from a 32-bit NSIS 3 installer or uninstaller, Unicode
; or ANSI, in sections and functions alike. No set-up line is needed: the
; DLL is embedded at compile time and put in $PLUGINSDIR on first use.
;
;   !define VTLSETUP_SOURCE "VTLSetup.dll" ; optional: the DLL to embed;
;                                          ; default: bin\VTLSetup.dll in the
;                                          ; folder above this file's, as in
;                                          ; the release
;   !include "VTLSetup.nsh"
;
;   ${VTLCheckEnvironment} $0          ; 1: go on; 0: refused, after a box
;   ${VTLIsInstalled} $0               ; 1: the recorded folder holds
;                                      ;    Web.config and DbConfigure
;   ${VTLSetProductInfo} "$INSTDIR" $0 ; 1: folder recorded
;   ${VTLSaveResult} "1" $0            ; always 0
;   ${VTLCheckResult} $0               ; 1: the pending result was "1";
;                                      ;    consumed either way
;   ${VTLClearProductInfo} $0          ; always 1: the record is gone
;   ${VTLUnInstall} $0                 ; 1: the recorded folder's
;                                      ;    VTLDBConfig.exe removed the
;                                      ;    database; record cleared
;   ${VTLSetDirAccess} "$INSTDIR" "IIS_IUSRS" $0
;                                      ; 0: full access granted, inherited;
;                                      ;    else the error code, after a box
;
; The result goes to the variable named last (any register or Var). Nothing
; else changes: no other register, no stack entry, not the error flag. A
; result of "error" means the DLL could not be loaded.
;
; CheckEnvironment's and VTLUnInstall's boxes are owned by $HWNDPARENT (no
; window yet in .onInit, none in a silent install). Every box of the DLL
; waits for a click, even in a silent install: /S does not close it.
;
; Why the DLL never holds $INSTDIR: it is extracted to $PLUGINSDIR (under
; $TEMP, removed when the installer or uninstaller ends) and called there by
; full path, never from $INSTDIR, and every call unloads it again (System's
; ?u option). So an uninstaller can delete $INSTDIR whole, and $PLUGINSDIR
; is deleted cleanly at the end: Windows refuses to delete a loaded DLL.
;
; The texts of SetProductInfo and SaveResult reach the DLL as ANSI text
; (System's "m" type), also from a Unicode installer; SetDirAccess gets
; UTF-16 ("w") and is called cdecl ("?c"), the only export that is.

!ifndef ___VTLSETUP__NSH___
!define ___VTLSETUP__NSH___

!ifndef VTLSETUP_SOURCE
  !define VTLSETUP_SOURCE "${__FILEDIR__}\..\bin\VTLSetup.dll"
!endif

; Arguments are on the stack, pushed by the caller's macro together with the
; caller's $0 beneath them. Keeps the error flag in $0 and puts the DLL in
; place.
!macro _VTLSetup_Enter
  !if ${NSIS_PTR_SIZE} > 4
    !error "VTLSetup.dll is a 32-bit DLL: build a 32-bit installer (Target x86-unicode or x86-ansi)"
  !endif
  !define _VTLSetup_L _VTLSetup_${__COUNTER__}
  StrCpy $0 ""
  IfErrors 0 +2
    StrCpy $0 "e"
  InitPluginsDir
  IfFileExists "$PLUGINSDIR\VTLSetup.dll" ${_VTLSetup_L}_ready
    File "/oname=$PLUGINSDIR\VTLSetup.dll" "${VTLSETUP_SOURCE}"
  ${_VTLSetup_L}_ready:
  !undef _VTLSetup_L
!macroend

; The result is on the stack above the caller's $0: restores the error flag
; and $0, then hands the result over.
!macro _VTLSetup_Leave _out
  ClearErrors
  StrCmp $0 "" +2
    SetErrors
  Exch
  Pop $0
  Pop ${_out}
!macroend

; Five-argument exports that read only the window handle, or nothing.
!macro _VTLSetup_Call5 _export _first _out
  Push $0
  !insertmacro _VTLSetup_Enter
  System::Call '$PLUGINSDIR\VTLSetup.dll::${_export}(p ${_first}, i 0, i 0, i 0, i 0) i .s ?u'
  !insertmacro _VTLSetup_Leave ${_out}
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
  !insertmacro _VTLSetup_Enter
  System::Call '$PLUGINSDIR\VTLSetup.dll::IsVTLInstalled(i 0) i .s ?u'
  !insertmacro _VTLSetup_Leave ${_out}
!macroend

; Texts are pushed before $0 changes, so "$0" as an argument means the
; caller's $0.
!define VTLSetProductInfo "!insertmacro VTLSetProductInfo "
!macro VTLSetProductInfo _dir _out
  Push $0
  Push `${_dir}`
  !insertmacro _VTLSetup_Enter
  System::Call '$PLUGINSDIR\VTLSetup.dll::SetProductInfo(i 0, i 0, i 0, m s, i 0) i .s ?u'
  !insertmacro _VTLSetup_Leave ${_out}
!macroend

!define VTLSaveResult "!insertmacro VTLSaveResult "
!macro VTLSaveResult _text _out
  Push $0
  Push `${_text}`
  !insertmacro _VTLSetup_Enter
  System::Call '$PLUGINSDIR\VTLSetup.dll::SaveResult(m s) i .s ?u'
  !insertmacro _VTLSetup_Leave ${_out}
!macroend

!define VTLSetDirAccess "!insertmacro VTLSetDirAccess "
!macro VTLSetDirAccess _dir _account _out
  Push $0
  Push `${_account}`
  Push `${_dir}`
  !insertmacro _VTLSetup_Enter
  System::Call '$PLUGINSDIR\VTLSetup.dll::SetDirAccess(w s, w s) i .s ?cu'
  !insertmacro _VTLSetup_Leave ${_out}
!macroend

!endif ; ___VTLSETUP__NSH___
