#!/bin/sh
# The worked installer examples/nsis/Vantelio.nsi, built around this build's
# DLL and stand-in configurator and run silently under Wine, each run watched
# by boxwatcher: its boxes, its exit code, the folders it granted, and what
# the record, the Programs and Features registration and the installation
# folder hold afterwards go to a transcript that is compared with
# example.expected.
# usage: example.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
bin=$1
work=$2
. "$top/tests/installer.sh"
drive_c="$VTL_WINEPREFIX/drive_c"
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

# One watched run: its boxes, exit code and grants, then the record, the
# registration and the folder.
run() {
    rm -f "$work/boxes.txt"
    wine_run "$bin/boxwatcher.exe" --timeout 60000 --log "$(winpath "$work/boxes.txt")" "$@" \
        >/dev/null 2>"$work/trace.txt" || true
    cat "$work/boxes.txt"
    granted "$work/trace.txt" | sed 's/^/granted: /'
    if values=$(record_values); then
        printf '%s\n' "$values" | sed -n 's/^./record: &/p'
    else
        echo "record: none"
    fi
    if values=$(reg_values "$registration"); then
        printf '%s\n' "$values" | LC_ALL=C sort | sed 's/^/registration: /'
    else
        echo "registration: none"
    fi
    if [ -d "$unix_dir" ]; then
        echo "folder: $(cd "$unix_dir" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' |
            LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
    else
        echo "folder: none"
    fi
}
install() { run -- "$(winpath "$work/VantelioSetup.exe")" /S; }
uninstall() { run --last -- "$dir\\Uninstall.exe" /S; }
# In a 64-bit prefix the record lies in Wow6432Node, the view the DLL reads,
# and the 64-bit view has none.
in_32bit_view() {
    [ "$pf32" = 'Program Files (x86)' ] || return 0
    wine_run reg query 'HKLM\Software\Wow6432Node\Tavrosen\Vantelio' /v VTL_Install_Path /reg:64 >/dev/null 2>&1 &&
        ! wine_run reg query 'HKLM\Software\Tavrosen' /reg:64 >/dev/null 2>&1
}
# The uninstaller's own exit code, as an author reads it on Windows: run in
# place with _?=, from a batch file (Wine's quoting would split the blank).
uninstall_in_place() {
    printf 'start /wait "" "%s\\Uninstall.exe" /S _?=%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$dir" "$dir" >"$work/uninstall.bat"
    run -- cmd /c "$(winpath "$work/uninstall.bat")"
}
installed() { (cd "$bin" && wine_run vtlhost.exe IsVTLInstalled 2>/dev/null) | tr -d '\r' | sed -n 's/.*returned /IsVTLInstalled=/p'; }
outcome() { mkdir -p "$unix_dir" && printf 'outcome=%s\r\n' "$1" > "$unix_dir/VTLDBConfig.test"; }

# Built in the release layout, so the default paths of the example and of
# the include are the ones that find the DLL and the configurator.
rm -rf "$work"
mkdir -p "$work/release/bin" "$work/release/nsis" "$work/release/tools"
cp "$bin/VTLSetup.dll" "$work/release/bin/"
cp "$bin/VTLDBConfig.exe" "$work/release/tools/"
cp "$top/nsis/VTLSetup.nsh" "$work/release/nsis/"
cp -R "$top/examples" "$work/release/"
makensis -V2 -WX -DWEB_ACCOUNT=Users "-DOUTFILE=$work/VantelioSetup.exe" "$work/release/examples/nsis/Vantelio.nsi"
cleanup
at_exit cleanup
at_exit 'trace_grants off'
trace_grants on
prerequisites

{
    # Wine keeps no access lists to read back: the trace shows the one folder
    # granted, and a failed grant would show its box and roll back.
    echo "== install on a machine with every prerequisite"
    install
    in_32bit_view || echo "record: not in the 32-bit view"
    installed
    echo "configurator received: $(cat "$unix_dir/VTLDBConfig.received")"

    echo "== uninstall, the configurator failing (run in place)"
    outcome failure
    uninstall_in_place
    echo "configurator received: $(cat "$unix_dir/VTLDBConfig.received")"

    echo "== uninstall, the configurator succeeding"
    rm "$unix_dir/VTLDBConfig.test"
    uninstall

    echo "== install over a newer version"
    mkdir -p "$unix_dir"
    : > "$unix_dir/Web.config"
    : > "$unix_dir/DbConfigure"
    reg_set "$key" VTL_Install_Path "$dir"
    reg_set "$key" VTL_Version 3.3.5
    install
    cleanup
    prerequisites

    echo "== install, the configurator failing"
    outcome failure
    install
} > "$work/transcript.txt"

# In a 64-bit prefix the same runs, in the 32-bit folder and view.
sed "s/C:\\\\Program Files\\\\/C:\\\\$pf32\\\\/g" "$here/example.expected" > "$work/expected.txt"
diff -u "$work/expected.txt" "$work/transcript.txt"
echo "nsis example: every run as expected"
