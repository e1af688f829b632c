#!/bin/sh
# The tests' zip as a Windows machine gets it: written by the release step
# from the build under test, unpacked into a folder of its own, and its
# run-tests.cmd run there under Wine, which must find every program, the DLL
# and the stand-ins beside each other and report every program passed.
# usage: tests_zip.sh SOURCE WIN32_BUILD WORKDIR
set -eu
src=$(cd "$1" && pwd)
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
sh "$src/scripts/dist.sh" "$build" "$work/dist" >/dev/null
zip=$(ls "$work"/dist/VTLSetup-*-tests.zip)
name=$(basename "$zip" .zip)

expected="$name/SHA256SUMS
$name/VTLDBConfig.exe
$name/VTLSetup.dll
$name/VTLSilent.dll
$name/boxwatcher.exe
$name/import_host_c.exe
$name/import_host_cpp.exe
$name/import_host_msvc.exe
$name/run-tests.cmd
$name/vtlhost.exe
$name/win32_tests.exe"
listed=$(unzip -Z1 "$zip")
if [ "$listed" != "$expected" ]; then
    printf 'the zip holds\n%s\ninstead of\n%s\n' "$listed" "$expected"
    exit 1
fi
# The release's own DLLs, byte for byte.
unzip -q "$zip" -d "$work/unpacked"
cmp "$build/bin/VTLSetup.dll" "$work/unpacked/$name/VTLSetup.dll"
cmp "$build/bin/VTLSilent.dll" "$work/unpacked/$name/VTLSilent.dll"
(cd "$work/unpacked/$name" && sha256sum -c --quiet SHA256SUMS)

cd "$work/unpacked/$name"
status=0
"$src/cmake/wine-run.sh" cmd /c run-tests.cmd > "$work/run.txt" 2>&1 || status=$?
tr -d '\r' < "$work/run.txt" | sed -n '/^== Summary/,$p'
if [ "$status" -ne 0 ] || ! tr -d '\r' < "$work/run.txt" | grep -qx 'All passed.'; then
    echo "run-tests.cmd: exit code $status"
    tr -d '\r' < "$work/run.txt" | grep -i -B2 -A8 'fail' | head -60
    exit 1
fi
cd /
rm -rf "$work"
