@echo off
rem run-tests.cmd: runs the VTLSetup tests on this Windows machine, elevated,
rem and prints the summary; the whole output goes to run-tests.log beside
rem this script. Start it from its folder (a double click will do); without
rem elevation it asks for it, waits for the elevated run and exits with its
rem exit code: 0 when every program passed, 1 otherwise, 4 when another run
rem was going on (this one then did nothing).
rem
rem The tests change no key of the machine's (README.txt beside this script
rem says what they do change). win32_tests.exe --one-run holds the machine
rem for one run at a time, makes the run's own key and folder, runs this
rem script's steps below as its child and removes both afterwards.
rem
rem Every exit code is read with "set rc=%errorlevel%" on the line after the
rem program and compared as text: no "&&" or "||" (Wine's cmd runs "&&"
rem after a program that failed) and no "if errorlevel 1" alone (a crash's
rem negative code is below 1).
setlocal
cd /d "%~dp0"
if "%~1"=="steps" goto steps

rem Started with /c (a double click from Explorer, or the elevated run's own
rem window) the window closes with the script: the run waits for Enter.
call :own_window
win32_tests.exe --one-run "%~f0" %own_window%
set rc=%errorlevel%
if "%rc%"=="3" goto not_elevated
exit /b %rc%

:own_window
set "own_window="
rem Delayed expansion reads the command line without parsing it again: a
rem folder name with "&" in it stays text.
setlocal EnableDelayedExpansion
set "line=!cmdcmdline!"
if /i "!line:/c =!"=="!line!" (endlocal
    exit /b 0)
endlocal
set "own_window=--pause"
exit /b 0

:not_elevated
rem An elevated run that still may not write HKLM asks no more: it says so.
if not "%~1"=="elevated" goto elevate
echo Elevated, but this account still may not make a key below HKLM\Software:
echo the tests cannot run here. Nothing was changed.
pause
exit /b 1

:elevate
echo Not elevated: the tests write keys of their own below HKLM. Asking Windows to
echo run them elevated, in a new window; this one waits for it.
rem The script's path goes through the environment, never through the command
rem line: an apostrophe, a blank or a character outside the ANSI code page
rem in it is then no syntax to PowerShell. cmd.exe /s takes what is between
rem the outer quotes as it is, so "( )" and blanks in the folder's name stay.
set "VTL_RUN_TESTS=%~f0"
powershell -NoProfile -ExecutionPolicy Bypass -Command "try { $q = [char]34; $a = '/d /s /c ' + $q + $q + $env:VTL_RUN_TESTS + $q + ' elevated' + $q; $p = Start-Process -FilePath (Join-Path $env:SystemRoot 'System32\cmd.exe') -ArgumentList $a -Verb RunAs -Wait -PassThru; exit $p.ExitCode } catch { Write-Host $_.Exception.Message; exit 1223 }"
set rc=%errorlevel%
if exist "%~dp0run-tests.log" type "%~dp0run-tests.log"
if "%rc%"=="1223" echo The elevation was refused: nothing was run.
exit /b %rc%

rem ---- the steps, run by win32_tests.exe --one-run, which holds the machine
rem for this run and made VTL_RUN_DIR, a folder of the run's own whose path
rem the ANSI code page spells (the test program's report goes through it).
:steps
if not defined VTL_RUN_DIR goto no_run
set "here=%~dp0"
set "log=%here%run-tests.log"
set "xml=%here%win32_tests.xml"
set "summary_lines=%VTL_RUN_DIR%\summary.txt"
set "report=%VTL_RUN_DIR%\win32_tests.xml"
if not defined VTL_GTEST_FILTER set "VTL_GTEST_FILTER=-CodePage932.*"
set failed=0
>"%log%" echo VTLSetup tests on %COMPUTERNAME%, %DATE% %TIME%
>>"%log%" echo.
type nul >"%summary_lines%"

if exist "%xml%" del "%xml%"
rem The Japanese code-page suite needs a machine whose ANSI code page is 932.
call :step win32_tests.exe --gtest_color=no "--gtest_filter=%VTL_GTEST_FILTER%" "--gtest_output=xml:%report%"
rem Copied, not moved: TEMP may be on another volume (Wine's move refuses then).
if exist "%report%" copy /y "%report%" "%xml%" >nul
call :tests_result
call :step import_host_c.exe
call :host_result import_host_c.exe
call :step import_host_cpp.exe
call :host_result import_host_cpp.exe
call :step import_host_msvc.exe
call :host_result import_host_msvc.exe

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
rem The holder takes a run without this mark for one that was killed.
>"%VTL_RUN_DIR%\finished" echo %failed%
exit /b %failed%

:no_run
echo "run-tests.cmd steps" is run by win32_tests.exe --one-run: start run-tests.cmd itself.
exit /b 1

rem step PROGRAM ARGS...: runs it with its output on the screen and in the
rem log; rc is its exit code.
:step
echo.
echo == %*
>>"%log%" echo.
>>"%log%" echo == %*
set "out=%VTL_RUN_DIR%\output.txt"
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
