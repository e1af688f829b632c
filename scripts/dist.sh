#!/bin/sh
# Writes the release zip, VTLSetup-<version>.zip, from a finished build: the
# DLL exactly as built and tested, the header and import libraries, the
# installer includes (NSIS, Inno Setup, the MSI custom actions and their WiX
# include) and examples, the stand-in programs, the authors' README and
# SHA256SUMS. Beside it VTLSetup-<version>-tests.zip: the test programs with
# the same DLLs and stand-ins and run-tests.cmd, to run the tests on a
# Windows machine. Without SIGN_PFX both depend only on the commit: fixed
# order, one fixed time, no extra attributes.
# usage: dist.sh WIN32_BUILD_DIR OUT_DIR
#   SIGN_PFX, SIGN_PASSWORD_FILE: sign the DLL and the programs first
#   SIGN_TIMESTAMP_URL: and time-stamp the signatures there
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
fail() { echo "dist: $*" >&2; exit 1; }

# The version the DLL's upgrade gate compares with.
version=$(sed -n 's/.*kProductVersion\[\] = "\([0-9.]*\)";.*/\1/p' "$src/checks/checks.h")
[ -n "$version" ] || fail "no product version in checks/checks.h"
name=VTLSetup-$version
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)}
[ -n "$epoch" ] || fail "not a git checkout: set SOURCE_DATE_EPOCH"

for f in nsis/VTLSetup.nsh nsis/VTLSetupReasons.nsh inno/VTLSetup.iss inno/VTLSetupReasons.iss msi/VTLSetup.wxs msi/wixl-fixups.sh include/VTLSetup.h include/VTLSilent.h \
    dist/README.md tools/vtl-try tools/vtl-try.d/table.sh; do
    [ -f "$src/$f" ] || fail "missing $f"
done
built=$(grep -v '^#' "$src/dist/built-files")
# The test programs, which load the DLL and find the stand-ins beside them.
test_programs="win32_tests.exe import_host_c.exe import_host_cpp.exe import_host_msvc.exe"
for f in $(echo "$built" | cut -d' ' -f1) $(for p in $test_programs; do echo "bin/$p"; done); do
    [ -f "$build/$f" ] || fail "missing $build/$f (run make build)"
done
examples=$(git -C "$src" ls-files examples)
[ -n "$examples" ] || fail "no examples tracked under examples/"

stage=$out/stage
rm -rf "$stage" "$out/$name.zip" "$out/$name-tests.zip"
root=$stage/$name
mkdir -p "$root/include" "$root/nsis" "$root/inno" "$root/msi"
echo "$built" | while read -r from to; do
    mkdir -p "$root/$(dirname "$to")"
    cp "$build/$from" "$root/$to"
done
cp "$src/include/VTLSetup.h" "$src/include/VTLSilent.h" "$root/include/"
cp "$src/nsis/VTLSetup.nsh" "$src/nsis/VTLSetupReasons.nsh" "$root/nsis/"
cp "$src/inno/VTLSetup.iss" "$src/inno/VTLSetupReasons.iss" "$root/inno/"
cp "$src/msi/VTLSetup.wxs" "$src/msi/wixl-fixups.sh" "$root/msi/"
cp "$src/dist/README.md" "$root/"
# vtl-try and its shell functions, beside the helpers it drives.
mkdir -p "$root/tools/vtl-try.d"
cp "$src/tools/vtl-try" "$root/tools/"
cp "$src/tools/vtl-try.d/"*.sh "$root/tools/vtl-try.d/"
echo "$examples" | while IFS= read -r f; do
    mkdir -p "$root/$(dirname "$f")"
    cp "$src/$f" "$root/$f"
done

if [ -n "${SIGN_PFX:-}" ]; then
    [ -n "${SIGN_PASSWORD_FILE:-}" ] || fail "SIGN_PFX needs SIGN_PASSWORD_FILE"
    # Every image among them: the DLL and the programs.
    set --
    while read -r from to; do
        case $to in *.dll | *.exe) set -- "$@" "$root/$to" ;; esac
    done <<IMAGES
$built
IMAGES
    sh "$src/scripts/sign.sh" "$SIGN_PFX" "$SIGN_PASSWORD_FILE" "$@"
fi

# The tests, flat in one folder: the release's own DLL and stand-ins (signed
# when it is), the test programs, and run-tests.cmd and its README.txt with
# Windows line ends.
tests=$stage/$name-tests
mkdir -p "$tests"
cp "$root/bin/VTLSetup.dll" "$root/bin/VTLSilent.dll" "$root/tools/vtlhost.exe" "$root/tools/VTLDBConfig.exe" \
    "$root/tools/boxwatcher.exe" "$tests/"
for p in $test_programs; do cp "$build/bin/$p" "$tests/"; done
sed 's/$/\r/' "$src/dist/run-tests.cmd" > "$tests/run-tests.cmd"
sed 's/$/\r/' "$src/dist/tests-README.txt" > "$tests/README.txt"

# What a clone and its umask must not decide: modes and times.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
# The scripts an author runs as they are: examples/msi/build.sh,
# msi/wixl-fixups.sh and tools/vtl-try (its function files are only sourced).
find "$stage" -type f -name '*.sh' ! -path '*/vtl-try.d/*' -exec chmod 755 {} +
chmod 755 "$root/tools/vtl-try"
for folder in "$root" "$tests"; do
    (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r f; do sha256sum "$f"; done) \
        > "$stage/SHA256SUMS"
    mv "$stage/SHA256SUMS" "$folder/SHA256SUMS"
    chmod 644 "$folder/SHA256SUMS"
done
find "$stage" -exec touch -h -d "@$epoch" {} +

# Sorted names, no directory entries, no extra fields; zip writes DOS times
# in local time, so the zone is fixed too.
for zip_name in "$name" "$name-tests"; do
    (cd "$stage" && find "$zip_name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out/$zip_name.zip")
done
rm -rf "$stage"
echo "$out/$name-tests.zip"
echo "$out/$name.zip"
