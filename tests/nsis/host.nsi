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

  FileClose $9
  System::Free 0
SectionEnd
