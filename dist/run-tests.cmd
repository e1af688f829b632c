@echo off
rem run-tests.cmd: runs the VTLSetup tests on this Windows machine, elevated,
rem and prints the summary; the whole output goes to run-tests.log beside
rem this script. Start it from its folder (a double click will do); without
rem elevation it asks for it, waits for the elevated run and exits with its
rem exit code: 0 when every program passed, 1 otherwise.
rem
rem What the tests change on the machine, and how they put it back, is in
rem README.txt beside this script. In short: win32_tests.exe --save copies
rem the keys the tests share with the machine into HKLM\Software\VTLSetup
rem tests, the tests and the import hosts run, and win32_tests.exe --release
rem puts every key back as the copy has it and removes the copy. A run that
rem was killed leaves the copy; the next run's --save puts it back first.
rem
rem Every exit code is read with "set rc=%errorlevel%" on the line after the
rem program and compared as text: no "&&" or "||" (Wine's cmd runs "&&"
rem after a program that failed) and no "if errorlevel 1" alone (a crash's
rem negative code is below 1).
setlocal
cd /d "%~dp0"
set "here=%~dp0"
set "log=%here%run-tests.log"
set "xml=%here%win32_tests.xml"
if not defined VTL_GTEST_FILTER set "VTL_GTEST_FILTER=-CodePage932.*"

rem Elevated is what may write HKLM: a key of the tests' own tells.
reg add "HKLM\Software\VTLSetup tests\probe" /f /reg:32 >nul 2>&1
set rc=%errorlevel%
if not "%rc%"=="0" goto elevate
rem Only the probe goes: a copy of the machine's keys that a killed run left
rem beside it is what --save puts back first.
reg delete "HKLM\Software\VTLSetup tests\probe" /f /reg:32 >nul 2>&1

set failed=0
set "summary_lines=%TEMP%\vtl-tests-summary-%RANDOM%.txt"
if exist "%summary_lines%" del "%summary_lines%"
>"%log%" echo VTLSetup tests on %COMPUTERNAME%, %DATE% %TIME%
>>"%log%" echo.

call :step win32_tests.exe --save
if not "%rc%"=="0" goto not_saved

if exist "%xml%" del "%xml%"
set "report=%TEMP%\vtl-win32_tests-%RANDOM%.xml"
if exist "%report%" del "%report%"
rem The Japanese code-page suite needs a machine whose ANSI code page is 932.
rem The report is written in %TEMP% and moved here: GoogleTest opens it
rem through the ANSI code page, which may not spell this folder's name.
call :step win32_tests.exe --keep-saved --gtest_color=no "--gtest_filter=%VTL_GTEST_FILTER%" "--gtest_output=xml:%report%"
if exist "%report%" move /y "%report%" "%xml%" >nul
call :tests_result
rem A test program that was killed left the machine as its test had it: the
rem hosts start from the machine's own state all the same.
call :step win32_tests.exe --restore
if "%rc%"=="0" goto hosts
set failed=1
>>"%summary_lines%" echo   the machine's keys: NOT put back after the tests, exit code %rc%: the hosts were not run
goto release
:hosts
call :step import_host_c.exe
call :host_result import_host_c.exe
call :step import_host_cpp.exe
call :host_result import_host_cpp.exe
call :step import_host_msvc.exe
call :host_result import_host_msvc.exe

:release
call :step win32_tests.exe --release
if "%rc%"=="0" goto released
set failed=1
>>"%summary_lines%" echo   the machine's keys: NOT put back, exit code %rc% (the copy is kept for the next run)
goto summary
:released
>>"%summary_lines%" echo   the machine's keys: put back, the copy removed
goto summary

:not_saved
set failed=1
>>"%summary_lines%" echo   the machine's keys: NOT saved, exit code %rc%: no test was run and nothing was changed

:summary
>>"%log%" echo.
>>"%log%" echo == Summary
type "%summary_lines%" >>"%log%"
if "%failed%"=="0" >>"%summary_lines%" echo All passed.
if not "%failed%"=="0" >>"%summary_lines%" echo Some FAILED: see their output above and in run-tests.log.
if "%failed%"=="0" >>"%log%" echo All passed.
if not "%failed%"=="0" >>"%log%" echo Some FAILED: see their output above.
echo.
echo == Summary
type "%summary_lines%"
del "%summary_lines%"
exit /b %failed%

rem step PROGRAM ARGS...: runs it with its output on the screen and in the
rem log; rc is its exit code.
:step
echo.
echo == %*
>>"%log%" echo.
>>"%log%" echo == %*
set "out=%TEMP%\vtl-tests-output-%RANDOM%.txt"
%* >"%out%" 2>&1
set rc=%errorlevel%
type "%out%"
type "%out%" >>"%log%"
del "%out%"
exit /b 0

rem The test program passed only when it exited 0 and wrote its XML report
rem with no failure and no error in it: a program that was killed writes
rem none, whatever exit code it was given.
:tests_result
set verdict=passed
if not "%rc%"=="0" set "verdict=FAILED, exit code %rc%"
if not exist "%xml%" set "verdict=FAILED, exit code %rc%, no test report (killed?)"
if not exist "%xml%" goto tests_verdict
find "<testsuites " "%xml%" | find " failures=""0"" " | find " errors=""0"" " >nul
set found=%errorlevel%
if not "%found%"=="0" set "verdict=FAILED, exit code %rc%, its report counts failures"
:tests_verdict
if not "%verdict%"=="passed" set failed=1
>>"%summary_lines%" echo   win32_tests.exe: %verdict%
exit /b 0

rem An import host passed when it exited 0 and reported no failed call.
:host_result
set verdict=passed
if not "%rc%"=="0" set "verdict=FAILED, exit code %rc%"
if not "%verdict%"=="passed" set failed=1
>>"%summary_lines%" echo   %1: %verdict%
exit /b 0

:elevate
echo Not elevated: the tests write HKLM. Asking Windows to run them elevated, in a new window;
echo this one waits for it. The output goes to "%log%".
rem The script's path goes through the environment, never through the command
rem line: an apostrophe, a blank or a character outside the ANSI code page
rem in it is then no syntax to PowerShell.
set "VTL_RUN_TESTS=%~f0"
powershell -NoProfile -ExecutionPolicy Bypass -Command "try { $p = Start-Process -FilePath $env:VTL_RUN_TESTS -ArgumentList 'elevated' -Verb RunAs -Wait -PassThru; exit $p.ExitCode } catch { Write-Host $_.Exception.Message; exit 1223 }"
set rc=%errorlevel%
if exist "%log%" type "%log%"
if "%rc%"=="1223" echo The elevation was refused: nothing was run.
exit /b %rc%
