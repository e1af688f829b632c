; Vantelio.nsi: the whole life of a Tavrosen Vantelio installation with
; VTLSetup.nsh. Build with: makensis Vantelio.nsi
;
;   install:   check the machine, copy the site and the database configurator,
;              record the folder, grant the web server's account its data
;              folder, configure the database, record the version, register
;              in Programs and Features; any failure rolls back
;   uninstall: remove the database through the configurator, then the files
;              and the registration
;
; Exit codes (the table is in the guide):
;   0  installed, or removed
;   1  uninstall: the database could not be removed, everything kept
;   3  silent install refused: a newer version is installed (or one whose
;      version cannot be read)
;   4  the installation failed and was undone
;   7  silent install refused: a prerequisite is missing
;   2  interactive install refused, after the DLL's box said why
; In a silent run (/S) the include answers the DLL's boxes and logs them to
; $TEMP\VantelioSetup.log (and the details list); interactively they show.

; Each of these can be set from the command line: makensis /DWEB_ACCOUNT=...
!ifndef WEB_ACCOUNT
  !define WEB_ACCOUNT "IIS_IUSRS"                   ; the web server's account
!endif
!ifndef VTLDBCONFIG
  !define VTLDBCONFIG "..\..\tools\VTLDBConfig.exe" ; the database configurator
!endif
!ifndef VTLSETUP_NSH
  !define VTLSETUP_NSH "..\..\nsis\VTLSetup.nsh"
!endif
!ifndef OUTFILE
  !define OUTFILE "VantelioSetup.exe"
!endif
!define VERSION "3.3.4"
; Programs and Features: the uninstaller's registration.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrosen Vantelio"

Unicode true
Name "Tavrosen Vantelio"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Tavrosen\Vantelio"
; Elevated and manifested: the DLL opens HKLM for full access, and an
; unmanifested installer's HKLM writes would land in the user's VirtualStore.
RequestExecutionLevel admin

!define VTLSETUP_LOG "$TEMP\VantelioSetup.log"      ; the DLL's boxes, when silent
!include LogicLib.nsh
!include "${VTLSETUP_NSH}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The refusal box is owned by the installer's window, which exists from
; .onGUIInit on; a silent install has none and checks in .onInit.
Function .onInit
  ${If} ${Silent}
    Call CheckMachine
  ${EndIf}
FunctionEnd

Function .onGUIInit
  Call CheckMachine
FunctionEnd

Function CheckMachine
  ${VTLCheckEnvironment} $0     ; prerequisites, and no newer version installed
  ${If} $0 != 1
    SetErrorLevel 2
    ${If} ${Silent}
      ; Which refusal, from the box the DLL showed: the text for every
      ; missing prerequisite ends "Please install first!".
      StrCpy $1 $VTLShown "" -22
      ${If} $1 == 'Please install first!"'
        SetErrorLevel 7
      ${Else}
        SetErrorLevel 3
      ${EndIf}
    ${EndIf}
    Quit
  ${EndIf}
FunctionEnd

; What the installer put in place, and what the configurator keeps beside
; itself. The DLL is not among them: it runs from $PLUGINSDIR.
!macro RemoveFiles
  SetOutPath "$TEMP"            ; the current folder could not be removed
  RMDir /r "$INSTDIR\App_Data"
  Delete "$INSTDIR\Web.config"
  Delete "$INSTDIR\bin\Vantelio.dll"
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\VTLDBConfig.*"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES\Tavrosen"  ; the default folder's parent, when nothing else is in it
!macroend

Function Rollback
  !insertmacro RemoveFiles
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${VTLClearProductInfo} $0
  SetErrorLevel 4
  Abort "Vantelio could not be installed; nothing was left behind."
FunctionEnd

Section
  ; The DLL reads and writes the 32-bit registry view, also on 64-bit
  ; Windows: so does everything here (never SetRegView 64).
  SetRegView 32
  ; IsVTLInstalled looks for Web.config beside DbConfigure, which the
  ; configurator leaves once the database is set up.
  SetOutPath "$INSTDIR"
  File "..\site\Web.config"
  File "${VTLDBCONFIG}"
  SetOutPath "$INSTDIR\bin"
  File "..\site\bin\Vantelio.dll"
  SetOutPath "$INSTDIR"
  ; The one folder the web server may change. Not $INSTDIR: it holds the
  ; uninstaller and VTLDBConfig.exe, which every uninstall runs elevated,
  ; and full access there would let the web account replace them.
  CreateDirectory "$INSTDIR\App_Data"

  ${VTLSetProductInfo} "$INSTDIR" $0
  ${If} $0 != 1
    Call Rollback
  ${EndIf}
  ${VTLSetDirAccess} "$INSTDIR\App_Data" "${WEB_ACCOUNT}" $0   ; a failure was shown
  ${If} $0 != 0
    Call Rollback
  ${EndIf}

  ; The configurator reports through the record; CheckResult consumes it.
  ; A report left by an earlier run must not count as this one's.
  ${VTLCheckResult} $0
  ExecWait '"$INSTDIR\VTLDBConfig.exe" install;;$HWNDPARENT;;$INSTDIR'
  ${VTLCheckResult} $0
  ${If} $0 != 1
    Call Rollback
  ${EndIf}

  ; The DLL reads the version for its upgrade check but never writes it.
  WriteRegStr HKLM "Software\Tavrosen\Vantelio" "VTL_Version" "${VERSION}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tavrosen Vantelio"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tavrosen"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
  SetRegView 32
  ; Runs $INSTDIR\VTLDBConfig.exe and waits for it; on success the record
  ; and the DbConfigure marker are gone. On failure everything stays, the
  ; registration too, so the uninstall can be run again.
  ${VTLUnInstall} $0
  ${If} $0 != 1
    SetErrorLevel 1
    Abort "The database could not be removed; Vantelio stays installed."
  ${EndIf}
  !insertmacro RemoveFiles
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
