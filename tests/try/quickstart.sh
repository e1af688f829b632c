#!/bin/sh
# The guide's quick start through vtl-try, as printed in dist/README.md:
# its NSIS script or its Inno Setup no-code script taken from the guide's
# Quick start, only the kit's folder and the account changed (Users, an
# account Wine has), built beside the kit's files laid out as the zip has
# them, then tried in every scenario in both architectures. Every run must
# meet the contract (exit 0).
# usage: quickstart.sh nsis|inno BINDIR WORKDIR [ISCC]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
kind=$1 bin=$2 work=$3 iscc=${4:-}
rm -rf "$work"
. "$top/tests/release_layout.sh"
release_layout "$work" "$bin"
mkdir -p "$work/release/inno"
cp "$top/inno/VTLSetup.iss" "$top/inno/VTLSetupReasons.iss" "$work/release/inno/"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
kit=$(winpath "$work/release")
src=$work/src
mkdir -p "$src"
cp "$bin/VTLDBConfig.exe" "$top/examples/site/Web.config" "$src/"

# The first block of LANGUAGE after the guide's "## Quick start".
guide_block() {
    awk -v lang="$1" '/^## Quick start/ { on = 1; next } on && /^## / { exit }
        on && $0 == "```" lang { block = 1; next } block && /^```/ { exit } block { print }' "$top/dist/README.md"
}
case $kind in
    nsis)
        # makensis runs here: the kit's folder as this system names it.
        guide_block nsis | sed "s|C:\\\\Kits\\\\VTLSetup-3\\.3\\.4|$work/release|g; s/\"IIS_IUSRS\"/\"Users\"/" \
            >"$src/quickstart.nsi"
        grep -q 'Users' "$src/quickstart.nsi" || { echo "FAIL the guide's NSIS quick start names no account to change"; exit 1; }
        (cd "$src" && makensis -V2 -WX quickstart.nsi)
        installer=$src/VantelioSetup.exe
        ;;
    inno)
        guide_block pascal | sed "s|C:\\\\Kits\\\\VTLSetup-3\\.3\\.4|$(printf '%s' "$kit" | sed 's/\\/\\\\/g')|g" >"$src/quickstart.iss"
        VTL_WINEPREFIX="$work/iscc-prefix" sh "$top/scripts/wine-prefix.sh" "$work/iscc-prefix" win32
        VTL_WINEPREFIX="$work/iscc-prefix" VTL_WINE_TIMEOUT=180 "$top/cmake/wine-run.sh" "$iscc" /Q "/O$(winpath "$src")" \
            /FQuickSetup /DVTLWebAccount=Users "$(winpath "$src/quickstart.iss")" >"$work/iscc.txt" 2>&1 ||
            { cat "$work/iscc.txt"; exit 1; }
        WINEPREFIX="$work/iscc-prefix" wineserver -k 2>/dev/null || true
        rm -rf "$work/iscc-prefix"
        installer=$src/QuickSetup.exe
        ;;
esac
[ -s "$installer" ] || { echo "FAIL the guide's $kind quick start built no installer"; exit 1; }

start=$(date +%s)
status=0
VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" --arch both --verbose "$installer" || status=$?
echo "vtl-try: exit $status after $(($(date +%s) - start)) s"
[ "$status" -eq 0 ] || exit 1
echo "try quickstart $kind: the guide's quick start met the contract in both prefixes"
