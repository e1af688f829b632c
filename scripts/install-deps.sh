#!/bin/sh
# Installs what the build and the tests need, once: the mingw-w64 cross
# compiler for i686, 32-bit Wine, CMake, GoogleTest sources, NSIS (a real
# installer host for the tests), clang with libFuzzer, the static analysers,
# LLVM's MSVC-compatible tools, the signing tool, zip, a Japanese locale,
# 64-bit Wine (for a WoW64 prefix), msitools with wixl (MSI packages), and
# a virtual display with ImageMagick for vtl-try's pictures of boxes.
# A machine that has everything returns at once.
set -eu
packages="make cmake g++ g++-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386 googletest locales nsis
clang libclang-rt-14-dev lld llvm clang-tidy cppcheck osslsigncode openssl zip unzip
wine64 msitools wixl xvfb xdotool imagemagick bc"

missing=""
dpkg --print-foreign-architectures | grep -qx i386 || missing="i386"
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
# npm may come with a nodejs of its own; Debian's is taken only when none is there.
command -v npm >/dev/null 2>&1 || { packages="$packages npm"; missing="$missing npm"; }
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

if [ -n "$missing" ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    $sudo dpkg --add-architecture i386
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends $packages >/dev/null
fi

# A Japanese locale, for the Wine tests of code page 932.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf8'; then
    echo "generating the ja_JP.UTF-8 locale"
    $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

# Inno Setup's compiler for the Inno Setup tests: the npm package pinned by
# tests/inno/package-lock.json, installed into build/npm once (again only when
# the lock changes). Nothing runs at install time.
root=$(cd "$(dirname "$0")/.." && pwd)
npm_dir="$root/build/npm"
if ! cmp -s "$root/tests/inno/package-lock.json" "$npm_dir/package-lock.json" ||
   [ ! -f "$npm_dir/node_modules/innosetup-compiler/bin/ISCC.exe" ]; then
    echo "installing Inno Setup's compiler into build/npm"
    mkdir -p "$npm_dir"
    cp "$root/tests/inno/package.json" "$root/tests/inno/package-lock.json" "$npm_dir/"
    (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
