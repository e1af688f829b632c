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

# The uninstall, with the stand-in configurator in an installation directory
# whose path has blanks. VTLDBConfig.test beside it chooses its outcome.
prefix=${VTL_WINEPREFIX:-$here/../build/wineprefix}
app="$prefix/drive_c/Program Files/Tavrosen Vantelio"
appwin='C:\Program Files\Tavrosen Vantelio'
rm -rf "$app"; mkdir -p "$app"
cp "$bin/VTLDBConfig.exe" "$app/"
marker() {
    if [ -e "$app/DbConfigure" ]; then echo "  DbConfigure: present"; else echo "  DbConfigure: absent"; fi
}
received() { echo "  the configurator received:"; echo "    $(cat "$app/VTLDBConfig.received")"; rm -f "$app/VTLDBConfig.received"; }
installed() {
    host SetProductInfo "$appwin\\" >/dev/null
    : >"$app/DbConfigure"; chmod a-w "$app/DbConfigure"  # read-only, as an installation leaves it
}

echo
echo "VTLSetup.dll demo: the uninstall"
step "installed: the record holds the directory, the DbConfigure marker is read-only"
installed; record; marker
step "uninstall: the configurator removes the database and reports success"
host --window VTLUnInstall; received; record; marker
step "installed again; this time the configurator fails"
installed
printf 'outcome=failure\n' >"$app/VTLDBConfig.test"
host --window VTLUnInstall; received; record; marker
step "no record: the uninstall is canceled before any launch"
host ClearProductInfo >/dev/null; rm -f "$app/VTLDBConfig.test"
host --window VTLUnInstall; record

chmod u+w "$app/DbConfigure" 2>/dev/null
rm -rf "$app"
