#!/bin/sh
# NSIS's own $VARIABLES go to makensis as written; the table's commands
# are called by name.
# shellcheck disable=SC2016,SC2317
# The NSIS steps' transaction, on the guide's quick start (quickstart.nsi):
# over an installation in use (3.3.0, the customer's App_Data\orders.db,
# the web account's grant) and over a bare machine, a failure after each
# step of install, upgrade and uninstall, a kill just after each step (the
# whole Wine tree frozen in a freezer cgroup, then killed), a kill in the
# middle of an undo, two runs at once and kills at timed moments; each
# followed by the next run (installer or uninstaller). Afterwards the
# machine must be as the row says: "before" (files byte for byte, the
# record, the Programs and Features entry, App_Data's mode, no journal, no
# temporary folder of a killed run) or "removed". The transcript (exit
# codes, the configurator's runs, the access lists put back, the state
# comparisons) is compared with txn.expected.
# usage: txn.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
bin=$(cd "$1" && pwd)
work=$2
. "$top/tests/installer.sh"
dir="C:\\$pf32\\Tavrosen\\Vantelio"
unix_dir="$drive_c/$pf32/Tavrosen/Vantelio"
unix_parent="$drive_c/$pf32/Tavrosen"
key='HKLM\Software\Tavrosen\Vantelio'
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrosen Vantelio'
pause='C:\vtl-paused'
unix_pause="$drive_c/vtl-paused"
freezer=/sys/fs/cgroup/freezer

[ -w "$freezer" ] || { echo "no writable freezer cgroup at $freezer: the kill rows cannot run"; exit 1; }

rm -rf "$work"
mkdir -p "$work/kit/bin" "$work/kit/nsis" "$work/src"
work=$(cd "$work" && pwd)
cp "$bin/VTLSetup.dll" "$bin/VTLSilent.dll" "$work/kit/bin/"
cp "$top/nsis/VTLSetup.nsh" "$top/nsis/VTLSetupReasons.nsh" "$work/kit/nsis/"
cp "$bin/VTLDBConfig.exe" "$top/examples/site/Web.config" "$here/quickstart.nsi" "$work/src/"
# The release before: the same quick start, version 3.3.0.
sed 's/"3\.3\.4"/"3.3.0"/' "$here/quickstart.nsi" >"$work/src/old.nsi"
grep -q '"3.3.0"' "$work/src/old.nsi"
# build NAME SCRIPT [MAKENSIS-ARGS]: Setup-NAME.exe
build() {
    _name=$1 _script=$2
    shift 2
    (cd "$work/src" && makensis -V2 -WX "-X!addincludedir $work/kit/nsis" "-DOUT=$work/Setup-$_name.exe" \
        -DACCOUNT=Users '-DDATA=$INSTDIR\App_Data' "-D_VTLSETUP_PAUSE_FILE=$pause" "$@" "$_script")
}
build old old.nsi
build new quickstart.nsi
for step in uninstaller record grant configurator database; do
    build "fail-$step" quickstart.nsi "-D_VTLSETUP_FAIL_AFTER=$step"
done
for moment in begun files uninstaller record grant configurator committed undo-cleared database unregistered; do
    build "pause-$moment" quickstart.nsi "-D_VTLSETUP_PAUSE_AT=$moment"
done

# A persistent wineserver outside every cgroup: a killed run must not take
# the machine's registry with it.
arch=win32
! grep -q '^#arch=win64' "$VTL_WINEPREFIX/system.reg" || arch=win64
WINEARCH=$arch WINEPREFIX=$VTL_WINEPREFIX timeout 10 wineserver -p >/dev/null 2>&1 </dev/null || true

# Wine's desktop, started outside the box watcher's job: a desktop the
# watcher's installer starts first lives in the job and keeps it open until
# the time-out. A program of the prefix holds it for the whole script.
"$top/cmake/wine-run.sh" notepad.exe >/dev/null 2>&1 &
desktop_holder=$!
export desktop_holder
at_exit 'kill "$desktop_holder" 2>/dev/null || true'
sleep 2

cleanup() {
    rm -rf "$unix_parent" "$unix_pause" "$unix_pause.arm"
    # Temporary folders an interrupted earlier test left.
    find "$drive_c/users" "$drive_c/windows/temp" -path '*/ns*.tmp/VTLSetup.dll' 2>/dev/null |
        while IFS= read -r _f; do rm -rf "$(dirname "$_f")"; done
    reg_drop 'HKLM\Software\Tavrosen'
    reg_drop "$entry"
}
at_exit cleanup
at_exit 'wine_run reg delete "HKCU\\Software\\Wine\\Debug" /v RelayInclude /reg:32 /f >/dev/null 2>&1 || true'
keep_key "$entry"
# The configurator's starts and the access lists written, from a relay
# trace of every run.
wine_run reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
    /d 'kernel32.CreateProcessW;kernel32.CreateProcessA;advapi32.SetNamedSecurityInfoA;advapi32.SetNamedSecurityInfoW' \
    /reg:32 /f >/dev/null 2>&1
# traced COMMAND...: a Windows program under Wine with the relay trace on.
traced_wine() { VTL_WINEDEBUG=-all,+relay "$top/cmake/wine-run.sh" "$@"; }

# What the machine holds, a line each: the record, the entry, a journal
# pointer, every file of the installation with its digest, App_Data's mode,
# what lies beside the installation (an undo folder), a killed run's
# temporary folder holding the DLL.
state() {
    record_state
    if _e=$(reg_values "$entry"); then printf '%s\n' "$_e" | sed 's/^/entry: /'; else echo "entry: none"; fi
    ! wine_run reg query 'HKLM\Software\Tavrosen\Vantelio Setup' /reg:32 >/dev/null 2>&1 || echo "journal pointer: left"
    if [ -d "$unix_dir" ]; then
        (cd "$unix_dir" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r _f; do
            if [ -d "$_f" ]; then echo "dir: $_f $(stat -c %a "$_f")"; else echo "file: $_f $(md5sum <"$_f" | cut -c1-32)"; fi
        done)
    else
        echo "folder: none"
    fi
    [ ! -d "$unix_parent" ] || find "$unix_parent" -mindepth 1 -maxdepth 1 ! -name Vantelio -printf 'beside: %f\n' |
        LC_ALL=C sort
    find "$drive_c/users" "$drive_c/windows/temp" -path '*/ns*.tmp/VTLSetup.dll' 2>/dev/null | sed 's/^/temporary folder left: /'
}
# compare NAME: the state now against the one kept as NAME.
compare() {
    state >"$work/now.txt"
    if diff -u "$work/state-$1.txt" "$work/now.txt" >"$work/diff.txt"; then
        echo "state: as $1"
    else
        echo "state: NOT as $1"
        sed 's/^/  /' "$work/diff.txt"
    fi
}
keep_state() { state >"$work/state-$1.txt"; }

# The configurator's runs and the access lists put back in the trace of the
# runs since the last call.
traced() {
    configurator_runs "$work/trace.txt" | sed -n 's/^.*VTLDBConfig\.exe"* \([a-z]*\);;.*$/configurator: \1/p'
    sed -n 's/^.*:Call advapi32\.SetNamedSecurityInfoW([0-9a-f]* L"\([^"]*\)".*$/access list put back: \1/p' \
        "$work/trace.txt" | sed 's/\\\\/\\/g'
    : >"$work/trace.txt"
}
setup_logs() { find "$drive_c/users" -name VTLSetup.log 2>/dev/null; }
logged() {
    setup_logs | while IFS= read -r _f; do tr -d '\r' <"$_f" | grep -v 'returned\|showed' | sed 's/^/log: /'; rm -f "$_f"; done
}

# run NAME: the silent installer Setup-NAME.exe, watched; its exit code.
run() {
    rm -f "$work/boxes.txt"
    traced_wine "$bin/boxwatcher.exe" --timeout 60000 --no-answer --log "$(winpath "$work/boxes.txt")" \
        -- "$(winpath "$work/Setup-$1.exe")" /S >/dev/null 2>>"$work/trace.txt" || true
    echo "run $1: $(tail -n 1 "$work/boxes.txt")"
}
uninstall() {
    rm -f "$work/boxes.txt"
    traced_wine "$bin/boxwatcher.exe" --timeout 60000 --no-answer --log "$(winpath "$work/boxes.txt")" \
        --last -- "$dir\\Uninstall.exe" /S >/dev/null 2>>"$work/trace.txt" || true
    echo "uninstall: $(tail -n 1 "$work/boxes.txt")"
}

# _start_in CGROUP COMMAND...: COMMAND in the background, in CGROUP, with
# every process it starts.
_start_in() {
    _cg=$1
    shift
    mkdir -p "$_cg"
    VTL_WINEDEBUG=-all,+relay sh -c 'echo $$ >"$1/cgroup.procs"; shift; exec "$@"' sh "$_cg" "$@" \
        >/dev/null 2>>"$work/trace.txt" &
    _started=$!
}
# _kill CGROUP: frozen whole, every process killed, then thawed and gone.
_kill() {
    echo FROZEN >"$1/freezer.state"
    _i=0
    while ! grep -q FROZEN "$1/freezer.state"; do
        _i=$((_i + 1)); [ "$_i" -lt 200 ] || break; sleep 0.05
    done
    for _p in $(cat "$1/cgroup.procs"); do kill -9 "$_p" 2>/dev/null || true; done
    echo THAWED >"$1/freezer.state"
    # Killed processes leave the group once they have ended (a loaded
    # machine takes its time).
    _i=0
    while [ -n "$(cat "$1/cgroup.procs")" ]; do
        _i=$((_i + 1))
        [ "$_i" -lt 1200 ] || { echo "processes left in $1: $(cat "$1/cgroup.procs" | tr '\n' ' ')"; break; }
        for _p in $(cat "$1/cgroup.procs"); do kill -9 "$_p" 2>/dev/null || true; done
        sleep 0.05
    done
    rmdir "$1" 2>/dev/null || true
    wait "$_started" 2>/dev/null || true
}
# _paused: the armed run has reached its moment (at most a minute).
_paused() {
    _i=0
    while [ ! -e "$unix_pause" ]; do
        _i=$((_i + 1)); [ "$_i" -lt 600 ] || { echo "never reached its moment"; return 1; }; sleep 0.1
    done
}
# killed NAME: Setup-NAME.exe killed at its moment; killed_un: its
# uninstaller; killed_after NAME SECONDS: Setup-NAME.exe killed after a time.
kills=0
killed() {
    kills=$((kills + 1))
    rm -f "$unix_pause"; : >"$unix_pause.arm"
    _start_in "$freezer/vtl-txn-$$-$kills" "$top/cmake/wine-run.sh" "$(winpath "$work/Setup-$1.exe")" /S
    _paused && echo "killed $1 at its moment"
    _kill "$freezer/vtl-txn-$$-$kills"
}
killed_un() {
    kills=$((kills + 1))
    rm -f "$unix_pause"; : >"$unix_pause.arm"
    _start_in "$freezer/vtl-txn-$$-$kills" "$top/cmake/wine-run.sh" "$dir\\Uninstall.exe" /S
    _paused && echo "killed its uninstaller at its moment"
    _kill "$freezer/vtl-txn-$$-$kills"
}
killed_after() {
    kills=$((kills + 1))
    _start_in "$freezer/vtl-txn-$$-$kills" "$top/cmake/wine-run.sh" "$(winpath "$work/Setup-$1.exe")" /S
    sleep "$2"
    echo "killed $1 after a time"
    _kill "$freezer/vtl-txn-$$-$kills"
}
# busy NAME: Setup-NAME.exe held at its moment while the new installer runs.
busy() {
    kills=$((kills + 1))
    rm -f "$unix_pause"; : >"$unix_pause.arm"
    _start_in "$freezer/vtl-txn-$$-$kills" "$top/cmake/wine-run.sh" "$(winpath "$work/Setup-$1.exe")" /S
    _paused
    run new
    _kill "$freezer/vtl-txn-$$-$kills"
    echo "the held run killed"
}

# Machine states.
bare() { cleanup; prerequisites; }
# Vantelio 3.3.0 installed and in use: the customer's data, the grant.
in_use() {
    bare
    run old >>"$work/prepared.txt"
    printf 'orders of the customer\r\n' >"$unix_dir/App_Data/orders.db"
}
# Installed by Setup-NAME.exe, whose uninstaller is then the one run.
installed_by() {
    bare
    run "$1" >>"$work/prepared.txt"
    printf 'orders of the customer\r\n' >"$unix_dir/App_Data/orders.db"
}

cleanup
prerequisites
: >"$work/trace.txt"
keep_state removed
# What a successful upgrade over the installation in use leaves, for the
# timed kills that came too late to be undone.
in_use; run new >/dev/null; keep_state upgraded

# The table: a row's name, the machine it starts from (functions above,
# with arguments), what is done (one or more commands), the next run, and
# the state expected after it: "before" is the state right after the
# preparation.
while IFS='|' read -r name prepare action next expect; do
    [ -n "$name" ] || continue
    # VTL_TXN_ROWS: only the rows whose names it matches (a grep pattern).
    [ -z "${VTL_TXN_ROWS:-}" ] || printf '%s\n' "$name" | grep -q -- "$VTL_TXN_ROWS" || continue
    echo "== $name"
    eval "$prepare"
    logged >/dev/null
    : >"$work/trace.txt"
    keep_state before
    eval "$action"
    traced
    logged
    if [ -n "$next" ]; then
        eval "$next"
        traced
        logged
    fi
    compare "$expect"
done >"$work/transcript.txt" 2>&1 <<'TABLE'
upgrade, the configurator failing|in_use; failing|run new||before
upgrade, a failure after the uninstaller and entry|in_use|run fail-uninstaller||before
upgrade, a failure after the record|in_use|run fail-record||before
upgrade, a failure after the grant|in_use|run fail-grant||before
upgrade, a failure after the configurator|in_use|run fail-configurator||before
install, a failure after the uninstaller and entry|bare|run fail-uninstaller||before
install, a failure after the record|bare|run fail-record||before
install, a failure after the grant|bare|run fail-grant||before
install, a failure after the configurator|bare|run fail-configurator||before
uninstall, a failure after the database|installed_by fail-database|uninstall|run new; uninstall|removed
upgrade killed once begun|in_use|killed pause-begun|run fail-uninstaller|before
upgrade killed after the files|in_use|killed pause-files|run fail-uninstaller|before
upgrade killed after the uninstaller and entry|in_use|killed pause-uninstaller|run fail-uninstaller|before
upgrade killed after the record|in_use|killed pause-record|run fail-uninstaller|before
upgrade killed after the grant|in_use|killed pause-grant|run fail-uninstaller|before
upgrade killed after the configurator|in_use|killed pause-configurator|run fail-uninstaller|before
upgrade killed after its commit|in_use|killed pause-committed|run new|upgraded
upgrade killed while it is undone|in_use; failing|killed pause-undo-cleared|run fail-uninstaller|before
upgrade killed, the uninstaller next|in_use|killed pause-grant|uninstall|removed
upgrade killed after the configurator, the uninstaller next|in_use|killed pause-configurator|uninstall|removed
install killed once begun|bare|killed pause-begun|no_iis; run new; prerequisites|before
install killed after the files|bare|killed pause-files|no_iis; run new; prerequisites|before
install killed after the uninstaller and entry|bare|killed pause-uninstaller|no_iis; run new; prerequisites|before
install killed after the record|bare|killed pause-record|no_iis; run new; prerequisites|before
install killed after the grant|bare|killed pause-grant|no_iis; run new; prerequisites|before
install killed after the configurator|bare|killed pause-configurator|no_iis; run new; prerequisites|before
install killed after the configurator, the uninstaller next|bare|killed pause-configurator|uninstall|removed
uninstall killed after the database|installed_by pause-database|killed_un|uninstall|removed
uninstall killed after the entry|installed_by pause-unregistered|killed_un|uninstall|removed
two runs at once|in_use|busy pause-grant|run fail-uninstaller|before
TABLE

# Kills at timed moments: wherever they land, the next run finds the
# installation in use as it was, or upgraded when the kill came after the
# commit.
for delay in 0.15 0.3 0.45 0.6; do
    in_use
    logged >/dev/null
    keep_state before
    killed_after new "$delay" >/dev/null
    for _p in $(pgrep -f 'Setup-|VTLDBConfig|Au_'); do
        ! tr '\0' '\n' <"/proc/$_p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$VTL_WINEPREFIX" ||
            echo "still running after the kill: $(tr '\0' ' ' <"/proc/$_p/cmdline")" >>"$work/timed.txt"
    done
    run fail-uninstaller >>"$work/timed.txt"
    state >"$work/now.txt"
    if cmp -s "$work/now.txt" "$work/state-before.txt"; then
        echo "killed after $delay s: as before" >>"$work/timed.txt"
    elif cmp -s "$work/now.txt" "$work/state-upgraded.txt"; then
        echo "killed after $delay s: upgraded" >>"$work/timed.txt"
    else
        echo "killed after $delay s: NEITHER as before nor upgraded" >>"$work/timed.txt"
        diff -u "$work/state-before.txt" "$work/now.txt" >>"$work/timed.txt" || true
    fi
done
cat "$work/timed.txt"

status=0
sed "s/C:\\\\Program Files\\\\/C:\\\\$pf32\\\\/g" "$here/txn.expected" >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/transcript.txt" || status=1
! grep -q NEITHER "$work/timed.txt" || status=1
[ "$status" -eq 0 ] && echo "nsis transaction: every run as expected"
exit "$status"
