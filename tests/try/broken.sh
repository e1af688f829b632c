#!/bin/sh
# vtl-try on installers that break the contract: the worked NSIS installer
# with one fault put in, each tried in the scenario that shows it. Each
# must end vtl-try with exit 1, that scenario's row marked FAIL and the
# broken promise named. And vtl-try must refuse what it cannot run (exit 2).
# usage: broken.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=$1 work=$2
rm -rf "$work"
. "$top/tests/release_layout.sh"
release_layout "$work" "$bin"
script=$work/release/examples/nsis/Vantelio.nsi
failed=0

# NAME|ARCH|SCENARIO|PROMISE NAMED|FILE|SED ON THAT FILE|TIME LIMIT
# FILE is the worked script (nsi), the kit's include (nsh) or the refusals'
# table generated beside it (reasons): a fault the steps would not let a
# script make is put into the kit itself.
faults() {
    cat <<'FAULTS'
installs although CheckEnvironment said 0|win32|no-iis|A silent refusal ends with 7 for a missing prerequisite, 3 for a newer version (here 7): it ended with 0|nsi|s/^  \${VTLCheckMachine}$/  ${VTLCheckEnvironment} $0/|120
records the folder with a trailing backslash|win32|present|without a trailing backslash|nsi|/^  \${VTLInstallProduct} /a\  ${VTLSetProductInfo} "$INSTDIR\\" $0|120
grants the installation folder|win32|present|never the installation folder|nsi|/^  \${VTLInstallProduct} /a\  ${VTLSetDirAccess} "$INSTDIR" "${WEB_ACCOUNT}" $0|120
writes VTL_Version in the 64-bit view|win64|present|Write VTL_Version yourself, in the 32-bit view|nsh|/^!macro VTLInstallProduct /,/^!macroend$/s/SetRegView 32/SetRegView 64/|120
removes the files although VTLUnInstall said 0|win32|configurator-fails-uninstall|On 0 leave everything|nsi|s/^  \${VTLUninstallProduct}$/  ${VTLUnInstall} $0/|120
asks a question nobody answers in a silent run|win32|no-iis|hung until the time-out (8 s), on owner=none|caption=Tavrosen Vantelio Setup|text=Really go on?|buttons=Yes,No|nsi|/^Function .onInit$/a\  MessageBox MB_YESNO "Really go on?" IDYES +1|8
loses the installation in use on a failed upgrade|win32|upgrade-fails-in-use|A failed upgrade leaves the installation in use as it was: App_Data/orders.db|nsi|/^Function .onInit$/a\  RMDir /r "$INSTDIR"|120
grants the data folder to Everyone|win32|present|never a broad group or another account: C:\Program Files\Tavrosen\Vantelio\App_Data was granted to Everyone|nsh|s/\${VTLSetDirAccess} \$R2 `\${_account}`/${VTLSetDirAccess} $R2 `Everyone`/|120
grants a second time|win32|present|One grant, to one account: the run granted 2 times|nsi|/^  \${VTLInstallProduct} /a\  ${VTLSetDirAccess} "$INSTDIR\\App_Data" "${WEB_ACCOUNT}" $0|120
ends a silent refusal with 2|win32|no-iis|A silent refusal ends with 7 for a missing prerequisite, 3 for a newer version (here 7): it ended with 2|reasons|s/SetErrorLevel 7/SetErrorLevel 2/|120
FAULTS
}

n=0
faults | while IFS= read -r row; do
    # The promise may hold "|": the fields around it are taken from both ends.
    name=${row%%|*} rest=${row#*|}
    arch=${rest%%|*} rest=${rest#*|}
    scenario=${rest%%|*} rest=${rest#*|}
    limit=${rest##*|} rest=${rest%|*}
    edit=${rest##*|} rest=${rest%|*}
    file=${rest##*|} promise=${rest%|*}
    n=$((n + 1))
    # Each fault alone: the worked script and the include as shipped, one of them edited.
    cp "$top/nsis/VTLSetup.nsh" "$work/release/nsis/fault$n.nsh"
    cp "$script" "$work/release/examples/nsis/fault$n.nsi"
    case $file in
    nsi) edited=$work/release/examples/nsis/fault$n.nsi original=$script ;;
    # The refusals' exit codes, generated beside the include: its own copy.
    reasons)
        edited=$work/release/nsis/fault$n-reasons.nsh original=$work/release/nsis/VTLSetupReasons.nsh
        sed "s/VTLSetupReasons\.nsh\"/fault$n-reasons.nsh\"/" "$top/nsis/VTLSetup.nsh" >"$work/release/nsis/fault$n.nsh" ;;
    *) edited=$work/release/nsis/fault$n.nsh original=$top/nsis/VTLSetup.nsh ;;
    esac
    sed "$edit" "$original" >"$edited"
    if cmp -s "$original" "$edited"; then
        echo "FAIL $name: the fault was not put in (the worked script or the include changed?)"
        echo x >>"$work/failed"
        continue
    fi
    makensis -V1 -WX -DWEB_ACCOUNT=Users "-DVTLSETUP_NSH=..\\..\\nsis\\fault$n.nsh" "-DOUTFILE=$work/Fault$n.exe" \
        "$work/release/examples/nsis/fault$n.nsi"
    status=0
    VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" --arch "$arch" --mode silent --scenario "$scenario" --timeout "$limit" --verbose \
        "$work/Fault$n.exe" >"$work/fault$n.txt" 2>&1 || status=$?
    if [ "$status" -ne 1 ] || ! grep -q "^$arch  *$scenario  *silent .* FAIL " "$work/fault$n.txt" ||
        ! grep -q -F "$promise" "$work/fault$n.txt"; then
        printf 'FAIL %s: vtl-try exit %s, expected 1 with %s failing on "%s"\n' "$name" "$status" "$scenario" "$promise"
        cat "$work/fault$n.txt"
        echo x >>"$work/failed"
    else
        echo "caught: $name ($scenario, $arch)"
    fi
done
[ ! -f "$work/failed" ] || failed=1

# A run that Wine, not the installer, holds open: the installer starts
# Wine's explorer.exe and ends; explorer.exe stays in the watcher's job.
# vtl-try's own problem: exit 2, named, an <error> in junit.xml, no FAIL.
sed '/^Function .onInit$/a\
  Exec `"$WINDIR\\explorer.exe"`' "$script" >"$work/release/examples/nsis/held.nsi"
makensis -V1 -WX -DWEB_ACCOUNT=Users "-DOUTFILE=$work/Held.exe" "$work/release/examples/nsis/held.nsi"
status=0
VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" --arch win32 --mode silent --scenario no-iis --timeout 10 --report "$work/held" \
    "$work/Held.exe" >"$work/held.txt" 2>&1 || status=$?
if [ "$status" -ne 2 ] || ! grep -q 'held open until the time-out by Wine, not by the installer (it had ended with 7; still running: explorer.exe)' "$work/held.txt" ||
    ! grep -q '<testsuite name="win32" tests="1" failures="0" errors="1">' "$work/held/junit.xml" || grep -q ' FAIL ' "$work/held.txt"; then
    echo "FAIL a run Wine held open: vtl-try exit $status, expected 2 and an error, not a verdict"
    cat "$work/held.txt"
    failed=1
else
    echo "caught: a run held open by Wine is vtl-try's own problem"
fi

# The MSI with one rollback row dropped from its sequence: the step it
# undid is named (the tables are read before any run).
command -v wixl >/dev/null && command -v msibuild >/dev/null || { echo "FAIL wixl and msibuild (msitools) are needed"; exit 1; }
cp "$bin/VTLSetupCA.dll" "$top/msi/VTLSetup.wxs" "$top/msi/wixl-fixups.sh" "$work/release/msi/"
rm -f "$work/release/examples/msi/"*.msi
sh "$work/release/examples/msi/build.sh" >/dev/null 2>"$work/wixl.txt" || { cat "$work/wixl.txt"; exit 1; }
for row in VTLConfigureRollback:VTLConfigure VTLUnInstallRollback:VTLUnInstall VTLRestoreProductInfo:VTLSetProductInfo; do
    cp "$work/release/examples/msi/Vantelio.msi" "$work/No${row%%:*}.msi"
    msibuild "$work/No${row%%:*}.msi" -q "DELETE FROM InstallExecuteSequence WHERE Action='${row%%:*}'"
    status=0
    VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" --arch win32 --mode silent --scenario no-iis --args WEB_ACCOUNT=Users \
        "$work/No${row%%:*}.msi" >"$work/no-${row%%:*}.txt" 2>&1 || status=$?
    if [ "$status" -ne 1 ] || ! grep -q -F "${row#*:} has no rollback action sequenced before it" "$work/no-${row%%:*}.txt" ||
        ! grep -q -F "its rollback action ${row%%:*} is not in InstallExecuteSequence" "$work/no-${row%%:*}.txt"; then
        echo "FAIL the MSI without ${row%%:*}: vtl-try exit $status, expected 1 naming ${row#*:} and ${row%%:*}"
        cat "$work/no-${row%%:*}.txt"
        failed=1
    else
        echo "caught: the MSI without its ${row%%:*} row"
    fi
done

# What vtl-try cannot run ends with 2, saying why.
printf 'not an installer\n' >"$work/notes.exe"
printf 'not a package either\n' >"$work/notes.msi"
mkdir -p "$work/a folder.exe"
for case in "$work/notes.exe|neither an NSIS nor an Inno Setup installer" "$work/missing.exe|no such installer" \
    "$work/notes.msi|is not a Windows Installer package" "$work/a folder.exe|is a folder: name the installer itself" \
    "--arch win16 $work/Fault1.exe|--arch: win32, win64 or both"; do
    status=0
    # shellcheck disable=SC2086
    case ${case%%|*} in
        *"a folder.exe") VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" "${case%%|*}" >"$work/cannot.txt" 2>&1 || status=$? ;;
        *) VTL_TRY_HELPERS=$bin sh "$top/tools/vtl-try" ${case%%|*} >"$work/cannot.txt" 2>&1 || status=$? ;;
    esac
    if [ "$status" -ne 2 ] || ! grep -q -F -e "${case#*|}" "$work/cannot.txt"; then
        echo "FAIL vtl-try ${case%%|*}: exit $status, expected 2 and \"${case#*|}\""
        cat "$work/cannot.txt"
        failed=1
    fi
done
sh "$top/tools/vtl-try" --help | grep -q '^Exit codes: 0' || { echo "FAIL --help names no exit codes"; failed=1; }

[ "$failed" -eq 0 ] || exit 1
echo "try broken: every fault caught, every impossible run refused"
