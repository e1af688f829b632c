; The guide's quick start for NSIS, as an author writes it: the five lines
; (include, check, begin, install, uninstall) and the installer's own lines
; around them, nothing else. quickstart.sh gives the three defines a test
; changes: OUT, ACCOUNT (the guide: IIS_IUSRS) and DATA (the guide:
; $INSTDIR\App_Data); the include's folder comes by -X.
Unicode true
Name "Tavrosen Vantelio"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES\Tavrosen\Vantelio"
RequestExecutionLevel admin
!include "VTLSetup.nsh"

Function .onInit
  ${VTLCheckMachine}
FunctionEnd

Function .onGUIInit
  ${VTLCheckMachine}
FunctionEnd

Section
  ${VTLBeginInstall} "$INSTDIR" "${DATA}"
  SetOutPath "$INSTDIR"
  File "Web.config"
  File "VTLDBConfig.exe"
  ${VTLInstallProduct} "$INSTDIR" "${DATA}" "${ACCOUNT}" "3.3.4"
SectionEnd

Section Uninstall
  ${VTLUninstallProduct}
  RMDir /r "$INSTDIR"
SectionEnd
