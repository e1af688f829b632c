#!/bin/sh
# Builds the NSIS host installer around the DLL, runs it silently under Wine
# and compares what it wrote with what an installer author expects.
# usage: run.sh DLL CONFIGURATOR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dll=$1
configurator=$2
work=$3
mkdir -p "$work"
rm -f "$work/results.txt"
makensis -V2 "-DOUT=$work/nsis_host.exe" "-DDLL=$dll" "-DDBCONFIG=$configurator" "$here/host.nsi"
"$here/../../cmake/wine-run.sh" "$work/nsis_host.exe" /S
tr -d '\r' < "$work/results.txt" | diff -u "$here/expected.txt" -
echo "nsis host: every result as expected"
