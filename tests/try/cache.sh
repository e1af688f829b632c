#!/bin/sh
# vtl-try's own footing: a pristine prefix in its cache whose files were
# emptied or rewritten is found and made again before any run (and the
# run then passes); a disk too full for a scenario's prefix ends vtl-try
# with 2, saying so, never with a verdict on the installer.
# usage: cache.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=$1 work=$2
small=$work/small
[ ! -d "$small" ] || umount "$small" 2>/dev/null || true
rm -rf "$work"
. "$top/tests/release_layout.sh"
release_layout "$work" "$bin"
makensis -V1 -WX -DWEB_ACCOUNT=Users "-DOUTFILE=$work/VantelioSetup.exe" "$work/release/examples/nsis/Vantelio.nsi"
try() { VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" --arch win32 --mode silent --scenario no-iis "$work/VantelioSetup.exe"; }
failed=0

# A cache of its own (the tests' shared one stays whole): made by a first
# run, then two of its files spoilt as a run sharing them would.
export VTL_TRY_CACHE="$work/cache"
try >"$work/first.txt" 2>&1 || { echo "FAIL the first run: exit $?"; cat "$work/first.txt"; exit 1; }
pristine=$(find "$VTL_TRY_CACHE" -mindepth 1 -maxdepth 1 -name 'win32-*' ! -name '*.new.*' | head -n 1)
: >"$pristine/drive_c/windows/system32/kernel32.dll"
printf '[spoilt]\r\n' >"$pristine/drive_c/windows/win.ini"
status=0
try >"$work/spoilt.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! grep -q 'the pristine win32 prefix in the cache had changed (2 files: drive_c/windows/system32/kernel32.dll drive_c/windows/win.ini), made again' "$work/spoilt.txt" ||
    [ ! -s "$pristine/drive_c/windows/system32/kernel32.dll" ]; then
    echo "FAIL a spoilt pristine prefix: exit $status, expected 0 after it was found and made again"
    cat "$work/spoilt.txt"
    failed=1
fi

# A full disk: a small file system holding the cache with its pristine
# prefix and little room beside it.
mkdir -p "$small"
size=$(( $(du -sk "$pristine" | cut -f1) + 20480 ))
if mount -t tmpfs -o "size=${size}k" vtl-try-full "$small" 2>/dev/null; then
    cp -a "$VTL_TRY_CACHE" "$small/cache"
    status=0
    VTL_TRY_CACHE="$small/cache" try >"$work/full.txt" 2>&1 || status=$?
    umount "$small"
    if [ "$status" -ne 2 ] || ! grep -q 'is full' "$work/full.txt"; then
        echo "FAIL a full disk: exit $status, expected 2 saying the disk is full"
        cat "$work/full.txt"
        failed=1
    fi
else
    echo "cannot mount a small tmpfs here (not root?): the full disk is not tried"
fi

[ "$failed" -eq 0 ] || exit 1
echo "try cache: a spoilt pristine prefix made again, a full disk refused with 2"
