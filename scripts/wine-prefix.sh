#!/bin/sh
# Makes one of the project's private Wine prefixes once: a fresh prefix with
# the null graphics driver, so message boxes are real windows that nobody
# sees (the tests read and dismiss them). win32 (the default) is a 32-bit
# Windows; win64 a 64-bit one, where the 32-bit DLL and installers run under
# WoW64 and see the 32-bit registry view (Wow6432Node).
# usage: wine-prefix.sh PREFIX [win32|win64]
set -eu
prefix=$1
arch=${2:-win32}
[ -f "$prefix/.vtl-ready" ] && exit 0
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=$arch WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
timeout 300 wineboot -i >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# The desktop started at boot has no driver until the server restarts.
wineserver -k || true
wineserver -w || true
touch "$prefix/.vtl-ready"
