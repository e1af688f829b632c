@echo off
rem run-tests.cmd: runs the VTLSetup tests on this Windows machine, elevated,
rem and prints the summary. Start it from this folder (a double click will
rem do); without elevation it asks for it and goes on in a new window.
rem
rem What the tests change, all in the 32-bit registry view (Wow6432Node on
rem 64-bit Windows): the IIS keys (HKLM\SYSTEM\CurrentControlSet\Services\
rem W3SVC and WMSVC), HKLM\Software\Microsoft\.NETFramework,
rem HKLM\Software\Microsoft\DataAccess and HKLM\Software\Tavrosen; and
rem folders of their own under %TEMP%, removed again. win32_tests.exe copies
rem those keys to HKLM\Software\VTLSetup tests before its first test, puts
rem them back after each test and removes the copy at the end (a run that
rem was killed is put right by the next one). The import hosts change only
rem HKLM\Software\Tavrosen: this script saves it first and puts it back.
setlocal
cd /d "%~dp0"

rem Elevated is what may write HKLM: a key of the tests' own tells.
reg add "HKLM\Software\VTLSetup tests\probe" /f /reg:32 >nul 2>&1
if errorlevel 1 goto elevate
rem Only the probe goes: a copy of the machine's keys that a killed run left
rem beside it is what win32_tests.exe puts back first.
reg delete "HKLM\Software\VTLSetup tests\probe" /f /reg:32 >nul 2>&1

set failed=0
set summary=%TEMP%\vtl-tests-summary.txt
set saved=%TEMP%\vtl-tests-tavrosen.reg
echo VTLSetup tests on %COMPUTERNAME%, %DATE% %TIME%> "%summary%"

set kept=0
reg export "HKLM\Software\Tavrosen" "%saved%" /y /reg:32 >nul 2>&1 && set kept=1

rem The Japanese code-page suite needs a machine whose ANSI code page is 932.
call :run win32_tests.exe --gtest_color=no --gtest_filter=-CodePage932.*
call :run import_host_c.exe
call :run import_host_cpp.exe
call :run import_host_msvc.exe

reg delete "HKLM\Software\Tavrosen" /f /reg:32 >nul 2>&1
if "%kept%"=="1" reg import "%saved%" /reg:32 >nul 2>&1
if exist "%saved%" del "%saved%"

echo.
echo == Summary
type "%summary%"
del "%summary%"
if "%failed%"=="0" (echo All passed.) else (echo Some FAILED: see their output above.)
if "%~1"=="elevated" pause
exit /b %failed%

:run
echo.
echo == %*
%*
set rc=%errorlevel%
if not "%rc%"=="0" set failed=1
if "%rc%"=="0" (echo   %1: passed>> "%summary%") else (echo   %1: FAILED, exit code %rc%>> "%summary%")
exit /b 0

:elevate
echo Not elevated: the tests write HKLM. Asking Windows to run them elevated in a new window.
powershell -NoProfile -ExecutionPolicy Bypass -Command "Start-Process -FilePath '%~f0' -ArgumentList 'elevated' -WorkingDirectory '%~dp0' -Verb RunAs"
exit /b 0
