; Vantelio.nsi: the whole life of a Tavrosen Vantelio installation with
; VTLSetup.nsh. Build with: makensis Vantelio.nsi
;
;   install:   check the machine (first finishing the undo of a run that was
;              cut off), begin the transaction (a journal and a copy of the
;              installation's files), copy the site and the database
;              configurator, then the install step: uninstaller, Programs and
;              Features entry and version, record, grant, configurator; any
;              failure puts the machine back as it was before the run
;   uninstall: remove the database through the configurator (the step also
;              removes the Programs and Features entry), then the files
;
; Exit codes (the table is in the guide):
;   0  installed, or removed
;   1  uninstall: the database could not be removed, everything kept
;   3  silent install refused: a newer version is installed (or one whose
;      version cannot be read)
;   4  the installation failed and was undone (or another run was going on)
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
!ifndef VERSION
  !define VERSION "3.3.4"
!endif

Unicode true
Name "Tavrosen Vantelio"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Tavrosen\Vantelio"
; Elevated and manifested: the DLL opens HKLM for full access, and an
; unmanifested installer's HKLM writes would land in the user's VirtualStore.
RequestExecutionLevel admin

!define VTLSETUP_LOG "$TEMP\VantelioSetup.log"      ; the DLL's boxes, when silent
!include "${VTLSETUP_NSH}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The check runs where it fits: silently in .onInit, interactively in
; .onGUIInit, where the refusal box has the installer's window as owner.
Function .onInit
  ${VTLCheckMachine}
FunctionEnd

Function .onGUIInit
  ${VTLCheckMachine}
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

; No .onInstFailed: a failed install is undone by the steps, files and all.

Section
  ; Before the files: the journal, and a copy of every file of an
  ; installation already there (its App_Data is never copied or touched);
  ; then the data folder, the one folder the web server may change. Not
  ; $INSTDIR: it holds the uninstaller and VTLDBConfig.exe, which every
  ; uninstall runs elevated, and full access there would let the web
  ; account replace them.
  ${VTLBeginInstall} "$INSTDIR" "$INSTDIR\App_Data"
  ; IsVTLInstalled looks for Web.config beside DbConfigure, which the
  ; configurator leaves once the database is set up.
  SetOutPath "$INSTDIR"
  File "..\site\Web.config"
  File "${VTLDBCONFIG}"
  SetOutPath "$INSTDIR\bin"
  File "..\site\bin\Vantelio.dll"
  SetOutPath "$INSTDIR"

  ; Uninstaller, Programs and Features entry and version, record, grant,
  ; configurator; on failure all undone, exit code 4. The entry
  ; (Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrosen Vantelio,
  ; named after Name) is in the 32-bit view, where the step leaves it.
  ${VTLInstallProduct} "$INSTDIR" "$INSTDIR\App_Data" "${WEB_ACCOUNT}" "${VERSION}"
SectionEnd

Section Uninstall
  ; The database first: on failure exit code 1, and everything stays, the
  ; registration too, so the uninstall can be run again. On success the
  ; step has removed the Programs and Features entry; the files are ours.
  ${VTLUninstallProduct}
  !insertmacro RemoveFiles
SectionEnd
