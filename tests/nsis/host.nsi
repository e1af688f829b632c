; A real installer as the host: a silent NSIS installer that loads
; VTLSetup.dll through its System plug-in, calls the exports an installer
; calls and writes each result to results.txt beside itself.
Unicode true
SilentInstall silent
RequestExecutionLevel admin
OutFile "${OUT}"

!macro result label
  FileWrite $9 "${label}=$0$\r$\n"
!macroend

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\VTLSetup.dll" "${DLL}"
  FileOpen $9 "$EXEDIR\results.txt" w

  System::Call '$PLUGINSDIR\VTLSetup.dll::ClearProductInfo(i 0, i 0, i 0, i 0, i 0) i .r0'
  !insertmacro result ClearProductInfo
  System::Call '$PLUGINSDIR\VTLSetup.dll::SetProductInfo(i 0, i 0, i 0, m "C:\Sites\Vantelio\", i 0) i .r0'
  !insertmacro result SetProductInfo
  ReadRegStr $0 HKLM "Software\Tavrosen\Vantelio" "VTL_Install_Path"
  !insertmacro result VTL_Install_Path
  System::Call '$PLUGINSDIR\VTLSetup.dll::SaveResult(m "1") i .r0'
  !insertmacro result SaveResult
  System::Call '$PLUGINSDIR\VTLSetup.dll::CheckResult(i 0, i 0, i 0, i 0, i 0) i .r0'
  !insertmacro result CheckResult
  System::Call '$PLUGINSDIR\VTLSetup.dll::CheckResult(i 0, i 0, i 0, i 0, i 0) i .r0'
  !insertmacro result CheckResultAgain
  System::Call '$PLUGINSDIR\VTLSetup.dll::IsVTLInstalled(i 0) i .r0'
  !insertmacro result IsVTLInstalled
  System::Call '$PLUGINSDIR\VTLSetup.dll::ClearProductInfo(i 0, i 0, i 0, i 0, i 0) i .r0'
  !insertmacro result ClearProductInfo
  ClearErrors
  ReadRegStr $0 HKLM "Software\Tavrosen\Vantelio" "VTL_Install_Path"
  IfErrors 0 +2
    StrCpy $0 "(absent)"
  !insertmacro result VTL_Install_Path

  ; An uninstall: the stand-in configurator in an installation directory
  ; with a blank, reporting success.
  SetOutPath "$PLUGINSDIR\Tavrosen Vantelio"
  File "${DBCONFIG}"
  FileOpen $8 "$PLUGINSDIR\Tavrosen Vantelio\DbConfigure" w
  FileClose $8
  System::Call '$PLUGINSDIR\VTLSetup.dll::SetProductInfo(i 0, i 0, i 0, m "$PLUGINSDIR\Tavrosen Vantelio\", i 0) i .r0'
  System::Call '$PLUGINSDIR\VTLSetup.dll::VTLUnInstall(p $HWNDPARENT, i 0, i 0, i 0, i 0) i .r0'
  !insertmacro result VTLUnInstall
  StrCpy $0 "kept"
  IfFileExists "$PLUGINSDIR\Tavrosen Vantelio\DbConfigure" +2
    StrCpy $0 "deleted"
  !insertmacro result DbConfigure
  SetOutPath "$EXEDIR"

  ; A machine with every prerequisite: the check passes without a box.
  WriteRegDWORD HKLM "SYSTEM\CurrentControlSet\Services\W3SVC\Parameters" "MajorVersion" 6
  WriteRegStr HKLM "Software\Microsoft\.NETFramework\policy\v2.0" "50727" "50727-50727"
  WriteRegStr HKLM "Software\Microsoft\DataAccess" "FullInstallVer" "2.81.1117.0"
  System::Call '$PLUGINSDIR\VTLSetup.dll::CheckEnvironment(p $HWNDPARENT, i 0, i 0, i 0, i 0) i .r0'
  !insertmacro result CheckEnvironment
  DeleteRegKey HKLM "SYSTEM\CurrentControlSet\Services\W3SVC"
  DeleteRegKey HKLM "Software\Microsoft\.NETFramework"
  DeleteRegKey HKLM "Software\Microsoft\DataAccess"

  ; The one cdecl export, with UTF-16 texts.
  CreateDirectory "$TEMP\Vantelio site\bin"
  System::Call '$PLUGINSDIR\VTLSetup.dll::SetDirAccess(w "$TEMP\Vantelio site", w "Users") i .r0 ?c'
  !insertmacro result SetDirAccess
  RMDir /r "$TEMP\Vantelio site"

  FileClose $9
  System::Free 0
SectionEnd
