#!/bin/sh
# The worked installer examples/nsis/Vantelio.nsi, built around this build's
# DLL, companion and stand-in configurator and run under Wine, each run
# watched by boxwatcher within a time-out: its exit code, the lines the
# include logged, the folders it granted, what the record, the Programs and
# Features registration and the installation folder hold afterwards, and any
# copy of the companion left behind go to a transcript that is compared with
# example.expected. Silent runs (/S) must answer the
# DLL's boxes themselves, so their watcher answers none and names a box left
# open at the time-out; interactive runs show each box, which the watcher
# reads (with its owner) and answers as a person would. The wall time of
# each run is printed.
# usage: example.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
bin=$1
work=$2
. "$top/tests/installer.sh"
# The default folder, as a user would install: /D= cannot carry its blank
# through Wine's quoting. A 32-bit installer's $PROGRAMFILES is the 32-bit
# folder, "Program Files (x86)" on 64-bit Windows.
dir="C:\\$pf32\\Tavrosen\\Vantelio"
unix_dir="$drive_c/$pf32/Tavrosen/Vantelio"
key='HKLM\Software\Tavrosen\Vantelio'
registration='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrosen Vantelio'
cleanup() {
    drop_machine
    reg_drop "$registration"
    rm -rf "$drive_c/$pf32/Tavrosen"
}
# $TEMP\VantelioSetup.log, wherever the prefix keeps the user's TEMP.
setup_logs() { find "$drive_c/users" -name VantelioSetup.log 2>/dev/null; }

# One watched run: NAME WATCHER-ARGS. Its exit code, log lines and grants,
# then the record, the registration, the folder and any companion left in a
# temporary folder.
run() {
    name=$1
    shift
    rm -f "$work/boxes.txt"
    setup_logs | while IFS= read -r f; do rm -f "$f"; done
    start=$(date +%s.%N)
    wine_run "$bin/boxwatcher.exe" --timeout 30000 --log "$(winpath "$work/boxes.txt")" "$@" \
        >/dev/null 2>"$work/trace.txt" || true
    printf '%-40s %-8s %.1f s\n' "$name" "$(tail -n 1 "$work/boxes.txt")" \
        "$(seconds_since "$start")" >> "$work/times.txt"
    cat "$work/boxes.txt"
    setup_logs | while IFS= read -r f; do tr -d '\r' < "$f" | sed 's/^/log: /'; done
    granted "$work/trace.txt" | sed 's/^/granted: /'
    record_state
    if values=$(reg_values "$registration"); then
        printf '%s\n' "$values" | LC_ALL=C sort | sed 's/^/registration: /'
    else
        echo "registration: none"
    fi
    if [ ! -d "$unix_dir" ] && [ -d "$(dirname "$unix_dir")" ]; then
        # Tavrosen, the folder above: left empty, it is litter.
        echo "folder: none, its parent kept"
    else
        folder_state "$unix_dir"
    fi
    companions_left | sed 's/^/companion left: /'
}
install() { run "$1" --no-answer -- "$(winpath "$work/${2:-VantelioSetup.exe}")" /S; }
install_interactive() { run "$1" -- "$(winpath "$work/VantelioSetup.exe")"; }
uninstall() { run "$1" --no-answer --last -- "$dir\\Uninstall.exe" /S; }
# In a 64-bit prefix the record lies in Wow6432Node, the view the DLL reads,
# and the 64-bit view has none.
in_32bit_view() {
    [ "$pf32" = 'Program Files (x86)' ] || return 0
    wine_run reg query 'HKLM\Software\Wow6432Node\Tavrosen\Vantelio' /v VTL_Install_Path /reg:64 >/dev/null 2>&1 &&
        ! wine_run reg query 'HKLM\Software\Tavrosen\Vantelio' /reg:64 >/dev/null 2>&1
}
# The uninstaller's own exit code, as an author reads it on Windows: run in
# place with _?=, from a batch file (Wine's quoting would split the blank).
uninstall_in_place() {
    printf 'start /wait "" "%s\\Uninstall.exe" /S _?=%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$dir" "$dir" >"$work/uninstall.bat"
    run "$1" --no-answer -- cmd /c "$(winpath "$work/uninstall.bat")"
}
installed() { (cd "$bin" && wine_run vtlhost.exe IsVTLInstalled 2>/dev/null) | tr -d '\r' | sed -n 's/.*returned /IsVTLInstalled=/p'; }
outcome() { mkdir -p "$unix_dir" && printf 'outcome=%s\r\n' "$1" > "$unix_dir/VTLDBConfig.test"; }
newer_installed() {
    mkdir -p "$unix_dir"
    : > "$unix_dir/Web.config"
    : > "$unix_dir/DbConfigure"
    reg_set "$key" VTL_Install_Path "$dir"
    reg_set "$key" VTL_Version 3.3.5
}

# Built in the release layout, so the default paths of the example and of
# the include are the ones that find the DLL, the companion and the
# configurator. A second build grants an account that does not exist.
rm -rf "$work"
. "$top/tests/release_layout.sh"
release_layout "$work" "$bin"
makensis -V2 -WX -DWEB_ACCOUNT=Users "-DOUTFILE=$work/VantelioSetup.exe" "$work/release/examples/nsis/Vantelio.nsi"
makensis -V2 -WX "-DWEB_ACCOUNT=No such account" "-DOUTFILE=$work/NoAccountSetup.exe" \
    "$work/release/examples/nsis/Vantelio.nsi"
cleanup
at_exit cleanup
at_exit 'trace_grants off'
trace_grants on
prerequisites

{
    # Wine keeps no access lists to read back: the trace shows the one folder
    # granted, and a failed grant is logged and rolls back.
    echo "== install on a machine with every prerequisite"
    install install
    in_32bit_view || echo "record: not in the 32-bit view"
    installed
    echo "configurator received: $(cat "$unix_dir/VTLDBConfig.received")"

    echo "== uninstall, the configurator failing (run in place)"
    outcome failure
    uninstall_in_place "uninstall, configurator failing"
    echo "configurator received: $(cat "$unix_dir/VTLDBConfig.received")"

    echo "== uninstall without a record"
    reg_drop 'HKLM\Software\Tavrosen'
    uninstall "uninstall, no record"

    echo "== uninstall, the configurator missing"
    reg_set "$key" VTL_Install_Path "$dir"
    reg_set "$key" VTL_Version 3.3.4
    rm "$unix_dir/VTLDBConfig.exe" "$unix_dir/VTLDBConfig.test"
    uninstall "uninstall, configurator missing"

    echo "== uninstall, the configurator succeeding"
    cp "$bin/VTLDBConfig.exe" "$unix_dir/"
    uninstall uninstall

    echo "== install over a newer version"
    newer_installed
    install "install over 3.3.5"
    cleanup
    prerequisites

    echo "== install, the configurator failing"
    outcome failure
    install "install, configurator failing"

    echo "== install, the grant failing"
    install "install, unknown account" NoAccountSetup.exe

    for missing in 'SYSTEM\CurrentControlSet\Services\W3SVC' 'Software\Microsoft\.NETFramework' \
        'Software\Microsoft\DataAccess'; do
        echo "== install without $missing"
        reg_drop "HKLM\\$missing"
        install "install without ${missing##*\\}"
        prerequisites
    done

    echo "== interactive: install without IIS"
    reg_drop 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'
    install_interactive "interactive, no IIS"
    prerequisites

    echo "== interactive: install over a newer version"
    newer_installed
    install_interactive "interactive, over 3.3.5"
} > "$work/transcript.txt"

cat "$work/times.txt"
# In a 64-bit prefix the same runs, in the 32-bit folder and view.
sed "s/C:\\\\Program Files\\\\/C:\\\\$pf32\\\\/g" "$here/example.expected" > "$work/expected.txt"
diff -u "$work/expected.txt" "$work/transcript.txt"
echo "nsis example: every run as expected"
