#!/bin/sh
# An installer's use of VTLSetup.dll, walked through vtlhost under the
# project's private Wine prefix. Each step prints the call, what it showed,
# its result and what the product key holds afterwards.
set -u
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/../cmake/wine-run.sh" "$@"; }
host() { (cd "$bin" && run vtlhost.exe --auto-ok "$@") | tr -d '\r'; }
record() {
    echo "  product key now:"
    if out=$(run reg query 'HKLM\Software\Tavrosen\Vantelio' 2>/dev/null); then
        out=$(echo "$out" | tr -d '\r' | grep -v -e '^$' -e '^HKEY')
        [ -n "$out" ] && echo "$out" | sed 's/^ */    /' || echo "    (no values)"
    else
        echo "    (absent)"
    fi
}
step() { echo; echo "== $1"; }

run reg delete 'HKLM\Software\Tavrosen' /f >/dev/null 2>&1

echo "VTLSetup.dll demo: the product registry record"
step "the installer records the installation directory (trailing backslash kept as given)"
host SetProductInfo 'C:\Sites\Vantelio\'; record
step "the database configurator reports success"
host SaveResult 1; record
step "the installer collects the result: read once"
host CheckResult; record
step "and again: nothing is pending any more"
host CheckResult; record
step "a report that is not exactly \"1\""
host SaveResult '1 (partly)'; record
host CheckResult; record
step "the record is cleared"
host ClearProductInfo; record
