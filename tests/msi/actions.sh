#!/bin/sh
# msi_actions_test.exe under Wine: the configurator's install step in a
# folder of its own (with the stand-in configurator), then the code-page
# checks in a process under a Japanese locale (ANSI code page 932; skipped
# only on a machine without the generated ja_JP.UTF-8 locale).
# usage: actions.sh <msi_actions_test.exe> <VTLDBConfig.exe> <work folder>
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/tests/installer.sh"
rm -rf "$3"
mkdir -p "$3"
cp "$2" "$3/"
at_exit 'reg_drop "HKLM\\Software\\Tavrosen"'
reg_drop 'HKLM\Software\Tavrosen'
VTL_WINE_TIMEOUT=120 wine_run "$1" "$(winpath "$3")" | tr -d '\r'
if locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
    LC_ALL=ja_JP.UTF-8 VTL_WINE_TIMEOUT=120 wine_run "$1" --cp932 | tr -d '\r'
else
    echo "skipped: no ja_JP.UTF-8 locale for code page 932"
fi
