#!/bin/sh
# Runs a Windows program under Wine in the project's private prefix, quietly
# (VTL_WINEDEBUG=+relay for a trace), with the crash debugger off (it would
# hang the run) and a time limit.
here=$(cd "$(dirname "$0")" && pwd)
: "${VTL_WINEPREFIX:=$here/../build/wineprefix}"
export WINEPREFIX="$VTL_WINEPREFIX"
# A prefix is 32- or 64-bit for good: its own registry says which, whatever
# WINEARCH the caller's shell exports (one that disagrees fails every call).
case $(grep -m1 '^#arch=' "$WINEPREFIX/system.reg" 2>/dev/null) in
'#arch=win64') export WINEARCH=win64 ;;
*) export WINEARCH=win32 ;;
esac
# VTL_WINEDEBUG: channels a test reads (a relay trace, say); none otherwise.
export WINEDEBUG="${VTL_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY
exec timeout "${VTL_WINE_TIMEOUT:-600}" wine "$@"
