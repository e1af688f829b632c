#!/bin/sh
# The include's transaction, silently under Wine: the guide's quick start
# (quickstart.iss) and the worked installer (examples/inno/Vantelio.iss),
# built with the test hooks (VTLSETUP_TEST_FAIL=<step> fails right after a
# step, VTLSETUP_TEST_PAUSE=<step> holds the run there to be killed).
#   in use     an installation recorded as 3.3.0, customer data in
#              App_Data\orders.db, App_Data's access list changed since
#              (mode 777 under Wine, where the access list is the mode)
#   failures   the configurator failing, and a failure after each step, of
#              an upgrade over it and of a fresh install: the machine as it
#              was, byte for byte (files and modes, record, Programs and
#              Features entry in its view, no journal left)
#   kills      the whole Wine tree frozen and killed (a freezer cgroup) just
#              after each step, and at moments spread over a run, of an
#              upgrade, a fresh install and an uninstall; then the next run:
#              Setup (refused by a missing prerequisite, so that only its
#              playback of the journal acts) or the uninstaller
#   uninstall  a failure after the database went, and a kill there: the
#              next uninstall goes on; a stray unins000.exe goes at the next
#              Setup
# Every configurator start is read from a relay trace of CreateProcessW:
# a failed upgrade never asks for an uninstall.
# usage: transaction.sh BINDIR ISCC WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/tests/installer.sh"
bin=$(cd "$1" && pwd)
iscc=$2
work=$3
key='HKLM\Software\Tavrosen\Vantelio'
registration='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrosen Vantelio_is1'
temp_dir="$drive_c/users/$(id -un)/Temp"
cgroup=/sys/fs/cgroup/freezer/vtl-inno-$$
failed=0

# The installation folder of the installer being tried: $dir and $unix_dir.
use_folder() {
    dir="C:\\$1\\Tavrosen\\Vantelio"
    unix_dir="$drive_c/$1/Tavrosen/Vantelio"
}

cleanup() {
    reg_drop "$registration"
    wine_run reg delete "$registration" /f /reg:64 >/dev/null 2>&1 || true
    reg_drop 'HKLM\Software\Tavrosen'
    rm -rf "$drive_c/Program Files/Tavrosen" "$drive_c/Program Files (x86)/Tavrosen"
    rm -rf "$temp_dir"/is-*.tmp "$temp_dir"/iu-*.tmp
}

rm -rf "$work"
mkdir -p "$work/src"
cp "$bin/VTLDBConfig.exe" "$top/examples/site/Web.config" "$here/quickstart.iss" "$work/src/"
compile() {
    out=$1 script=$2
    shift 2
    VTL_WINE_TIMEOUT=120 wine_run "$iscc" /Q "/O$(winpath "$work")" "/F$out" /DVTLSetupTestHooks \
        "/DVTLSetupSource=$(winpath "$bin/VTLSetup.dll")" "/DVTLSilentSource=$(winpath "$bin/VTLSilent.dll")" \
        "$@" "$(winpath "$script")" >"$work/iscc.txt" 2>&1 || { cat "$work/iscc.txt"; exit 1; }
}
compile quick "$work/src/quickstart.iss" /DVTLWebAccount=Users "/DVTLInclude=$(winpath "$top/inno/VTLSetup.iss")"
compile example "$top/examples/inno/Vantelio.iss" /DWebAccount=Users "/DVTLConfigurator=$(winpath "$bin/VTLDBConfig.exe")"
if grep -q '^#arch=win64' "$VTL_WINEPREFIX/system.reg"; then
    compile example64 "$top/examples/inno/Vantelio.iss" /DWebAccount=Users /DInstallIn64BitMode=1 \
        "/DVTLConfigurator=$(winpath "$bin/VTLDBConfig.exe")"
fi

# The runs' relay trace: configurator starts and access-list writes.
wine_run reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
    /d 'kernel32.CreateProcessW;kernelbase.CreateProcessW;advapi32.SetNamedSecurityInfoW' /reg:32 /f >/dev/null 2>&1
at_exit "wine_run reg delete 'HKCU\\Software\\Wine\\Debug' /v RelayInclude /reg:32 /f >/dev/null 2>&1 || true"
at_exit cleanup
at_exit 'rmdir "$cgroup" 2>/dev/null || true'
# The wineserver outside every cgroup: a kill must not take it along.
WINEPREFIX=$VTL_WINEPREFIX wineserver -p >/dev/null 2>&1 </dev/null || true
wine_run cmd /c exit >/dev/null 2>&1 || true

# run NAME SETUP|uninstall [VAR=VALUE...]: one watched silent run of SETUP
# (quick, example, example64) or of the installed uninstaller, with the
# variables set; its exit line in $work/NAME.exit, Setup's log in NAME.log,
# the trace in NAME.trace.
run() {
    _run=$1 what=$2
    shift 2
    rm -f "$work/$_run.raw"
    if [ "$what" = uninstall ]; then
        last=--last program="$dir\\unins000.exe"
    else
        last="" program=$(winpath "$work/$what.exe")
    fi
    # shellcheck disable=SC2086 # --last or nothing
    env "$@" VTL_WINEDEBUG=-all,+relay VTL_WINE_TIMEOUT=150 "$top/cmake/wine-run.sh" "$bin/boxwatcher.exe" \
        --timeout 60000 --no-answer $last --log "$(winpath "$work/$_run.raw")" -- "$program" /VERYSILENT \
        /SUPPRESSMSGBOXES "/LOG=$(winpath "$work/$_run.log")" >/dev/null 2>"$work/$_run.trace" || true
    tr -d '\r' <"$work/$_run.raw" 2>/dev/null | tail -n 1 >"$work/$_run.exit" || true
}
# hold NAME SETUP|uninstall STEP|SECONDS [VAR=VALUE...]: the run started
# in a freezer cgroup of its own; back once it holds at STEP (the test hook)
# or after SECONDS. kill_held then freezes and kills its whole tree.
hold() {
    _held=$1 _what=$2 when=$3
    shift 3
    rm -f "$work/signal"
    ls -d "$temp_dir"/is-*.tmp >"$work/temp-before.txt" 2>/dev/null || true
    mkdir -p "$cgroup"
    case $when in
    [0-9]*) set -- "$@" ;;
    *) set -- "$@" "VTLSETUP_TEST_PAUSE=$when" "VTLSETUP_TEST_SIGNAL=$(winpath "$work/signal")" ;;
    esac
    (
        echo "$(sh -c 'echo $PPID')" >"$cgroup/tasks"
        run "$_held" "$_what" "$@"
    ) &
    runner=$!
    case $when in
    [0-9]*) sleep "$when" ;;
    *)
        tries=0
        until [ -f "$work/signal" ] || [ $tries -ge 600 ]; do sleep 0.1; tries=$((tries + 1)); done
        [ -f "$work/signal" ] || fail "$_held: the run never reached $when"
        ;;
    esac
}
kill_held() {
    echo FROZEN >"$cgroup/freezer.state"
    until grep -q FROZEN "$cgroup/freezer.state"; do sleep 0.05; done
    for pid in $(cat "$cgroup/tasks"); do kill -9 "$pid" 2>/dev/null || true; done
    echo THAWED >"$cgroup/freezer.state"
    wait "$runner" 2>/dev/null || true
    until [ -z "$(cat "$cgroup/tasks")" ]; do sleep 0.05; done
    rmdir "$cgroup"
    desktop
    ls -d "$temp_dir"/is-*.tmp 2>/dev/null | grep -vxF -f "$work/temp-before.txt" >"$work/killed-temp.txt" || true
}
killed() { hold "$@"; kill_held; }
# Wine's desktop, started outside the watcher's job, whose end it would
# otherwise hold up: kept by a window of the test's own for the whole test,
# and started again should a kill have taken it along.
desktop() { wine_run "$bin/vtlhost.exe" --window IsVTLInstalled >/dev/null 2>&1 || true; }
VTL_WINE_TIMEOUT=1800 wine_run notepad.exe >/dev/null 2>&1 &
keeper=$!
at_exit 'kill "$keeper" 2>/dev/null || true'
desktop

# What the promise compares: every entry below Tavrosen with its mode and
# every file's bytes (md5), the record, the entry in both views, the
# journal's pointer.
snapshot() {
    for pf in "Program Files" "Program Files (x86)"; do
        [ -d "$drive_c/$pf/Tavrosen" ] || continue
        (cd "$drive_c/$pf" && find Tavrosen -printf '%p %m\n' | LC_ALL=C sort &&
            find Tavrosen -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum)
    done
    record_state
    { reg_values "$registration" || echo "(none)"; } | LC_ALL=C sort | sed 's/^/entry: /'
    { wine_run reg query "$registration" /reg:64 2>/dev/null || echo "(none)"; } | tr -d '\r' |
        grep -v '^$' | LC_ALL=C sort | sed 's/^/entry64: /'
    { reg_values 'HKLM\Software\Tavrosen\Vantelio Setup' || echo "(none)"; } | sed 's/^/journal: /'
}
# The configurator's starts a run's trace shows, "install"/"uninstall" a line.
configurator_runs() {
    sed -n 's/^.*CreateProcessW(.*VTLDBConfig\.exe\\" \([a-z]*\);;.*$/\1/p' "$work/$1.trace" | tr '\n' ' ' | sed 's/ $//'
}
fail() { echo "FAIL $*"; failed=1; }
expect_exit() {  # NAME CODE
    [ "$(cat "$work/$1.exit")" = "exit=$2" ] ||
        { fail "$1: $(cat "$work/$1.exit"), expected exit=$2"; sed -n 's/^.*\(VTLSetup: .*\)$/  \1/p' "$work/$1.log" 2>/dev/null | tr -d '\r'; }
}
expect_state() {  # NAME SNAPSHOT
    snapshot >"$work/now.txt"
    diff -u "$2" "$work/now.txt" >"$work/$1.diff" || { fail "$1: the machine is not as it was:"; cat "$work/$1.diff"; }
}
expect_configurator() {  # NAME RUNS
    [ "$(configurator_runs "$1")" = "$2" ] || fail "$1: configurator runs '$(configurator_runs "$1")', expected '$2'"
}
# What a kill may not leave once the next run is over: no temporary folder
# the killed Setup left (with its journal), no second uninstaller.
expect_tidy() {
    while IFS= read -r folder; do
        [ ! -e "$folder" ] || fail "$1: the killed run's $folder is left"
    done <"$work/killed-temp.txt"
    if ls "$unix_dir"/unins00[1-9].* >/dev/null 2>&1; then fail "$1: a second uninstaller"; fi
}
# Installed and counted, with the customer's data (unless "anew": after an
# uninstall that took it): what a successful run ends with.
expect_installed() {  # NAME [anew]
    record_values >"$work/record.txt" || true
    data="$unix_dir/App_Data/orders.db"
    [ "${2:-}" != anew ] || data="$work/orders.db"
    grep -qxF "VTL_Install_Path=$dir" "$work/record.txt" && grep -qxF 'VTL_Version=3.3.4' "$work/record.txt" &&
        [ -f "$unix_dir/DbConfigure" ] && [ -f "$unix_dir/unins000.dat" ] && cmp -s "$data" "$work/orders.db" &&
        { reg_values "$registration" >/dev/null || wine_run reg query "$registration" /reg:64 >/dev/null 2>&1; } &&
        ! reg_values 'HKLM\Software\Tavrosen\Vantelio Setup' >/dev/null && [ ! -e "$unix_dir.vtl-undo" ] ||
        { fail "$1: not installed as it should be"; cat "$work/record.txt"; folder_state "$unix_dir"; }
}
# Removed: no record, no entry, no journal; of the folder what the
# installer leaves ($left: the quick start the customer's data, the worked
# installer, whose [UninstallDelete] takes App_Data, nothing).
expect_removed() {  # NAME
    ! record_values >/dev/null && ! reg_values "$registration" >/dev/null &&
        ! wine_run reg query "$registration" /reg:64 >/dev/null 2>&1 &&
        ! reg_values 'HKLM\Software\Tavrosen\Vantelio Setup' >/dev/null && [ ! -e "$unix_dir.vtl-undo" ] &&
        [ "$(folder_state "$unix_dir")" = "folder: $left" ] || {
        fail "$1: not removed as it should be"
        snapshot | grep -v '^entry64: ' | grep -v '^[0-9a-f]\{32\} '
    }
}

printf 'orders of a customer\r\n' >"$work/orders.db"
# The installation in use, installed by SETUP: recorded as 3.3.0, the
# customer's data, App_Data's access list other than a grant gives.
in_use() {
    cleanup
    prerequisites
    run in-use "$1"
    expect_exit in-use 0
    reg_set "$key" VTL_Version 3.3.0
    cp "$work/orders.db" "$unix_dir/App_Data/orders.db"
    chmod 777 "$unix_dir/App_Data"
    snapshot >"$work/in-use.txt"
}
# The installation in use again after a successful upgrade.
back_in_use() {
    reg_set "$key" VTL_Version 3.3.0
    chmod 777 "$unix_dir/App_Data"
    rm -f "$unix_dir/VTLDBConfig.test"
    snapshot >"$work/in-use.txt"
}
fresh() { cleanup; prerequisites; snapshot >"$work/fresh.txt"; }
steps='journal files version record grant configurator'

# try SETUP: the rows below for one installer.
try() {
    setup=$1
    case $setup in quick) left="App_Data/ App_Data/orders.db" ;; *) left=none ;; esac
    # Every row for the quick start; for the worked installer, which runs the
    # same steps, a few of each kind.
    if [ "$setup" = quick ]; then
        fail_steps=$steps kill_steps=$steps upgrade_moments='0.2 0.5 0.9 1.3 1.8'
        uninstall_moments='0.3 0.6 0.9 1.2' then_uninstall='files configurator' fresh_kills='record configurator'
        fresh_fail_steps=$steps every=1
    else
        fail_steps='journal grant' kill_steps='version configurator' upgrade_moments=0.9
        uninstall_moments=0.6 then_uninstall=configurator fresh_kills=configurator every=""
        fresh_fail_steps='grant configurator'
    fi
    # Failures of an upgrade over the installation in use.
    in_use "$setup"
    printf 'outcome=failure\r\n' >"$unix_dir/VTLDBConfig.test"
    snapshot >"$work/in-use.txt"
    run "$setup-upgrade-configurator-fails" "$setup"
    expect_exit "$setup-upgrade-configurator-fails" 4
    expect_state "$setup-upgrade-configurator-fails" "$work/in-use.txt"
    expect_configurator "$setup-upgrade-configurator-fails" install
    rm "$unix_dir/VTLDBConfig.test"
    snapshot >"$work/in-use.txt"
    for step in $fail_steps; do
        name="$setup-upgrade-fails-after-$step"
        run "$name" "$setup" "VTLSETUP_TEST_FAIL=$step"
        if [ "$step" = journal ]; then expect_exit "$name" 7; else expect_exit "$name" 4; fi
        expect_state "$name" "$work/in-use.txt"
        case $step in configurator) expect_configurator "$name" install ;; *) expect_configurator "$name" "" ;; esac
    done
    # Kills of an upgrade just after each step; the next Setup, refused for a
    # missing prerequisite, plays the journal back first.
    for step in $kill_steps; do
        name="$setup-upgrade-killed-at-$step"
        killed "$name" "$setup" "$step"
        no_iis
        run "$name-then-setup" "$setup"
        expect_exit "$name-then-setup" 7
        expect_state "$name" "$work/in-use.txt"
        expect_configurator "$name-then-setup" ""
        expect_tidy "$name"
        prerequisites
    done
    # Two runs at once: the second ends at its start (exit code 1) and
    # leaves the first one's journal alone, which the next run plays back.
    if [ -n "$every" ]; then
        hold "$setup-first-of-two" "$setup" grant
        run "$setup-second-of-two" "$setup"
        expect_exit "$setup-second-of-two" 1
        kill_held
        no_iis
        run "$setup-first-of-two-then-setup" "$setup"
        expect_exit "$setup-first-of-two-then-setup" 7
        expect_state "$setup-first-of-two" "$work/in-use.txt"
        prerequisites
    fi
    # At moments spread over an upgrade (the configurator takes 0.5 s), then
    # the next Setup completes it.
    for at in $upgrade_moments; do
        name="$setup-upgrade-killed-after-${at}s"
        printf 'delay=500\r\n' >"$unix_dir/VTLDBConfig.test"
        snapshot >"$work/in-use.txt"
        killed "$name" "$setup" "$at"
        run "$name-then-setup" "$setup"
        expect_exit "$name-then-setup" 0
        expect_installed "$name"
        expect_configurator "$name-then-setup" install
        back_in_use
    done
    # Killed upgrades followed by the uninstaller: the installation in use
    # comes back first, then goes as an uninstall takes it.
    for step in $then_uninstall; do
        name="$setup-upgrade-killed-at-$step-then-uninstall"
        killed "$name" "$setup" "$step"
        run "$name-next" uninstall
        expect_exit "$name-next" 0
        expect_removed "$name"
        expect_configurator "$name-next" uninstall
        in_use "$setup"
    done
    # Uninstall: a failure after the database went, then a kill there: each
    # next uninstall goes on (no record, no DbConfigure).
    run "$setup-uninstall-fails-after-database" uninstall VTLSETUP_TEST_FAIL=uninstall
    expect_exit "$setup-uninstall-fails-after-database" 1
    run "$setup-uninstall-fails-after-database-again" uninstall
    expect_exit "$setup-uninstall-fails-after-database-again" 0
    expect_removed "$setup-uninstall-fails-after-database"
    expect_configurator "$setup-uninstall-fails-after-database-again" ""
    in_use "$setup"
    killed "$setup-uninstall-killed-at-database" uninstall uninstall
    run "$setup-uninstall-killed-at-database-again" uninstall
    expect_exit "$setup-uninstall-killed-at-database-again" 0
    expect_removed "$setup-uninstall-killed-at-database"
    # Uninstalls killed at spread moments; then the uninstaller while its
    # entry stands, else Setup: removed, or installed whole and tidy.
    for at in $uninstall_moments; do
        name="$setup-uninstall-killed-after-${at}s"
        in_use "$setup"
        killed "$name" uninstall "$at"
        if reg_values "$registration" >/dev/null || wine_run reg query "$registration" /reg:64 >/dev/null 2>&1; then
            run "$name-then-uninstall" uninstall
            expect_exit "$name-then-uninstall" 0
            expect_removed "$name"
        else
            run "$name-then-setup" "$setup"
            expect_exit "$name-then-setup" 0
            if [ "$left" = none ]; then expect_installed "$name" anew; else expect_installed "$name"; fi
            # A killed uninstall keeps no journal: its temporary folders stay
            # (the guide says so); no second uninstaller all the same.
            : >"$work/killed-temp.txt"
            expect_tidy "$name"
        fi
    done
    # A fresh install: failures after each step leave nothing; the
    # configurator's uninstall only for a database this run made.
    fresh
    for step in $fresh_fail_steps; do
        name="$setup-fresh-fails-after-$step"
        run "$name" "$setup" "VTLSETUP_TEST_FAIL=$step"
        if [ "$step" = journal ]; then expect_exit "$name" 7; else expect_exit "$name" 4; fi
        expect_state "$name" "$work/fresh.txt"
        case $step in
        configurator) expect_configurator "$name" "install uninstall" ;;
        *) expect_configurator "$name" "" ;;
        esac
    done
    # Killed fresh installs; the next run: Setup (refused) or the uninstaller.
    for step in $fresh_kills; do
        name="$setup-fresh-killed-at-$step"
        killed "$name" "$setup" "$step"
        no_iis
        run "$name-then-setup" "$setup"
        expect_exit "$name-then-setup" 7
        prerequisites
        expect_state "$name" "$work/fresh.txt"
        expect_tidy "$name"
        case $step in configurator) expect_configurator "$name-then-setup" uninstall ;; esac
        killed "$name-again" "$setup" "$step"
        run "$name-then-uninstall" uninstall
        expect_exit "$name-then-uninstall" 0
        # The one thing left: Tavrosen, the empty folder above the
        # installation folder, which the uninstaller's own copy still held
        # when the journal was played back.
        rmdir "$(dirname "$unix_dir")" 2>/dev/null || true
        expect_state "$name-then-uninstall" "$work/fresh.txt"
    done
    # A stray uninstaller (an uninstall cut off as it removed itself) goes at
    # the next Setup, which numbers its own unins000 again.
    [ -n "$every" ] || return 0
    mkdir -p "$unix_dir"
    cp "$bin/VTLDBConfig.exe" "$unix_dir/unins000.exe"
    run "$setup-stray-uninstaller" "$setup"
    expect_exit "$setup-stray-uninstaller" 0
    [ -f "$unix_dir/unins000.dat" ] && ! ls "$unix_dir"/unins001.* >/dev/null 2>&1 ||
        fail "$setup-stray-uninstaller: $(folder_state "$unix_dir")"
}

start=$(date +%s.%N)
# VTL_TRANSACTION_ONLY=quick|example|example64: one installer alone.
for setup in quick example example64; do
    case ${VTL_TRANSACTION_ONLY:-$setup} in "$setup") ;; *) continue ;; esac
    [ -f "$work/$setup.exe" ] || continue
    if [ "$setup" = example64 ]; then use_folder "Program Files"; else use_folder "$pf32"; fi
    try "$setup"
done
printf 'transaction runs: %.0f s\n' "$(seconds_since "$start")"
[ "$failed" -eq 0 ] && echo "inno transaction: every run as expected"
exit "$failed"
