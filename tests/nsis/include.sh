#!/bin/sh
# Builds the include test installer twice, Unicode and ANSI, runs it and then
# its uninstaller silently under Wine, each watched by boxwatcher, and
# compares what they wrote and logged with what an installer author expects.
# The runs are silent, so the include answers the DLL's boxes itself: the
# watcher answers none, and names a box left open when its time runs out.
# Each build runs twice: with the prefix's own TEMP, and with TEMP and TMP
# holding a blank, "(", ")" and "#", which System reads as syntax in an
# unquoted DLL path.
# Then interactive.nsi runs without /S, its watcher answering the DLL's
# boxes as a person would: each box shown, owned as it always was, and the
# companion never extracted nor loaded.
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
odd_temp='C:\Temp (x) #1'
mkdir -p "$drive_c/Temp (x) #1"

# watch TEMP WATCHER-ARGS: the watched run, under TEMP when one is given.
# Wine takes TEMP and TMP from the prefix's registry, not from the Unix
# environment: a batch file sets them from VTL_TEMP and runs its arguments,
# which keep their characters on Wine's command line.
watch() {
    temp=$1
    shift
    if [ -z "$temp" ]; then
        wine_run "$watcher" --timeout 60000 --no-answer "$@" >/dev/null || true
    else
        printf '@echo off\r\nset "TEMP=%%VTL_TEMP%%"\r\nset "TMP=%%VTL_TEMP%%"\r\n%%*\r\n' > "$work/run.bat"
        VTL_TEMP=$temp wine_run cmd /c "$(winpath "$work/run.bat")" "$(winpath "$watcher")" --timeout 60000 --no-answer "$@" \
            >/dev/null || true
    fi
}

status=0
for unicode in true false; do
    work=$4/include-$unicode
    rm -rf "$work"
    mkdir -p "$work"
    # -WX: a warning from the include would fail authors who build that way.
    makensis -V2 -WX "-DUNICODE=$unicode" "-DDLL=$dll" "-DCOMPANION=$(dirname "$dll")/VTLSilent.dll" \
        "-DINCLUDE=$top/nsis/VTLSetup.nsh" \
        "-DCONFIGURATOR=$configurator" "-DOUT=$work/include.exe" "-DWORK=$(winpath "$work")" \
        "$here/include.nsi"
    # Lines only a Unicode installer writes: its texts can be other than ANSI.
    if [ "$unicode" = true ]; then
        sed 's/^unicode: //' "$here/include.expected"
    else
        sed '/^unicode: /d' "$here/include.expected"
    fi > "$work.expected"
    for temp in "" "$odd_temp"; do
        rm -rf "$work"/inst* "$work"/*.boxes "$work/results.txt" "$work/run.bat" "$work/silent.log"
        # A record left by a failed run would make CheckEnvironment refuse.
        reg_drop 'HKLM\Software\Tavrosen'
        watch "$temp" --log "$(winpath "$work/install.boxes")" -- "$(winpath "$work/include.exe")" /S
        # Run as a user would: the uninstaller copies itself away and returns.
        for uninstaller in "$work"/inst*/uninstall.exe; do
            watch "$temp" --log "$(winpath "$work/uninstall.boxes")" --last -- "$(winpath "$uninstaller")" /S
        done
        {
            tr -d '\r' 2>/dev/null < "$work/results.txt" || echo "no results.txt"
            sed 's/^/installer: /' "$work/install.boxes"
            sed 's/^/uninstaller: /' "$work/uninstall.boxes"
            tr -d '\r' < "$work/silent.log" | sed 's/^/log: /'
            ls "$work" | grep -v -e '\.boxes$' -e '^include\.exe$' -e '^results\.txt$' -e '^run\.bat$' \
                -e '^silent\.log$' |
                sed 's/^/left: /'
        } > "$work.txt"
        if diff -u "$work.expected" "$work.txt"; then
            echo "nsis include, Unicode $unicode, TEMP ${temp:-as set}: every call as expected"
        else
            status=1
        fi
    done

    # Interactive: no /S, so the include leaves every box to the person.
    shown=$work/interactive
    mkdir -p "$shown"
    makensis -V2 -WX "-DUNICODE=$unicode" "-DDLL=$dll" "-DCOMPANION=$(dirname "$dll")/VTLSilent.dll" \
        "-DINCLUDE=$top/nsis/VTLSetup.nsh" "-DOUT=$shown/interactive.exe" "-DWORK=$(winpath "$shown")" \
        "$here/interactive.nsi"
    reg_drop 'HKLM\Software\Tavrosen'
    start=$(date +%s.%N)
    wine_run "$watcher" --timeout 60000 --log "$(winpath "$shown/boxes.txt")" -- "$(winpath "$shown/interactive.exe")" \
        >/dev/null || true
    seconds=$(seconds_since "$start")
    {
        tr -d '\r' 2>/dev/null < "$shown/interactive.txt" || echo "no interactive.txt"
        sed 's/^/watcher: /' "$shown/boxes.txt"
        ls "$shown" | grep -v -e '^boxes\.txt$' -e '^interactive\.exe$' -e '^interactive\.txt$' | sed 's/^/left: /'
    } > "$shown.txt"
    if diff -u "$here/interactive.expected" "$shown.txt"; then
        echo "nsis include, Unicode $unicode, interactive: every box shown and answered in $(printf '%.1f' "$seconds") s:"
        sed -n 's/^watcher: /  /p' "$shown.txt"
    else
        status=1
    fi
done
exit $status
