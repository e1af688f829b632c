#!/bin/sh
# msi_actions_test.exe under Wine: the configurator's install step and every
# entry point's repeated calls in a folder of its own (with the stand-in
# configurator), then the code-page checks in processes of their own: under
# a Japanese locale (ANSI code page 932; skipped only on a machine without
# the generated ja_JP.UTF-8 locale) and under a Georgian one, a locale with
# no ANSI code page of its own, for which Wine gives 65001 (Wine 8 ignores
# HKLM\System\CurrentControlSet\Control\Nls\CodePage\ACP; no generated
# locale is needed for what these checks convert).
# usage: actions.sh <msi_actions_test.exe> <VTLDBConfig.exe> <work folder>
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/tests/installer.sh"
rm -rf "$3"
mkdir -p "$3"
cp "$2" "$3/"
at_exit 'reg_drop "HKLM\\Software\\Tavrosen"'
reg_drop 'HKLM\Software\Tavrosen'
# Each run's lines shown, its exit code kept: a pipe would keep tr's.
status=0
out="$3/out.txt"
run() {
    code=0
    "$@" >"$out" 2>&1 || code=$?
    tr -d '\r' <"$out"
    [ "$code" -eq 0 ] || { echo "exit code $code"; status=1; }
}
run env VTL_WINE_TIMEOUT=240 "$top/cmake/wine-run.sh" "$1" "$(winpath "$3")"
if locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
    run env LC_ALL=ja_JP.UTF-8 VTL_WINE_TIMEOUT=120 "$top/cmake/wine-run.sh" "$1" --cp932
else
    echo "skipped: no ja_JP.UTF-8 locale for code page 932"
fi
run env LC_ALL=ka_GE.UTF-8 VTL_WINE_TIMEOUT=120 "$top/cmake/wine-run.sh" "$1" --utf8
exit $status
