#!/bin/sh
# Writes the release zip, VTLSetup-<version>.zip, from a finished build: the
# DLL exactly as built and tested, the header and import libraries, the
# installer includes (NSIS, Inno Setup, the MSI custom actions and their WiX
# include) and examples, the stand-in programs, the authors'
# README and SHA256SUMS. Without SIGN_PFX the zip depends only on the commit:
# fixed order, one fixed time, no extra attributes.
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

for f in nsis/VTLSetup.nsh inno/VTLSetup.iss msi/VTLSetup.wxs include/VTLSetup.h include/VTLSilent.h dist/README.md; do
    [ -f "$src/$f" ] || fail "missing $f"
done
built=$(grep -v '^#' "$src/dist/built-files")
for f in $(echo "$built" | cut -d' ' -f1); do
    [ -f "$build/$f" ] || fail "missing $build/$f (run make build)"
done
examples=$(git -C "$src" ls-files examples)
[ -n "$examples" ] || fail "no examples tracked under examples/"

stage=$out/stage
rm -rf "$stage" "$out/$name.zip"
root=$stage/$name
mkdir -p "$root/include" "$root/nsis" "$root/inno" "$root/msi"
echo "$built" | while read -r from to; do
    mkdir -p "$root/$(dirname "$to")"
    cp "$build/$from" "$root/$to"
done
cp "$src/include/VTLSetup.h" "$src/include/VTLSilent.h" "$root/include/"
cp "$src/nsis/VTLSetup.nsh" "$root/nsis/"
cp "$src/inno/VTLSetup.iss" "$root/inno/"
cp "$src/msi/VTLSetup.wxs" "$root/msi/"
cp "$src/dist/README.md" "$root/"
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

# What a clone and its umask must not decide: modes and times.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
# The one script an author runs as it is: examples/msi/build.sh.
find "$stage" -type f -name '*.sh' -exec chmod 755 {} +
(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r f; do sha256sum "$f"; done) \
    > "$stage/SHA256SUMS"
mv "$stage/SHA256SUMS" "$root/SHA256SUMS"
chmod 644 "$root/SHA256SUMS"
find "$stage" -exec touch -h -d "@$epoch" {} +

# Sorted names, no directory entries, no extra fields; zip writes DOS times
# in local time, so the zone is fixed too.
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out/$name.zip")
rm -rf "$stage"
echo "$out/$name.zip"
