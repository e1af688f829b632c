#!/bin/sh
# The release zip as an author gets it: it is written by make dist's own
# script, unpacked, checked against its SHA256SUMS, and both worked
# installers are built from its folders with their default paths alone.
# Each is then run, watched by the zip's own boxwatcher.exe, on a machine
# without the prerequisites: the DLL's refusal is read and answered, and the
# installer ends with its refusal's exit code.
# usage: kit.sh BUILD_DIR ISCC WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
iscc=$2
work=$3
. "$top/tests/installer.sh"
rm -rf "$work"
mkdir -p "$work/unpacked"
work=$(cd "$work" && pwd)
status=0
fail() { echo "FAIL $*"; status=1; }

zip=$(sh "$top/scripts/dist.sh" "$build" "$work/dist" | tail -n 1)
(cd "$work/unpacked" && unzip -q "$zip")
kit=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
(cd "$kit" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
cmp -s "$kit/tools/boxwatcher.exe" "$build/bin/boxwatcher.exe" || fail "tools/boxwatcher.exe is not the built one"
cmp -s "$kit/README.md" "$top/dist/README.md" || fail "README.md is not the guide"

(cd "$kit/examples/nsis" && makensis -V2 -WX Vantelio.nsi) || fail "the NSIS example does not build in the kit"
(cd "$kit/examples/inno" && VTL_WINE_TIMEOUT=120 wine_run "$iscc" /Q Vantelio.iss >"$work/iscc.txt" 2>&1) ||
    { cat "$work/iscc.txt"; fail "the Inno Setup example does not build in the kit"; }

# The guide's own lines: boxwatcher from the kit's tools folder.
drop_machine
refusal='IIS 5 or later cannot be found. Please install first!'
# Each row: the setup, its silent switches, the refusal's exit code and the
# box's owner.
for run in "nsis/VantelioSetup.exe|/S|2|none" \
    "inno/Output/VantelioSetup.exe|/VERYSILENT /SUPPRESSMSGBOXES|1|TWizardForm"; do
    IFS='|' read -r setup switches code owner <<RUN
$run
RUN
    rm -f "$work/boxes.txt"
    # shellcheck disable=SC2086 # the switches are separate words
    (cd "$kit" && wine_run tools/boxwatcher.exe --log "$(winpath "$work/boxes.txt")" --timeout 60000 \
        -- "$(winpath "$kit/examples/$setup")" $switches >/dev/null 2>&1) || true
    expected=$(printf 'box owner=%s|caption=Tavrosen Vantelio|text=%s\nexit=%s' "$owner" "$refusal" "$code")
    actual=$(tr -d '\r' <"$work/boxes.txt")
    [ "$expected" = "$actual" ] || fail "$setup on a bare machine:
--- expected
$expected
--- actual
$actual"
done
drop_machine

[ "$status" -eq 0 ] && echo "release kit: checked, both examples build and refuse a bare machine"
exit "$status"
