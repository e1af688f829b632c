; VTLSetup.nsh in a real installer and its real uninstaller: every macro once
; on its main path, in sections and in functions. Each call must leave every
; register but its result, the stack and the error flag as they were; a call
; that does not writes a line saying so into results.txt, which include.sh
; compares with what an author expects.
; Defines: UNICODE (true|false); DLL, COMPANION (VTLSilent.dll), INCLUDE,
; CONFIGURATOR, OUT (paths for makensis); WORK (the same folder as OUT's, as the installer sees it: it
; installs below it and writes WORK\results.txt).
Unicode ${UNICODE}
!define VTLSETUP_SOURCE "${DLL}"
!define VTLSILENT_SOURCE "${COMPANION}"
!define VTLSETUP_LOG "${WORK}\silent.log"
!include "${INCLUDE}"
!include LogicLib.nsh

Name "VTLSetup include test"
OutFile "${OUT}"
; An é: texts reach the DLL and the registry in the ANSI code page.
InstallDir "${WORK}\inst Caf${U+00E9}"
RequestExecutionLevel admin
SilentInstall silent
SilentUnInstall silent

Var Log
Var Result
Var Out
Var Before
Var OutBefore
Var Errors
Var Top

!define REGISTERS "$0|$1|$2|$3|$4|$5|$6|$7|$8|$9|$R0|$R1|$R2|$R3|$R4|$R5|$R6|$R7|$R8|$R9"

!macro Line _text
  FileWrite $Log "${_text}$\r$\n"
!macroend

; Every register holds its own name, so a swap shows too.
!macro Fill
  StrCpy $0 "$$0"
  StrCpy $1 "$$1"
  StrCpy $2 "$$2"
  StrCpy $3 "$$3"
  StrCpy $4 "$$4"
  StrCpy $5 "$$5"
  StrCpy $6 "$$6"
  StrCpy $7 "$$7"
  StrCpy $8 "$$8"
  StrCpy $9 "$$9"
  StrCpy $R0 "$$R0"
  StrCpy $R1 "$$R1"
  StrCpy $R2 "$$R2"
  StrCpy $R3 "$$R3"
  StrCpy $R4 "$$R4"
  StrCpy $R5 "$$R5"
  StrCpy $R6 "$$R6"
  StrCpy $R7 "$$R7"
  StrCpy $R8 "$$R8"
  StrCpy $R9 "$$R9"
!macroend

; Runs one macro with the error flag set or clear and a marker on the stack,
; writes "<label>=<result>" and a line for anything else it changed.
!macro Checked _label _errors _out _call
  StrCpy $OutBefore ${_out}
  StrCpy $Before "${REGISTERS}"
  Push "marker"
  !if ${_errors} == set
    SetErrors
  !else
    ClearErrors
  !endif
  ${_call}
  StrCpy $Errors clear
  IfErrors 0 +2
    StrCpy $Errors set
  StrCpy $Result ${_out}
  StrCpy ${_out} $OutBefore
  Pop $Top
  !insertmacro Line "${_label}=$Result"
  StrCmpS $Errors ${_errors} +2
    !insertmacro Line "${_label}: the error flag changed"
  StrCmpS "${REGISTERS}" $Before +2
    !insertmacro Line "${_label}: a register changed"
  StrCmpS $Top "marker" +2
    !insertmacro Line "${_label}: the stack changed"
!macroend

; The DLL and its companion are never left loaded, and never put into the
; installation folder.
!macro Footprint
  System::Call 'kernel32::GetModuleHandle(t "VTLSetup.dll") p .s'
  Pop $Result
  StrCmp $Result 0 +2
    !insertmacro Line "VTLSetup.dll still loaded"
  System::Call 'kernel32::GetModuleHandle(t "VTLSilent.dll") p .s'
  Pop $Result
  StrCmp $Result 0 +2
    !insertmacro Line "VTLSilent.dll still loaded"
  IfFileExists "$INSTDIR\VTLSilent.dll" 0 +2
    !insertmacro Line "VTLSilent.dll in the installation folder"
  IfFileExists "$INSTDIR\VTLSetup.dll" 0 +2
    !insertmacro Line "VTLSetup.dll in the installation folder"
  ClearErrors
  Pop $Result
  IfErrors +2
    !insertmacro Line "entries left on the stack"
!macroend

Function .onInit
  SetRegView 32                 ; the view the DLL reads
  FileOpen $Log "${WORK}\results.txt" w
  ; A machine with every prerequisite.
  WriteRegDWORD HKLM "SYSTEM\CurrentControlSet\Services\W3SVC\Parameters" "MajorVersion" 6
  WriteRegStr HKLM "Software\Microsoft\.NETFramework\policy\v2.0" "50727" "50727-50727"
  WriteRegStr HKLM "Software\Microsoft\DataAccess" "FullInstallVer" "2.81.1117.0"
  !insertmacro Fill
  !insertmacro Checked CheckEnvironment set $0 "${VTLCheckEnvironment} $0"
FunctionEnd

Section
  !insertmacro Checked ClearProductInfo clear $R9 "${VTLClearProductInfo} $R9"

  SetOutPath "$INSTDIR"
  File "/oname=VTLDBConfig.exe" "${CONFIGURATOR}"
  FileOpen $Result "$INSTDIR\Web.config" w
  FileClose $Result

  ; The text and the result in $0, the register the macros borrow.
  StrCpy $0 "$INSTDIR\"
  !insertmacro Checked SetProductInfo set $0 '${VTLSetProductInfo} "$0" $0'
  ReadRegStr $Result HKLM "Software\Tavrosen\Vantelio" "VTL_Install_Path"
  ${If} $Result S== "$INSTDIR\"
    !insertmacro Line "VTL_Install_Path=as given"
  ${Else}
    !insertmacro Line "VTL_Install_Path=$Result"
  ${EndIf}

  ; Texts the ANSI code page cannot hold (under 1252 U+0416 has no byte and
  ; U+FF36 would arrive as "V") never reach the DLL: 0, and the record stays.
  ; An ANSI installer's texts are ANSI already.
  !ifdef NSIS_UNICODE
    !insertmacro Checked "SetProductInfo, not ANSI" clear $0 \
      '${VTLSetProductInfo} "C:\Sites\Vantelio ${U+0416}${U+FF36}" $0'
    ReadRegStr $Result HKLM "Software\Tavrosen\Vantelio" "VTL_Install_Path"
    ${If} $Result S== "$INSTDIR\"
      !insertmacro Line "VTL_Install_Path=as given"
    ${Else}
      !insertmacro Line "VTL_Install_Path=$Result"
    ${EndIf}
    !insertmacro Checked "SaveResult, not ANSI" set $Out '${VTLSaveResult} "${U+0416}${U+FF36}" $Out'
    ClearErrors
    ReadRegStr $Result HKLM "Software\Tavrosen\Vantelio" "VTL_Install_Result"
    IfErrors 0 +2
      !insertmacro Line "VTL_Install_Result=none"
  !endif

  !insertmacro Checked SaveResult clear $Out "${VTLSaveResult} 1 $Out"
  !insertmacro Checked CheckResult set $5 "${VTLCheckResult} $5"
  ClearErrors
  ReadRegStr $Result HKLM "Software\Tavrosen\Vantelio" "VTL_Install_Result"
  IfErrors 0 +2
    !insertmacro Line "VTL_Install_Result=consumed"

  FileOpen $Result "$INSTDIR\DbConfigure" w
  FileClose $Result
  !insertmacro Checked IsVTLInstalled clear $R0 "${VTLIsInstalled} $R0"

  ; UTF-16 texts, cdecl: with swapped or 8-bit texts the folder is not found.
  !insertmacro Checked SetDirAccess set $9 '${VTLSetDirAccess} "$INSTDIR" Users $9'
  StrCmp $VTLShown "" +2
    !insertmacro Line "SetDirAccess: shown=$VTLShown"

  ; Silent: the DLL's box is answered by the companion and logged; the
  ; result is the one a click gives (Wine answers 87 for an unknown name).
  !insertmacro Checked "SetDirAccess, unknown account" clear $R5 '${VTLSetDirAccess} "$INSTDIR" "No such 14" $R5'
  !insertmacro Line "shown=$VTLShown"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  DeleteRegKey HKLM "SYSTEM\CurrentControlSet\Services\W3SVC"
  DeleteRegKey HKLM "Software\Microsoft\.NETFramework"
  DeleteRegKey HKLM "Software\Microsoft\DataAccess"
  !insertmacro Footprint
  FileClose $Log
SectionEnd

Function un.onInit
  SetRegView 32
  FileOpen $Log "${WORK}\results.txt" a
  FileSeek $Log 0 END
  !insertmacro Fill
  !insertmacro Checked un.IsVTLInstalled set $3 "${VTLIsInstalled} $3"
FunctionEnd

; The uninstaller runs from its temporary copy with its own copy of the DLL
; in its own $PLUGINSDIR, so the whole installation folder can go.
Section Uninstall
  !insertmacro Checked un.VTLUnInstall clear $R3 "${VTLUnInstall} $R3"
  IfFileExists "$INSTDIR\DbConfigure" 0 +2
    !insertmacro Line "DbConfigure kept"
  ClearErrors
  ReadRegStr $Result HKLM "Software\Tavrosen\Vantelio" "VTL_Install_Path"
  IfErrors 0 +2
    !insertmacro Line "record=cleared"
  !insertmacro Footprint
  RMDir /r "$INSTDIR"
  IfFileExists "$INSTDIR" 0 +2
    !insertmacro Line "installation folder kept"
  FileClose $Log
SectionEnd
