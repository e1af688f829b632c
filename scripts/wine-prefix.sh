#!/bin/sh
# Makes the project's private Wine prefix once: a fresh 32-bit prefix with
# the null graphics driver, so message boxes are real windows that nobody
# sees (the tests read and dismiss them).
set -eu
prefix=$1
[ -f "$prefix/.vtl-ready" ] && exit 0
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
timeout 300 wineboot -i >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# The desktop started at boot has no driver until the server restarts.
wineserver -k || true
wineserver -w || true
touch "$prefix/.vtl-ready"
