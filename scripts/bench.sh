#!/bin/sh
# make bench: prints what loading VTLSetup.dll costs next to NSIS's
# nsExec.dll and a DLL importing kernel32 alone, then each export's main
# path against the bare Win32 calls. Figures only: nothing here passes or
# fails on time. Runs in the Wine prefix VTL_WINEPREFIX names.
set -eu
bin=$1
run=$(cd "$(dirname "$0")/../cmake" && pwd)/wine-run.sh
nsexec=/usr/share/nsis/Plugins/x86-ansi/nsExec.dll
cd "$bin"
export VTL_WINE_TIMEOUT=300  # a box nobody answers would block for ever
"$run" bench_load.exe "nsExec.dll=Z:$nsexec" VTLSetup.dll=VTLSetup.dll "kernel32 only=bench_plain.dll"
echo
"$run" bench_calls.exe VTLSetup.dll VTLDBConfig.exe
