#!/bin/sh
# Builds the release's binaries twice, from two copies of the sources in
# folders of different names and lengths, a few seconds apart, and compares
# them byte for byte, and with those of the build under test when one is
# named: no time stamp and no path may get into any of them.
# usage: reproducible.sh SOURCE WORKDIR [BUILD_UNDER_TEST]
set -eu
src=$(cd "$1" && pwd)
work=$2
tested=${3:-}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

copy_sources() {
    mkdir -p "$1"
    if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
        (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar cf -) | tar xf - -C "$1"
    else
        (cd "$src" && tar cf - --exclude=./build .) | tar xf - -C "$1"
    fi
}

files=$(grep -v '^#' "$src/dist/built-files" | cut -d' ' -f1)
build() {
    # No GoogleTest: the test programs are not part of a release.
    cmake -S "$1" -B "$1/build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
        -DGTEST_SOURCE_DIR=/nonexistent >/dev/null
    cmake --build "$1/build" -j "$(nproc 2>/dev/null || echo 2)" --target VTLSetup VTLSilent VTLSetupCA import_libs vtlhost VTLDBConfig boxwatcher \
        >/dev/null
}

copy_sources "$work/a"
copy_sources "$work/second-copy-elsewhere"
build "$work/a"
sleep 2
build "$work/second-copy-elsewhere"

status=0
for f in $files; do
    one="$work/a/build/$f"
    two="$work/second-copy-elsewhere/build/$f"
    if ! cmp -s "$one" "$two"; then
        echo "differs between the two builds: $f"
        cmp -l "$one" "$two" | head -5
        status=1
    fi
    if [ -n "$tested" ] && ! cmp -s "$one" "$tested/$f"; then
        echo "differs from the build under test: $f"
        status=1
    fi
    # A build path would make the release depend on where it was built.
    if grep -q -a -e "$work" "$one"; then
        echo "holds its build path: $f"
        status=1
    fi
    echo "$(sha256sum "$one" | cut -c1-64)  $(sha256sum "$two" | cut -c1-64)  $f"
done
[ "$status" -eq 0 ] && echo "reproducible: both builds byte-identical"
rm -rf "$work"
exit "$status"
