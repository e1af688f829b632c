#!/bin/sh
# The tests' zip as a Windows machine gets it: written by the release step
# from the build under test, unpacked into a folder whose name has a blank,
# "( )", an apostrophe and a character outside the ANSI code page, and its
# run-tests.cmd run there under Wine, which must find every program, the DLL
# and the stand-ins beside each other and report every program passed.
# The prefix is made a production server first: IIS, .NET, MDAC in both
# views, and a Vantelio record pointing at an installation whose
# configurator writes down every run it gets. After each run (a whole one,
# two at once, two 6 s apart, runs killed at random moments, a value and a
# subkey added during a run and between a killed run and the next, a TEMP
# outside the ANSI code page) every shared key's export and every key's
# last write time are as before (or as the outside change left them), the
# installation and its configurator untouched, and the tests' own key gone.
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
folder="$work/unpacked/O'Neil tests (1) Ж"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
here="$folder/$name"
# The release's own DLLs, byte for byte.
cmp "$build/bin/VTLSetup.dll" "$here/VTLSetup.dll"
cmp "$build/bin/VTLSilent.dll" "$here/VTLSilent.dll"
(cd "$here" && sha256sum -c --quiet SHA256SUMS)

# ---- a production server: put back (the build's own --save and --release)
# when this script ends
# (the build's copy in a key of its own: the tests' key is what is checked)
export VTL_MACHINE_COPY='Software\VTLSetup zip copy'
keep_machine
prod="$drive_c/Vantelio prod"
rm -rf "$prod"
mkdir -p "$prod"
at_exit 'rm -rf "$prod"'
cp "$build/bin/VTLDBConfig.exe" "$prod/"
printf 'x' > "$prod/DbConfigure"
printf '<configuration/>' > "$prod/Web.config"
production() {  # VIEW
    wine_run reg add 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC\Parameters' /v MajorVersion /t REG_DWORD /d 10 /f "$1"
    wine_run reg add 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC\Parameters' /v MinorVersion /t REG_DWORD /d 0 /f "$1"
    wine_run reg add 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC\Performance' /v Library /d w3ctrs.dll /f "$1"
    wine_run reg add 'HKLM\SYSTEM\CurrentControlSet\Services\WMSVC' /v Start /t REG_DWORD /d 2 /f "$1"
    wine_run reg add 'HKLM\Software\Microsoft\.NETFramework\policy\v2.0' /v 50727 /d 50727-50727 /f "$1"
    wine_run reg add 'HKLM\Software\Microsoft\.NETFramework\v4.0.30319' /v SchUseStrongCrypto /t REG_DWORD /d 1 /f "$1"
    wine_run reg add 'HKLM\Software\Microsoft\DataAccess' /v FullInstallVer /d 6.3.9600.16384 /f "$1"
    wine_run reg add 'HKLM\Software\Microsoft\DataAccess' /v Version /d 6.3.9600.16384 /f "$1"
    wine_run reg add 'HKLM\Software\Tavrosen\Vantelio' /v VTL_Install_Path /d 'C:\Vantelio prod' /f "$1"
    wine_run reg add 'HKLM\Software\Tavrosen\Vantelio' /v VTL_Version /d 3.3.4 /f "$1"
}
{
    production /reg:32
    [ "$(grep -m1 '^#arch=' "$VTL_WINEPREFIX/system.reg")" != '#arch=win64' ] || production /reg:64
} >/dev/null 2>&1

# The machine as it is: every shared key's export and each key's last write
# time and class, and the installation folder (nothing may run its
# configurator, which writes VTLDBConfig.received, or touch its marker).
snapshot() {  # DIR
    sh "$src/tests/machine.sh" snapshot "$1"
    (cd "$build/bin" && wine_run win32_tests.exe --key-times) | tr -d '\r' > "$1/times.txt"
    (cd "$prod" && ls -la --time-style=full-iso) > "$1/installation.txt"
}
snapshot "$work/start"
check_machine() {  # WHAT [REFERENCE]
    snapshot "$work/now"
    if ! diff -r "${2:-$work/start}" "$work/now" > "$work/diff"; then
        echo "$1: the machine differs from before"
        head -40 "$work/diff"
        exit 1
    fi
    if wine_run reg query 'HKLM\Software\VTLSetup tests' /s /reg:32 > "$work/left" 2>&1; then
        echo "$1: HKLM\\Software\\VTLSetup tests is left"
        tr -d '\r' < "$work/left" | head -20
        exit 1
    fi
}

# Runs run-tests.cmd under Wine in the background; $run_pid is its runner.
start_run() {  # OUTPUT
    (cd "$here" && unset VTL_MACHINE_COPY && exec "$src/cmake/wine-run.sh" cmd /c run-tests.cmd) > "$1" 2>&1 </dev/null &
    run_pid=$!
}
finish_run() {  # waits for $run_pid; $status is its exit code
    status=0
    wait "$run_pid" || status=$?
}
run_script() {  # OUTPUT: waits; $status is the exit code
    start_run "$1"
    finish_run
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
# Every Windows program of a run, ended at once as a power cut or a closed
# window ends them; the prefix's wineserver (and its volatile keys) stays.
kill_run() {
    kill -9 $(own_pids 'run-tests.cmd') $(own_pids 'win32_tests.exe') $(own_pids 'import_host_') \
        $(own_pids 'VTLDBConfig.exe') 2>/dev/null || true
    finish_run
    sleep 1
    [ -z "$(own_pids 'win32_tests.exe')$(own_pids 'VTLDBConfig.exe')" ] || { echo "a program outlived the kill"; exit 1; }
}
expect_run() {  # WHAT OUTPUT STATUS TEXT: the run's exit code and a line of its output
    if [ "$status" -ne "$3" ] || ! tr -d '\r' < "$2" | grep -qF -- "$4"; then
        echo "$1: exit code $status (expected $3), output:"
        tr -d '\r' < "$2" | grep -v '^\[ \|^$' | tail -30
        exit 1
    fi
}
# A change from outside the tests (a policy refresh, an update): a value and,
# where WHERE says, a subkey of a shared key.
outside_change() {  # NAME
    wine_run reg add 'HKLM\Software\Microsoft\DataAccess' /v "$1" /d 'from outside' /f /reg:32 >/dev/null 2>&1
    wine_run reg add "HKLM\\SYSTEM\\CurrentControlSet\\Services\\W3SVC\\$1" /v Owner /d TrustedInstaller /f \
        /reg:32 >/dev/null 2>&1
}

# ---- an uninterrupted run: every program passes, from the XML report
run_script "$work/run.txt"
summary "$work/run.txt"
expect_run "the full run" "$work/run.txt" 0 'All passed.'
[ -f "$here/run-tests.log" ] && [ -f "$here/win32_tests.xml" ] || { echo "no log or no report beside the script"; exit 1; }
check_machine "the full run"

# ---- two runs started together: one runs, the other refuses and does nothing
VTL_GTEST_FILTER='Uninstall.*' start_run "$work/a.txt"
a_pid=$run_pid
VTL_GTEST_FILTER='Uninstall.*' start_run "$work/b.txt"
b_pid=$run_pid
run_pid=$a_pid; finish_run; a_status=$status
run_pid=$b_pid; finish_run; b_status=$status
refused='Another run of the VTLSetup tests is going on'
if [ "$a_status$b_status" = 04 ]; then ran=a.txt other=b.txt
elif [ "$a_status$b_status" = 40 ]; then ran=b.txt other=a.txt
else
    echo "two runs at once: exit codes $a_status and $b_status (expected 0 and 4)"
    tr -d '\r' < "$work/a.txt" | tail -8; tr -d '\r' < "$work/b.txt" | tail -8
    exit 1
fi
summary "$work/$ran" | grep -qF 'All passed.' || { echo "two runs at once: the one that ran failed"; exit 1; }
grep -qF "$refused" "$work/$other" || { echo "two runs at once: the refusal is not said"; exit 1; }
! grep -q '^== ' "$work/$other" || { echo "two runs at once: the refused one ran a step"; exit 1; }
check_machine "two runs started together"

# ---- a second run 6 s after the first, while a value and an undeletable
# subkey come from outside during the first: the second refuses, the
# first passes, and the outside change stays as it was made
VTL_GTEST_FILTER='Uninstall.*:Soak.*' start_run "$work/a.txt"
a_pid=$run_pid
wait_for 'win32_tests.exe --gtest'
outside_change 'Added during a run'
snapshot "$work/changed"
sleep 6
status=0
VTL_GTEST_FILTER='Record.*' run_script "$work/b.txt"
expect_run "a second run 6 s after the first" "$work/b.txt" 4 "$refused"
run_pid=$a_pid; finish_run
expect_run "the first run, with a second 6 s after it" "$work/a.txt" 0 'All passed.'
check_machine "a value and a subkey added during a run" "$work/changed"

# ---- killed at random moments (the whole run at once, or only the steps'
# cmd.exe, whose holder then removes the run's key itself); an update's
# value and subkey come between the killed run and the next, which warns of
# the run's key that was left, removes it, passes and reverts nothing
i=0
warned=0
for moment in 0.5 $(shuf -i 2-14 -n 3 | sed 's/$/.3/') steps; do
    i=$((i + 1))
    what="killed at ${moment} s"
    VTL_GTEST_FILTER='Uninstall.*:Soak.*:Record.*' start_run "$work/kill.txt"
    if [ "$moment" = steps ]; then
        # The holder goes on: it ends what is left of the steps and removes
        # the run's key itself.
        what="the steps' cmd.exe killed during the tests"
        wait_for 'win32_tests.exe --gtest'
        kill -9 $(own_pids ' steps') 2>/dev/null || true
        finish_run
        [ "$status" -eq 1 ] || { echo "$what: exit code $status (expected 1)"; exit 1; }
        [ -z "$(own_pids 'win32_tests.exe')$(own_pids 'VTLDBConfig.exe')" ] || { echo "$what: a program outlived it"; exit 1; }
        check_machine "$what" "$work/changed"
    else
        sleep "$moment"
        kill_run
    fi
    left=no
    ! wine_run reg query 'HKLM\Software\VTLSetup tests' /reg:32 >/dev/null 2>&1 || left=yes
    outside_change "Update $i"
    snapshot "$work/changed"
    VTL_GTEST_FILTER='Record.*' run_script "$work/next.txt"
    expect_run "$what, the next run" "$work/next.txt" 0 'All passed.'
    if [ "$left" = yes ]; then
        grep -qF 'was killed left its own key' "$work/next.txt" || { echo "$what: the next run did not warn of the key left"; exit 1; }
        warned=$((warned + 1))
    fi
    check_machine "$what, after the next run" "$work/changed"
done
# The kills came while a run held its key, not only before or after.
[ "$warned" -gt 0 ] || { echo "no kill left a run's key behind: the kills missed the runs"; exit 1; }

# ---- a TEMP the ANSI code page cannot spell: the report still comes
temp='C:\users\Public\Temp Ж'
mkdir -p "$drive_c/users/Public/Temp Ж"
status=0
(cd "$here" && unset VTL_MACHINE_COPY && VTL_GTEST_FILTER='Record.*:Uninstall.*' "$src/cmake/wine-run.sh" cmd /c \
    "set TEMP=$temp& set TMP=$temp& run-tests.cmd") > "$work/temp.txt" 2>&1 </dev/null || status=$?
expect_run "a TEMP outside the ANSI code page" "$work/temp.txt" 0 'All passed.'
# The run's folder, and with it the report, went to the Windows folder's Temp.
tr -d '\r' < "$work/temp.txt" | grep -qi 'xml:C:\\windows\\Temp\\vtl-tests-' ||
    { echo "a TEMP outside the ANSI code page: the report was not written through the Windows folder's Temp"; exit 1; }
[ -z "$(ls -A "$drive_c/users/Public/Temp Ж")" ] || { echo "files left in the TEMP"; ls -la "$drive_c/users/Public/Temp Ж"; exit 1; }
rm -rf "$drive_c/users/Public/Temp Ж"
check_machine "a TEMP outside the ANSI code page" "$work/changed"

echo "one run, two at once, two 6 s apart, kills at random moments, outside changes and a non-ANSI TEMP: nothing of the machine's changed"
cd /
rm -rf "$work"
