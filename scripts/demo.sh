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
reg_add() { run reg add "$@" /f >/dev/null 2>&1; }
reg_del() { run reg delete "$@" /f >/dev/null 2>&1; }
drive_c="${VTL_WINEPREFIX:-$here/../build/wineprefix}/drive_c"

reg_del 'HKLM\Software\Tavrosen'
reg_del 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'
reg_del 'HKLM\Software\Microsoft\.NETFramework'
reg_del 'HKLM\Software\Microsoft\DataAccess'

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

echo
echo "VTLSetup.dll demo: the environment check"
step "a machine without IIS"
host --window CheckEnvironment
step "a machine with IIS 6, .NET Framework 2.0 and MDAC 2.8, nothing installed yet"
reg_add 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC\Parameters' /v MajorVersion /t REG_DWORD /d 6
reg_add 'HKLM\Software\Microsoft\.NETFramework\policy\v2.0' /v 50727 /d 50727-50727
reg_add 'HKLM\Software\Microsoft\DataAccess' /v FullInstallVer /d 2.81.1117.0
host IsVTLInstalled
host --window CheckEnvironment
step "Vantelio 3.4 is installed in C:\Sites\Vantelio (marker and Web.config present)"
mkdir -p "$drive_c/Sites/Vantelio"
: > "$drive_c/Sites/Vantelio/DbConfigure"
: > "$drive_c/Sites/Vantelio/Web.config"
host SetProductInfo 'C:\Sites\Vantelio\' >/dev/null
reg_add 'HKLM\Software\Tavrosen\Vantelio' /v VTL_Version /d 3.4
host IsVTLInstalled
host --window CheckEnvironment
step "the same version, 3.3.4, is installed"
reg_add 'HKLM\Software\Tavrosen\Vantelio' /v VTL_Version /d 3.3.4
host --window CheckEnvironment
host ClearProductInfo >/dev/null
rm -rf "$drive_c/Sites/Vantelio"
reg_del 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'
reg_del 'HKLM\Software\Microsoft\.NETFramework'
reg_del 'HKLM\Software\Microsoft\DataAccess'

# The uninstall, with the stand-in configurator in an installation directory
# whose path has blanks. VTLDBConfig.test beside it chooses its outcome.
app="$drive_c/Program Files/Tavrosen Vantelio"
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

echo
echo "VTLSetup.dll demo: the folder permission grant"
site="$drive_c/Sites/Vantelio"
rm -rf "$drive_c/Sites"
mkdir -p "$site/bin" "$site/App_Data" && touch "$site/Web.config" "$site/bin/Vantelio.dll"
echo "  C:\\Sites\\Vantelio holds:"
(cd "$site" && find . -mindepth 1 | sort | sed -e 's|^\./|    |' -e 's|/|\\|g')
step "the installer gives Users full access to the site's data folder (never to the programs), inherited by everything below"
host SetDirAccess 'C:\Sites\Vantelio\App_Data' Users
echo "  (this Wine keeps no access lists on files, so the grant cannot be read back here)"
step "an account that does not exist: the folder stays as it was"
host SetDirAccess 'C:\Sites\Vantelio\App_Data' NoSuchAccount
echo "  (the result is the merge's own code: 87 from Wine, 1332 from Windows; both leave 1332 as the last error)"
step "a folder that does not exist"
host SetDirAccess 'C:\Sites\Missing' Users
echo "  (the result is the read's own code; the message shows the last error, which Wine's read leaves as it was)"
rm -rf "$drive_c/Sites"
