#!/bin/sh
# A machine's own values among the keys the tests share with it: placed
# before every Wine test of a prefix, and checked after the last one. Each
# test in between must leave them as it found them, values and subkeys alike,
# and must not delete and make again a key the machine had.
#   place  saves the keys, then adds to each a text and a number value and a
#          subkey with a value, and (win32_tests.exe --place-sentinels) a
#          subkey with a class name and a volatile subkey below it, which a
#          key deleted and made again loses; in a 64-bit prefix the 64-bit
#          view of the redirected keys too. Then saves what they hold. The
#          prefix's wineserver is made persistent: volatile keys live only
#          as long as it runs.
#   check  compares the keys with what place left, checks the sentinels and
#          that the tests' own key is gone, then puts back what was there
#          before and stops the persistent wineserver
#   snapshot DIR  writes the keys as they are now into DIR (for the kill test)
# usage: machine.sh place|check WORKDIR WIN32_TESTS | snapshot DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
. "$top/tests/installer.sh"
mode=$1
work=$2
tests_exe=${3:-}

# The prefix's own architecture, read from its registry as wine-run.sh does.
if grep -q '^#arch=win64' "$VTL_WINEPREFIX/system.reg" 2>/dev/null; then arch=win64; else arch=win32; fi
# Each shared key with the view it is read in: /reg:32 always; in a 64-bit
# prefix the redirected ones through /reg:64 as well.
keys_and_views() {
    printf '%s\n' "$shared_keys" | sed 's|$| /reg:32|'
    [ "$arch" = win64 ] || return 0
    printf '%s\n' "$shared_keys" | grep -v 'SYSTEM' | sed 's|$| /reg:64|'
}

# reg export of each shared key and view into DIR/N.reg (none: absent), and
# as UTF-8 text into DIR/N.txt.
snapshot() {
    rm -rf "$1"
    mkdir -p "$1"
    _i=0
    keys_and_views | while IFS= read -r _line; do
        _key=${_line% *}
        _view=${_line##* }
        if wine_run reg export "$_key" "$(winpath "$1/$_i.reg")" /y "$_view" >/dev/null 2>&1; then
            iconv -f UTF-16 -t UTF-8 "$1/$_i.reg" | tr -d '\r' > "$1/$_i.txt"
        else
            rm -f "$1/$_i.reg"
            echo "(absent)" > "$1/$_i.txt"
        fi
        _i=$((_i + 1))
    done
}

server() { WINEARCH=$arch WINEPREFIX=$VTL_WINEPREFIX wineserver "$@"; }

case $mode in
place)
    rm -rf "$work"
    mkdir -p "$work"
    server -k 2>/dev/null || true
    server -w 2>/dev/null || true
    server -p >/dev/null 2>&1 </dev/null
    snapshot "$work/before"
    # Markers of a run that never got to its check are no machine's own.
    if cat "$work"/before/*.txt | grep -q 'VTL machine'; then
        echo "removing the markers an interrupted run left"
        keys_and_views | while IFS= read -r line; do
            key=${line% *}
            view=${line##* }
            for sub in 'VTL machine sentinel' 'VTL machine subkey'; do
                wine_run reg delete "$key\\$sub" /f "$view" >/dev/null 2>&1 || true
            done
            for value in 'VTL machine value' 'VTL machine number'; do
                wine_run reg delete "$key" /v "$value" /f "$view" >/dev/null 2>&1 || true
            done
        done
        snapshot "$work/before"
    fi
    keys_and_views | while IFS= read -r line; do
        key=${line% *}
        view=${line##* }
        # Direct reg calls: these must outlive the script.
        wine_run reg add "$key" /v 'VTL machine value' /d 'left by the machine, 3.9.9' /f "$view" >/dev/null
        wine_run reg add "$key" /v 'VTL machine number' /t REG_DWORD /d 7 /f "$view" >/dev/null
        wine_run reg add "$key\\VTL machine subkey" /v Kept /d yes /f "$view" >/dev/null
    done
    (cd "$(dirname "$tests_exe")" && wine_run "$(basename "$tests_exe")" --place-sentinels)
    snapshot "$work/placed"
    echo "machine values placed in every shared key"
    ;;
check)
    [ -d "$work/placed" ] || { echo "nothing placed in $work"; exit 1; }
    snapshot "$work/after"
    status=0
    i=0
    keys_and_views > "$work/keys"
    while IFS= read -r line; do
        if ! diff -u "$work/placed/$i.txt" "$work/after/$i.txt" > "$work/$i.diff"; then
            echo "changed by the tests: $line"
            head -40 "$work/$i.diff"
            status=1
        fi
        i=$((i + 1))
    done < "$work/keys"
    (cd "$(dirname "$tests_exe")" && wine_run "$(basename "$tests_exe")" --check-sentinels) || status=1
    if wine_run reg query 'HKLM\Software\VTLSetup tests' /reg:32 >/dev/null 2>&1; then
        echo "the tests' own key HKLM\\Software\\VTLSetup tests is left"
        status=1
    fi
    # What was there before the sentinels, whatever the comparison said.
    i=0
    while IFS= read -r line; do
        key=${line% *}
        view=${line##* }
        wine_run reg delete "$key" /f "$view" >/dev/null 2>&1 || true
        [ ! -f "$work/before/$i.reg" ] || wine_run reg import "$(winpath "$work/before/$i.reg")" "$view" >/dev/null 2>&1
        i=$((i + 1))
    done < "$work/keys"
    server -k 2>/dev/null || true
    [ "$status" -ne 0 ] || echo "every shared key as the machine had it"
    exit "$status"
    ;;
snapshot)
    snapshot "$work"
    ;;
*)
    echo "usage: machine.sh place|check WORKDIR WIN32_TESTS | snapshot DIR" >&2
    exit 2
    ;;
esac
