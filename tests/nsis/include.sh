#!/bin/sh
# Builds the include test installer twice, Unicode and ANSI, runs it and then
# its uninstaller silently under Wine, each watched by boxwatcher, and
# compares what they wrote and showed with what an installer author expects.
# usage: include.sh DLL CONFIGURATOR BOXWATCHER WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
dll=$1
configurator=$2
watcher=$3
. "$top/tests/installer.sh"
# The test installer writes and deletes the prerequisites itself.
keep_machine
watch() { wine_run "$watcher" --timeout 60000 "$@" >/dev/null || true; }

status=0
for unicode in true false; do
    work=$4/include-$unicode
    rm -rf "$work"
    mkdir -p "$work"
    # -WX: a warning from the include would fail authors who build that way.
    makensis -V2 -WX "-DUNICODE=$unicode" "-DDLL=$dll" "-DINCLUDE=$top/nsis/VTLSetup.nsh" \
        "-DCONFIGURATOR=$configurator" "-DOUT=$work/include.exe" "-DWORK=$(winpath "$work")" \
        "$here/include.nsi"
    watch --log "$(winpath "$work/install.boxes")" -- "$(winpath "$work/include.exe")" /S
    # Run as a user would: the uninstaller copies itself away and returns.
    for uninstaller in "$work"/inst*/uninstall.exe; do
        watch --log "$(winpath "$work/uninstall.boxes")" --last -- "$(winpath "$uninstaller")" /S
    done
    {
        tr -d '\r' 2>/dev/null < "$work/results.txt" || echo "no results.txt"
        sed 's/^/installer: /' "$work/install.boxes"
        sed 's/^/uninstaller: /' "$work/uninstall.boxes"
        ls "$work" | grep -v -e '\.boxes$' -e '^include\.exe$' -e '^results\.txt$' | sed 's/^/left: /'
    } > "$work.txt"
    if diff -u "$here/include.expected" "$work.txt"; then
        echo "nsis include, Unicode $unicode: every call as expected"
    else
        status=1
    fi
done
exit $status
