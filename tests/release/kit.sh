#!/bin/sh
# The release zip as an author gets it: it is written by make dist's own
# script, unpacked, checked against its SHA256SUMS, and both worked
# installers are built from its folders with their default paths alone,
# the MSI with its build script as the guide runs it (when wixl is there),
# all in a folder whose path holds a blank and parentheses.
# Each is then run silently, watched by the zip's own boxwatcher.exe, on a
# machine without the prerequisites: the kit's companion answers and logs
# the DLL's refusal, and the installer ends with the prerequisite's exit
# code. Then the guide's own lines for a test machine and for calls by hand
# run as they are written, and on that machine the NSIS example installs
# and the guide's uninstall lines remove it with exit code 0.
# usage: kit.sh BUILD_DIR ISCC WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
iscc=$2
work=$3
. "$top/tests/installer.sh"
rm -rf "$work"
unpacked="$work/author (trial)"
mkdir -p "$unpacked"
work=$(cd "$work" && pwd)
status=0
fail() { echo "FAIL $*"; status=1; }

zip=$(sh "$top/scripts/dist.sh" "$build" "$work/dist" | tail -n 1)
(cd "$unpacked" && unzip -q "$zip")
kit=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
(cd "$kit" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
cmp -s "$kit/tools/boxwatcher.exe" "$build/bin/boxwatcher.exe" || fail "tools/boxwatcher.exe is not the built one"
cmp -s "$kit/README.md" "$top/dist/README.md" || fail "README.md is not the guide"

(cd "$kit/examples/nsis" && makensis -V2 -WX Vantelio.nsi) || fail "the NSIS example does not build in the kit"
(cd "$kit/examples/inno" && VTL_WINE_TIMEOUT=120 wine_run "$iscc" /Q Vantelio.iss >"$work/iscc.txt" 2>&1) ||
    { cat "$work/iscc.txt"; fail "the Inno Setup example does not build in the kit"; }
# The guide's line, run as it stands: the script must be executable.
if command -v wixl >/dev/null 2>&1 && command -v msibuild >/dev/null 2>&1; then
    (cd "$kit" && examples/msi/build.sh >"$work/msi.txt" 2>&1 && [ -f examples/msi/Vantelio.msi ]) ||
        { cat "$work/msi.txt"; fail "the MSI example does not build in the kit"; }
fi

# The guide's own lines: boxwatcher from the kit's tools folder. Silently
# the kit's companion answers the DLL's refusal and logs it (the watcher
# answers nothing), and each installer ends with the prerequisite's code.
drop_machine
refusal='VTLSetup: CheckEnvironment showed "Tavrosen Vantelio": "IIS 5 or later cannot be found. Please install first!"'
# Each row: the setup, its silent switches.
for run in "nsis/VantelioSetup.exe|/S" \
    "inno/Output/VantelioSetup.exe|/VERYSILENT /SUPPRESSMSGBOXES /LOG=$(winpath "$work/inno.log")"; do
    IFS='|' read -r setup switches <<RUN
$run
RUN
    rm -f "$work/boxes.txt" "$work/inno.log"
    find "$drive_c/users" -name VantelioSetup.log -exec rm -f {} + 2>/dev/null || true
    # shellcheck disable=SC2086 # the switches are separate words
    (cd "$kit" && wine_run tools/boxwatcher.exe --log "$(winpath "$work/boxes.txt")" --timeout 30000 --no-answer \
        -- "$(winpath "$kit/examples/$setup")" $switches >/dev/null 2>&1) || true
    expected=$(printf 'exit=7\n%s\nVTLSetup: CheckEnvironment returned 0' "$refusal")
    actual=$(tr -d '\r' <"$work/boxes.txt"
        { find "$drive_c/users" -name VantelioSetup.log -exec cat {} +; cat "$work/inno.log"; } 2>/dev/null | tr -d '\r' |
            sed -n 's/^\([0-9][0-9-]* [0-9:.]*  *\)\{0,1\}\(VTLSetup: \)/\2/p')
    [ "$expected" = "$actual" ] || fail "$setup on a bare machine:
--- expected
$expected
--- actual
$actual"
done

# The guide's lines that prepare a test machine and call exports by hand,
# run as written from the kit's folder: the check then passes, the folder
# just recorded holds no installation, and the record goes again.
{
    printf '@echo off\r\n'
    grep -e '^reg add ' -e '^tools\\vtlhost\.exe ' "$kit/README.md" | sed 's/$/\r/'
} >"$work/guide.bat"
calls=$(cd "$kit" && wine_run cmd /c "$(winpath "$work/guide.bat")" 2>/dev/null | tr -d '\r' |
    sed -n 's/^\([A-Za-z]*\)(.*/\1/p; s/^ *returned /returned /p' | paste -d ' ' - -)
expected_calls='SetProductInfo returned 1
IsVTLInstalled returned 0
CheckEnvironment returned 1
ClearProductInfo returned 1'
! record_values >/dev/null || fail "the guide's lines by hand left a record"
[ "$calls" = "$expected_calls" ] || fail "the guide's lines:
--- expected
$expected_calls
--- actual
$calls"

# A whole life on that machine by the guide's lines: the NSIS example built
# for an account the machine has, installed silently, and removed in place
# by the guide's batch lines, which echo the uninstaller's exit code. A
# 32-bit installer's folder is "Program Files (x86)" on 64-bit Windows.
(cd "$kit/examples/nsis" && makensis -V2 -WX -DWEB_ACCOUNT=Users -DOUTFILE=UsersSetup.exe Vantelio.nsi) ||
    fail "the NSIS example does not build for another account"
code=0
(cd "$kit" && VTL_WINE_TIMEOUT=60 wine_run examples/nsis/UsersSetup.exe /S) || code=$?
[ "$code" -eq 0 ] || fail "the NSIS example ended with $code on the guide's test machine"
{
    printf '@echo off\r\n'
    sed -n '/^start \/wait "" /p; /^echo %ERRORLEVEL%$/p' "$kit/README.md" |
        sed "s/C:\\\\Program Files\\\\/C:\\\\$pf32\\\\/g; s/$/\r/"
} >"$work/uninstall.bat"
code=$(VTL_WINE_TIMEOUT=60 wine_run cmd /c "$(winpath "$work/uninstall.bat")" 2>/dev/null | tr -d '\r')
[ "$code" = 0 ] || fail "the guide's uninstall lines echoed '$code', not 0"
! record_values >/dev/null || fail "the record outlived the uninstall"
rm -rf "$drive_c/$pf32/Tavrosen"
drop_machine

[ "$status" -eq 0 ] && echo "release kit: checked, both examples build and refuse a bare machine"
exit "$status"
