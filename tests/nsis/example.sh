#!/bin/sh
# The worked installer examples/nsis/Vantelio.nsi, built around this build's
# DLL and stand-in configurator and run silently under Wine, each run watched
# by boxwatcher: its boxes, its exit code, and what the record and the
# installation folder hold afterwards go to a transcript that is compared
# with example.expected.
# usage: example.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
bin=$1
work=$2
drive_c="${VTL_WINEPREFIX:-$top/build/wineprefix}/drive_c"
# The default folder, as a user would install: /D= cannot carry its blank
# through Wine's quoting.
dir='C:\Program Files\Tavrosen\Vantelio'
unix_dir="$drive_c/Program Files/Tavrosen/Vantelio"
key='HKLM\Software\Tavrosen\Vantelio'
. "$top/tests/installer.sh"
cleanup() {
    drop_machine
    rm -rf "$drive_c/Program Files/Tavrosen"
}

# One watched run: its boxes and exit code, then the record and the folder.
run() {
    rm -f "$work/boxes.txt"
    wine_run "$bin/boxwatcher.exe" --timeout 60000 --log "$(winpath "$work/boxes.txt")" "$@" >/dev/null || true
    cat "$work/boxes.txt"
    machine_state "$unix_dir"
}
install() { run -- "$(winpath "$work/VantelioSetup.exe")" /S; }
uninstall() { run --last -- "$dir\\Uninstall.exe" /S; }
installed() { (cd "$bin" && wine_run vtlhost.exe IsVTLInstalled) | tr -d '\r' | sed -n 's/.*returned /IsVTLInstalled=/p'; }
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
trap cleanup EXIT
prerequisites

{
    # Wine keeps no access lists to read back: a failed grant shows its box
    # and rolls back, so exit 0 without a box is the grant's 0.
    echo "== install on a machine with every prerequisite"
    install
    installed
    echo "configurator received: $(cat "$unix_dir/VTLDBConfig.received")"

    echo "== uninstall, the configurator failing"
    outcome failure
    uninstall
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

diff -u "$here/example.expected" "$work/transcript.txt"
echo "nsis example: every run as expected"
