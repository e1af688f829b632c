; An installer that includes inno/VTLSetup.iss but never calls VTLUnInstall:
; its uninstaller must not hold the installed DLL, or the folder stays.
#include VTLInclude

[Setup]
AppName=VTLSetup include test without calls
AppVersion=1
DefaultDirName={autopf}\VTLSetup include test without calls
PrivilegesRequired=admin
OutputBaseFilename=inno_nocall
