#!/bin/sh
# The tests' zip as a Windows machine gets it: written by the release step
# from the build under test, unpacked into a folder whose name has a blank,
# an apostrophe and a character outside the ANSI code page, and its
# run-tests.cmd run there under Wine, which must find every program, the DLL
# and the stand-ins beside each other and report every program passed. Then
# the same script killed at several points, as a closed console or a crash
# kills it: after the next run every shared key is as before, the sentinels
# keep their class and volatile subkey, and the tests' own key is gone.
# usage: tests_zip.sh SOURCE WIN32_BUILD WORKDIR
set -eu
src=$(cd "$1" && pwd)
build=$2
work=$3
top=$src
. "$src/tests/installer.sh"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
sh "$src/scripts/dist.sh" "$build" "$work/dist" >/dev/null
zip=$(ls "$work"/dist/VTLSetup-*-tests.zip)
name=$(basename "$zip" .zip)

expected="$name/README.txt
$name/SHA256SUMS
$name/VTLDBConfig.exe
$name/VTLSetup.dll
$name/VTLSilent.dll
$name/boxwatcher.exe
$name/import_host_c.exe
$name/import_host_cpp.exe
$name/import_host_msvc.exe
$name/run-tests.cmd
$name/vtlhost.exe
$name/win32_tests.exe"
listed=$(unzip -Z1 "$zip")
if [ "$listed" != "$expected" ]; then
    printf 'the zip holds\n%s\ninstead of\n%s\n' "$listed" "$expected"
    exit 1
fi
# Wine's cmd runs "&&" after a program that failed: the script reads every
# exit code itself, as Windows and Wine both do.
if grep -v '^rem' "$src/dist/run-tests.cmd" | grep -n '&&\|||'; then
    echo "run-tests.cmd chains commands on exit codes"
    exit 1
fi
folder="$work/unpacked/O'Neil tests Ж"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
here="$folder/$name"
# The release's own DLLs, byte for byte.
cmp "$build/bin/VTLSetup.dll" "$here/VTLSetup.dll"
cmp "$build/bin/VTLSilent.dll" "$here/VTLSilent.dll"
(cd "$here" && sha256sum -c --quiet SHA256SUMS)

# Runs run-tests.cmd in the background under Wine; $run_pid is its runner.
start_run() {  # OUTPUT
    (cd "$here" && exec "$src/cmake/wine-run.sh" cmd /c run-tests.cmd) > "$1" 2>&1 &
    run_pid=$!
}
run_script() {  # OUTPUT: waits; $status is the exit code
    status=0
    (cd "$here" && "$src/cmake/wine-run.sh" cmd /c run-tests.cmd) > "$1" 2>&1 || status=$?
}
summary() { tr -d '\r' < "$1" | sed -n '/^== Summary/,$p'; }

# The Unix processes of this prefix whose command line holds TEXT: never
# another prefix's (other runs share this machine).
own_pids() {
    for _p in $(pgrep -f "$1" 2>/dev/null); do
        { tr '\0' '\n' < "/proc/$_p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$VTL_WINEPREFIX" && echo "$_p"
    done
    return 0
}
# Waits (up to 60 s) for a process of this prefix whose command line holds TEXT.
wait_for() {
    _n=0
    while [ -z "$(own_pids "$1")" ]; do
        _n=$((_n + 1))
        [ "$_n" -lt 600 ] || { echo "no $1 started"; return 1; }
        sleep 0.1
    done
}

# The machine as it must be after every run: the shared keys as now, the
# sentinels whole, no key of the tests' own.
sh "$src/tests/machine.sh" snapshot "$work/start"
check_machine() {  # WHAT
    sh "$src/tests/machine.sh" snapshot "$work/now"
    if ! diff -r "$work/start" "$work/now" > "$work/diff"; then
        echo "$1: the shared keys differ from before"
        head -40 "$work/diff"
        exit 1
    fi
    (cd "$here" && "$src/cmake/wine-run.sh" win32_tests.exe --check-sentinels) > "$work/sentinels" 2>&1 ||
        { echo "$1:"; cat "$work/sentinels"; exit 1; }
    if wine_run reg query 'HKLM\Software\VTLSetup tests' /s /reg:32 > "$work/left" 2>&1; then
        echo "$1: HKLM\\Software\\VTLSetup tests is left"
        tr -d '\r' < "$work/left" | head -20
        exit 1
    fi
}
expect_run() {  # WHAT OUTPUT STATUS TEXT: the run's exit code and a line of its summary
    if [ "$status" -ne "$3" ] || ! summary "$2" | grep -qF -- "$4"; then
        echo "$1: exit code $status (expected $3), summary:"
        summary "$2"
        tr -d '\r' < "$2" | grep -i -B2 -A8 'fail' | head -40
        exit 1
    fi
}
# The next run after a kill: a short one, which must pass and put all back.
next_run() {  # WHAT
    VTL_GTEST_FILTER='Machine.ACopyLeft*' run_script "$work/next.txt"
    expect_run "$1, the next run" "$work/next.txt" 0 'All passed.'
    check_machine "$1, after the next run"
}

# ---- an uninterrupted run: every program passes, from the XML report
run_script "$work/run.txt"
summary "$work/run.txt"
expect_run "the full run" "$work/run.txt" 0 'All passed.'
[ -f "$here/run-tests.log" ] && [ -f "$here/win32_tests.xml" ] || { echo "no log or no report beside the script"; exit 1; }
check_machine "the full run"

# ---- killed while saving, after the second key's copy: the copy is half
# written, the run stops before any test, and the next run does not trust it
VTL_MACHINE_FAULT=die-save:2 run_script "$work/save.txt"
expect_run "killed while saving" "$work/save.txt" 1 "NOT saved"
tr -d '\r' < "$work/save.txt" | grep -q '^== win32_tests.exe --keep-saved' && { echo "tests ran without a copy"; exit 1; }
next_run "killed while saving"

# ---- killed while putting back, after the third key: the test program's
# report is missing (no "passed" from its exit code), --release dies the same
# way and keeps the copy, which the next run puts back first
VTL_MACHINE_FAULT=die-restore:3 VTL_GTEST_FILTER='Uninstall.SuccessDeletes*' run_script "$work/restore.txt"
expect_run "killed while putting back" "$work/restore.txt" 1 "win32_tests.exe: FAILED, exit code 99, no test report"
summary "$work/restore.txt" | grep -qF "NOT put back" || { echo "the failed release was not reported"; exit 1; }
next_run "killed while putting back"

# ---- win32_tests.exe killed while the configurator runs (its report would
# come a second later): the configurator ends with it (the job), the script
# goes on and puts the machine back; then with cmd.exe killed too, the next
# run puts it back from the copy left.
for kill_cmd in no yes; do
    what="win32_tests.exe killed during the configurator's run (cmd.exe killed too: $kill_cmd)"
    VTL_GTEST_FILTER='Uninstall.WhileTheConfigurator*' start_run "$work/kill.txt"
    wait_for VTLDBConfig.exe
    [ "$kill_cmd" = no ] || kill -9 $(own_pids 'cmd /c run-tests.cmd') $(own_pids 'cmd.exe /c run-tests.cmd') 2>/dev/null || true
    kill -9 $(own_pids 'win32_tests.exe --keep-saved')
    status=0
    wait "$run_pid" || status=$?
    # The configurator's delay is one second: it would have written by now.
    sleep 2
    if [ -n "$(own_pids VTLDBConfig.exe)" ]; then echo "$what: the configurator outlived it"; exit 1; fi
    if wine_run reg query 'HKLM\Software\Tavrosen\Vantelio' /v VTL_Install_Result /reg:32 >/dev/null 2>&1; then
        echo "$what: the configurator wrote its report after the test program was gone"
        exit 1
    fi
    if [ "$kill_cmd" = no ]; then
        expect_run "$what" "$work/kill.txt" 1 "no test report"
        check_machine "$what"
    else
        next_run "$what"
    fi
done
echo "killed while saving, while putting back, and during a test with and without cmd.exe: the machine put back"
cd /
rm -rf "$work"
