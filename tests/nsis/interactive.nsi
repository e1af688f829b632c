; VTLSetup.nsh in an interactive installer (no /S): the DLL's boxes show and
; wait for a person, owned as they always were, and the companion of silent
; runs is never put in $PLUGINSDIR nor loaded. The installer shows only its
; progress page and closes by itself; include.sh runs it under boxwatcher,
; which reads each box with its owner and answers it as a person would.
; Results go to WORK\interactive.txt, one line a call and a line for each
; fault.
; Defines: UNICODE (true|false); DLL, COMPANION (VTLSilent.dll), INCLUDE,
; OUT (paths for makensis); WORK (the folder of OUT, as the installer sees
; it). It installs nothing.
Unicode ${UNICODE}
!define VTLSETUP_SOURCE "${DLL}"
!define VTLSILENT_SOURCE "${COMPANION}"
; Written only when a silent run answers a box: it must stay absent.
!define VTLSETUP_LOG "${WORK}\interactive.log"
!include "${INCLUDE}"

Name "VTLSetup interactive test"
OutFile "${OUT}"
RequestExecutionLevel admin
AutoCloseWindow true
Page instfiles

Var Log
Var Result

!macro Line _text
  FileWrite $Log "${_text}$\r$\n"
!macroend

; Before and after a call: the companion neither loaded nor extracted.
!macro NoCompanion _when
  System::Call 'kernel32::GetModuleHandle(t "VTLSilent.dll") p .s'
  Pop $Result
  StrCmp $Result 0 +2
    !insertmacro Line "${_when}: VTLSilent.dll loaded"
  IfFileExists "$PLUGINSDIR\VTLSilent.dll" 0 +2
    !insertmacro Line "${_when}: VTLSilent.dll in $$PLUGINSDIR"
!macroend

Section
  SetRegView 32                 ; the view the DLL reads
  FileOpen $Log "${WORK}\interactive.txt" w
  InitPluginsDir

  ; No record (include.sh removes it): the box is owned by the installer's
  ; window, $HWNDPARENT.
  !insertmacro NoCompanion "before VTLUnInstall"
  ${VTLUnInstall} $0
  !insertmacro Line "VTLUnInstall=$0"
  !insertmacro Line "shown=$VTLShown"
  !insertmacro NoCompanion "after VTLUnInstall"

  ; An account that does not exist: the box has no owner. Wine answers
  ; 87 where Windows answers 1332.
  !insertmacro NoCompanion "before SetDirAccess"
  ${VTLSetDirAccess} "$PLUGINSDIR" "No such 14" $0
  !insertmacro Line "SetDirAccess, unknown account=$0"
  !insertmacro Line "shown=$VTLShown"
  !insertmacro NoCompanion "after SetDirAccess"

  System::Call 'kernel32::GetModuleHandle(t "VTLSetup.dll") p .s'
  Pop $Result
  StrCmp $Result 0 +2
    !insertmacro Line "VTLSetup.dll still loaded"
  FileClose $Log
SectionEnd
