#!/bin/sh
# The worked installers through vtl-try, as an author would try them: each
# built as its own test builds it (release layout, the stand-in
# configurator, an account Wine has), then the whole matrix in both
# prefixes, with a report. Every run must meet the contract (exit 0); the
# report must hold a testsuite per architecture with no failure, and every
# picture it shows must be there.
# inno64 is the Inno Setup one in 64-bit install mode (its registration in
# the 64-bit view), tried in the 64-bit prefix in the scenarios that
# uninstall.
# usage: worked.sh nsis|inno|inno64|msi BINDIR WORKDIR [ISCC]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
kind=$1 bin=$2 work=$3 iscc=${4:-}
rm -rf "$work"
. "$top/tests/release_layout.sh"
release_layout "$work" "$bin"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
set --
case $kind in
    nsis)
        makensis -V2 -WX -DWEB_ACCOUNT=Users "-DOUTFILE=$work/VantelioSetup.exe" "$work/release/examples/nsis/Vantelio.nsi"
        installer=$work/VantelioSetup.exe
        ;;
    inno | inno64)
        script=$top/examples/inno/Vantelio.iss
        if [ "$kind" = inno64 ]; then
            sed '/^\[Setup\]/a\
ArchitecturesAllowed=x86 x64\
ArchitecturesInstallIn64BitMode=x64' "$script" >"$work/release/examples/inno/Vantelio64.iss"
            script=$work/release/examples/inno/Vantelio64.iss
            grep -q '^ArchitecturesInstallIn64BitMode=x64' "$script" || { echo "no [Setup] to put the mode in"; exit 1; }
            set -- --arch win64 --scenario present --scenario configurator-fails-uninstall --scenario uninstall-no-record \
                --scenario temp-symbols
        fi
        # Compiled in a prefix of its own: the tests' prefixes stay as they are.
        VTL_WINEPREFIX="$work/iscc-prefix" sh "$top/scripts/wine-prefix.sh" "$work/iscc-prefix" win32
        VTL_WINEPREFIX="$work/iscc-prefix" VTL_WINE_TIMEOUT=180 "$top/cmake/wine-run.sh" "$iscc" /Q "/O$(winpath "$work")" \
            "/DVTLSetupSource=$(winpath "$bin/VTLSetup.dll")" "/DVTLSilentSource=$(winpath "$bin/VTLSilent.dll")" \
            "/DVTLConfigurator=$(winpath "$bin/VTLDBConfig.exe")" /DWebAccount=Users \
            "/DVTLInclude=$(winpath "$top/inno/VTLSetup.iss")" \
            "$(winpath "$script")" >"$work/iscc.txt" 2>&1 || { cat "$work/iscc.txt"; exit 1; }
        WINEPREFIX="$work/iscc-prefix" wineserver -k 2>/dev/null || true
        rm -rf "$work/iscc-prefix"
        installer=$work/VantelioSetup.exe
        ;;
    msi)
        cp "$bin/VTLSetupCA.dll" "$top/msi/VTLSetup.wxs" "$top/msi/wixl-fixups.sh" "$work/release/msi/"
        rm -f "$work/release/examples/msi/"*.msi
        sh "$work/release/examples/msi/build.sh" >/dev/null 2>"$work/wixl.txt" || { cat "$work/wixl.txt"; exit 1; }
        installer=$work/release/examples/msi/Vantelio.msi
        set -- --args WEB_ACCOUNT=Users
        ;;
esac

start=$(date +%s)
status=0
VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" --arch both --report "$work/report" --verbose "$@" "$installer" || status=$?
[ "$kind" != inno64 ] || arches=win64
echo "vtl-try: exit $status after $(($(date +%s) - start)) s"
[ "$status" -eq 0 ] || exit 1

junit=$work/report/junit.xml
for arch in ${arches:-win32 win64}; do
    grep -q "<testsuite name=\"$arch\" tests=\"[1-9][0-9]*\" failures=\"0\" errors=\"0\">" "$junit" ||
        { echo "junit.xml: no testsuite $arch without failures"; exit 1; }
done
! grep -q -e '<failure' -e '<error' "$junit" || { echo "junit.xml holds a failure or an error"; exit 1; }
pictures=$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$work/report/report.html")
[ -n "$pictures" ] || { echo "report.html shows no picture"; exit 1; }
for p in $pictures; do
    [ -s "$work/report/$p" ] || { echo "report.html shows $p, which is not there"; exit 1; }
done
echo "try $kind: every scenario met the contract in both prefixes; $(echo "$pictures" | wc -l) pictures"
