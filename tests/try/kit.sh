#!/bin/sh
# vtl-try as the release zip ships it: the zip from make dist's own script,
# unpacked into a folder whose path holds a blank and parentheses, the NSIS
# example built in it, and the kit's tools/vtl-try run as it stands (its
# mode, its function files, the helpers and the DLL found beside it).
# usage: kit.sh BUILD_DIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
unpacked="$work/author (trial)"
mkdir -p "$unpacked"
work=$(cd "$work" && pwd)
zip=$(sh "$top/scripts/dist.sh" "$build" "$work/dist" | tail -n 1)
(cd "$unpacked" && unzip -q "$zip")
kit=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
[ -x "$kit/tools/vtl-try" ] || { echo "FAIL tools/vtl-try is not executable in the zip"; exit 1; }
(cd "$kit/examples/nsis" && makensis -V2 -WX -DWEB_ACCOUNT=Users Vantelio.nsi)
status=0
"$kit/tools/vtl-try" --arch win32 --mode silent --scenario present --scenario no-iis --verbose \
    "$kit/examples/nsis/VantelioSetup.exe" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL the kit's vtl-try: exit $status"; exit 1; }
echo "try kit: the zip's vtl-try runs as it stands"
