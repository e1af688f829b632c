#!/bin/sh
# A machine's own values among the keys the tests share with it: placed
# before every Wine test of a prefix, and checked after the last one. Each
# test in between must leave them as it found them, values and subkeys alike.
#   place  saves the keys, then adds to each a text and a number value and a
#          subkey with a value, and saves what they then hold
#   check  compares the keys with what place left, then puts back what was
#          there before
# usage: machine.sh place|check WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
. "$top/tests/installer.sh"
mode=$1
work=$2

# reg export of each shared key, in the 32-bit view, into DIR/N.reg (none:
# absent), and as UTF-8 text into DIR/N.txt.
snapshot() {
    rm -rf "$1"
    mkdir -p "$1"
    _i=0
    while IFS= read -r _key; do
        if wine_run reg export "$_key" "$(winpath "$1/$_i.reg")" /y /reg:32 >/dev/null 2>&1; then
            iconv -f UTF-16 -t UTF-8 "$1/$_i.reg" | tr -d '\r' > "$1/$_i.txt"
        else
            rm -f "$1/$_i.reg"
            echo "(absent)" > "$1/$_i.txt"
        fi
        _i=$((_i + 1))
    done <<KEYS
$shared_keys
KEYS
}

case $mode in
place)
    rm -rf "$work"
    mkdir -p "$work"
    snapshot "$work/before"
    while IFS= read -r key; do
        # Direct reg calls: these must outlive the script.
        wine_run reg add "$key" /v 'VTL machine value' /d 'left by the machine, 3.9.9' /f /reg:32 >/dev/null
        wine_run reg add "$key" /v 'VTL machine number' /t REG_DWORD /d 7 /f /reg:32 >/dev/null
        wine_run reg add "$key\\VTL machine subkey" /v Kept /d yes /f /reg:32 >/dev/null
    done <<KEYS
$shared_keys
KEYS
    snapshot "$work/placed"
    echo "machine values placed in every shared key"
    ;;
check)
    [ -d "$work/placed" ] || { echo "nothing placed in $work"; exit 1; }
    snapshot "$work/after"
    status=0
    i=0
    while IFS= read -r key; do
        if ! diff -u "$work/placed/$i.txt" "$work/after/$i.txt" > "$work/$i.diff"; then
            echo "changed by the tests: $key"
            head -40 "$work/$i.diff"
            status=1
        fi
        # What was there before the sentinels, whatever the comparison said.
        wine_run reg delete "$key" /f /reg:32 >/dev/null 2>&1 || true
        [ ! -f "$work/before/$i.reg" ] || wine_run reg import "$(winpath "$work/before/$i.reg")" /reg:32 >/dev/null 2>&1
        i=$((i + 1))
    done <<KEYS
$shared_keys
KEYS
    [ "$status" -ne 0 ] || echo "every shared key as the machine had it"
    exit "$status"
    ;;
*)
    echo "usage: machine.sh place|check WORKDIR" >&2
    exit 2
    ;;
esac
