#!/bin/sh
# The worked MSI examples/msi/Vantelio.msi, built by its build.sh in the
# release layout around this build's VTLSetupCA.dll and stand-in
# configurator, and run by Wine's msiexec, each run under a time-out. Every
# run's full exit code, the custom actions' lines from its verbose log, the
# message boxes any process of it called (a relay trace of the MessageBox
# calls), the record, the installation folder and the Programs and Features
# entries go to a transcript that is compared with example.expected.
# usage: example.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
bin=$1
work=$2
. "$top/tests/installer.sh"
key='HKLM\Software\Tavrosen\Vantelio'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
debug_key='HKCU\Software\Wine\Debug'

# A 32-bit package installs under the 32-bit Program Files folder.
dir="C:\\$pf32\\Tavrosen\\Vantelio"
unix_dir="$drive_c/$pf32/Tavrosen/Vantelio"

# A GUID as Windows Installer's keys name it.
packed() {
    g=$(echo "$1" | tr -d '{}-')
    printf '%s%s%s%s' "$(echo "$g" | cut -c1-8 | rev)" "$(echo "$g" | cut -c9-12 | rev)" \
        "$(echo "$g" | cut -c13-16 | rev)" "$(echo "$g" | cut -c17-32 | sed 's/\(.\)\(.\)/\2\1/g')"
}
installer_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Components'
upgrade_keys='HKLM\Software\Classes\Installer\UpgradeCodes'
# Whatever a failed run left registered goes first, its uninstall action
# skipped as in an upgrade. Wine's msiexec forgets a product whose uninstall
# failed but keeps it among its components' clients and its upgrade code,
# so that later uninstalls would keep the files: those keys go too (in
# whichever view this prefix's msiexec wrote them).
# "cleanup quick": only what is registered, by its product code, not every
# package of the example's folder in turn.
cleanup() {
    # Saved before an uninstall here can touch them.
    keep_machine
    for package in "$work/release/examples/msi/"*.msi; do
        [ "${1:-}" != quick ] || break
        [ -f "$package" ] || continue
        (cd "$(dirname "$package")" && wine_run msiexec /x "$(basename "$package")" /qn UPGRADINGPRODUCTCODE=cleanup) \
            >/dev/null 2>&1 || true
    done
    # A product of an earlier build (a run that was killed) by its code.
    for code in $(product_codes); do
        wine_run msiexec /x "$code" /qn UPGRADINGPRODUCTCODE=cleanup >/dev/null 2>&1 || true
    done
    for view in 32 64; do
        for guid in $(sed -n 's/.*Guid="\([^"]*\)".*/\1/p' "$top/examples/msi/Vantelio.wxs" "$top/msi/VTLSetup.wxs"); do
            wine_run reg delete "$installer_keys\\$(packed "$guid")" /f /reg:$view >/dev/null 2>&1 || true
        done
        upgrade_code=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$top/examples/msi/Vantelio.wxs")
        wine_run reg delete "$upgrade_keys\\$(packed "$upgrade_code")" /f /reg:$view >/dev/null 2>&1 || true
    done
    drop_machine
    rm -rf "$drive_c/$pf32/Tavrosen"
}

# The entries Programs and Features lists for the product, from both views
# (Windows Installer writes them in the system's own), by their keys' names.
product_codes() {
    for view in 32 64; do
        wine_run reg query "$uninstall_key" /s /reg:$view 2>/dev/null | tr -d '\r' |
            awk '/^HKEY/ { k = $0 } /DisplayName.*REG_SZ.*Tavrosen Vantelio/ { n = split(k, p, "\\"); print p[n] }'
    done | LC_ALL=C sort -u
}
entries() { product_codes | wc -l; }

# One run of msiexec: its exit code in full (the Unix status keeps 8 bits),
# what the custom actions logged, the boxes called, then the machine.
run() {
    rm -f "$work/msi.log" "$work/relay.txt" "$work/runs.txt"
    (cd "$work/release/examples/msi" && VTL_WINEDEBUG=+relay VTL_WINE_TIMEOUT=${limit:-120} \
        wine_run cmd /c "msiexec $* /l*v $(winpath "$work/msi.log") & echo exit=%ERRORLEVEL%" 2>"$work/relay.txt") |
        tr -d '\r' | grep '^exit=' || echo "exit: none (time-out)"
    # The log is the session's: ANSI text here, each line ending in CR LF.
    # How long a configurator ran varies from run to run.
    tr -d '\r' < "$work/msi.log" | grep -a -e '^VTLSetup: ' -e 'version of Tavrosen Vantelio is already installed' \
        -e '^Property(S): VTL_INSTALLED = ' | sed 's/ after [0-9]* ms$/ after N ms/' || true
    boxes
    starts
    state
}
# A box shown under /qb, read and answered by boxwatcher.
watched_run() {
    rm -f "$work/msi.log" "$work/relay.txt" "$work/boxes.txt"
    (cd "$work/release/examples/msi" && VTL_WINEDEBUG=+relay wine_run "$bin/boxwatcher.exe" --timeout 60000 \
        --log "$(winpath "$work/boxes.txt")" -- cmd /c "msiexec $* /l*v $(winpath "$work/msi.log") & exit %ERRORLEVEL%" \
        >/dev/null 2>"$work/relay.txt") || true
    tr -d '\r' < "$work/boxes.txt"
    tr -d '\r' < "$work/msi.log" | grep -a '^VTLSetup: ' || true
    boxes
    starts
    state
}
# Every MessageBox call of every process of the run, by its caption: the
# last text of the call (its text may hold commas).
boxes() {
    calls=$(grep -a 'Call user32\.MessageBox' "$work/relay.txt" |
        sed 's/.*"\([^"]*\)"\(,[0-9a-fA-F]*\)*) ret=.*/\1/' | tr '\n' ';' || true)
    echo "MessageBox calls: ${calls:-none}"
}
# Every run of the configurator, from the stand-in's own list (VTLDBCONFIG_RUNS,
# which outlives the uninstall that removes VTLDBConfig.received), and every
# msiexec that Wine's RemoveExistingProducts started to remove the older
# product, from the trace of process starts: that removal logs elsewhere.
starts() {
    [ ! -f "$work/runs.txt" ] || tr -d '\r' < "$work/runs.txt" | sed 's/^/configurator ran: /'
    grep -a 'Call KERNEL32.CreateProcess[AW](' "$work/relay.txt" | grep -a 'REMOVE=ALL' |
        sed 's/.*L"\(msiexec[^"]*\)".*/separate removal: \1/; s/{[0-9A-F-]*}/{older product}/' || true
}
# The data folder's access: its Unix mode (Wine keeps a grant as that) and
# every call that wrote an access list, with its SECURITY_INFORMATION.
access() {
    if [ -d "$unix_dir/App_Data" ]; then mode="mode $(stat -c %a "$unix_dir/App_Data")"; else mode=none; fi
    calls=$(grep -a 'Call advapi32.SetNamedSecurityInfo[AW](' "$work/relay.txt" |
        sed 's/.*SetNamedSecurityInfo\([AW]\)([^"]*"\([^"]*\)",[^,]*,\([^,]*\),.*/\1 \2 \3/; s/\\\\/\\/g' |
        tr '\n' ';' || true)
    echo "App_Data: $mode; access lists written: ${calls:-none}"
}
state() {
    machine_state "$unix_dir"
    access
    echo "programs and features: $(entries)"
}
installed() { (cd "$bin" && wine_run vtlhost.exe IsVTLInstalled) | tr -d '\r' | sed -n 's/.*returned /IsVTLInstalled=/p'; }
outcome() { mkdir -p "$unix_dir" && printf 'outcome=%s\r\n' "$1" > "$unix_dir/VTLDBConfig.test"; }
# Installed again, quietly, after an uninstall that failed.
reinstall() {
    (cd "$work/release/examples/msi" && wine_run msiexec /i Vantelio.msi /qn WEB_ACCOUNT=Users) >/dev/null 2>&1 || true
}
received() { echo "configurator received: $(cat "$unix_dir/VTLDBConfig.received" 2>/dev/null || echo none)"; }

# Built in the release layout, as an author builds it; the older build of
# the same package (3.3.3) for the major upgrade.
rm -rf "$work"
mkdir -p "$work/release/msi" "$work/release/tools"
cp "$bin/VTLSetupCA.dll" "$top/msi/VTLSetup.wxs" "$top/msi/wixl-fixups.sh" "$work/release/msi/"
cp "$bin/VTLDBConfig.exe" "$work/release/tools/"
cp -R "$top/examples" "$work/release/"
rm -f "$work/release/examples/msi/"*.msi
sh "$work/release/examples/msi/build.sh" >/dev/null 2>"$work/wixl.txt" || { cat "$work/wixl.txt"; exit 1; }
VERSION=3.3.3 OUT="$work/release/examples/msi/Vantelio-3.3.3.msi" sh "$work/release/examples/msi/build.sh" \
    >/dev/null 2>>"$work/wixl.txt" || { cat "$work/wixl.txt"; exit 1; }
OUT="$work/release/examples/msi/Vantelio-again.msi" sh "$work/release/examples/msi/build.sh" \
    >/dev/null 2>>"$work/wixl.txt" || { cat "$work/wixl.txt"; exit 1; }

msi=$work/release/examples/msi
# variant NAME QUERY...: a copy of Vantelio.msi (same product) with the
# queries applied, as a test's fault or failure.
variant() {
    name=$1
    shift
    cp "$msi/Vantelio.msi" "$msi/$name.msi"
    for query in "$@"; do msibuild "$msi/$name.msi" -q "$query"; done
}
variant Vantelio-immediate "UPDATE CustomAction SET Type=2113 WHERE Type=3393"
# The deferred actions sequenced as immediate ones (return ignored, so that
# each is reached): each refuses, and nothing is recorded or configured.
variant Vantelio-deferred-immediate "UPDATE CustomAction SET Type=65 WHERE Type=3073"
# No CustomActionData for VTLSetProductInfo: its set-property row is gone.
variant Vantelio-no-data "DELETE FROM InstallExecuteSequence WHERE Action='VTLSetProductInfo.Data'"
# One more deferred action, LaterFailure, that always fails, standing for
# any later failure (a file in use, a full disk): VTLSetDirAccess's entry,
# which refuses without CustomActionData.
later_failure() {
    variant "$1" "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('LaterFailure', 3073, 'VTLSetupCA', 'VTLSetDirAccess')" \
        "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('LaterFailure', '$2', $3)"
}
later_failure Vantelio-fails-after-configure 'NOT Installed' 5033
later_failure Vantelio-fails-after-uninstall 'REMOVE="ALL"' 1511
# INSTALLDIR emptied after the folders are resolved, as an author's own
# action might: msiexec's INSTALLDIR= leaves the default folder.
variant Vantelio-no-installdir "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('ClearInstallDir', 51, 'INSTALLDIR', '')" \
    "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('ClearInstallDir', '', 1025)"

# fails_at NAME SEQUENCE CONDITION: $work/failing/NAME.msi, Vantelio.msi with
# LaterFailure at that place. Outside the example's folder, whose every
# package the cleanup removes one by one.
mkdir -p "$work/failing"
fails_at() {
    cp "$msi/Vantelio.msi" "$work/failing/$1.msi"
    msibuild "$work/failing/$1.msi" \
        -q "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('LaterFailure', 3073, 'VTLSetupCA', 'VTLSetDirAccess')" \
        -q "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('LaterFailure', '$3', $2)"
}
failing_package() { winpath "$work/failing/$1.msi"; }
# The places a failure is injected: after each of the kit's deferred steps,
# and after the standard steps where Wine leaves different states. Wine does
# a standard action's work when the sequence reaches it and runs the
# deferred custom actions later, from the script: a failure anywhere among
# the install's standard steps before the kit's (InstallFiles,
# WriteRegistryValues) comes out as one after InstallFiles, one after
# PublishProduct as one after VTLConfigure.
install_steps='4001 after InstallFiles
5013 after VTLSetProductInfo
5024 after VTLSetDirAccess
5033 after VTLConfigure'
upgrade_steps='1502 after RemoveExistingProducts
5024 after VTLSetDirAccess
5033 after VTLConfigure'
uninstall_steps='1511 after VTLUnInstall
2601 after RemoveRegistryValues
3501 after RemoveFiles
3601 after RemoveFolders
6599 after PublishProduct'
printf '%s\n' "$install_steps" "$upgrade_steps" | while read -r at what; do fails_at "install-$at" "$at" 'NOT Installed'; done
printf '%s\n' "$uninstall_steps" | while read -r at what; do fails_at "uninstall-$at" "$at" 'REMOVE="ALL"'; done
# Between the failure cases: what a run left, without removing every
# package of the example's folder one by one.
reset() {
    keep_machine
    cleanup quick
    prerequisites
}
# The customer's data in the installation in use.
customer_data() { printf 'orders\r\n' > "$unix_dir/App_Data/orders.db"; }

# The fix-ups on wixl's own output: one run as build.sh makes it, then on
# packages a fix-up's rows are missing from.
(cd "$msi" && wixl -a x86 -o "$work/raw.msi" -I ../../msi -D Version=3.3.4 -D Release=../.. \
    -D VTLSetupCA=../../msi/VTLSetupCA.dll Vantelio.wxs 2>/dev/null)
fixups() {
    cp "$work/raw.msi" "$work/fixed.msi"
    for query in "$@"; do msibuild "$work/fixed.msi" -q "$query"; done
    {
        status=0
        sh "$work/release/msi/wixl-fixups.sh" "$work/fixed.msi" 2>&1 || status=$?
        echo "fix-ups exit=$status"
    } | sed "s|$work/||g"
}

# A custom action that called MessageBox itself would need user32.
if i686-w64-mingw32-objdump -p "$bin/VTLSetupCA.dll" | grep -qi 'DLL Name: user32'; then
    echo "VTLSetupCA.dll imports user32"
    exit 1
fi

cleanup
rm -rf "$drive_c/Ｖantelio"
at_exit cleanup
# Set once for the whole script (a cleanup between runs leaves it, or every
# later run would trace every call), put back as it was at the end.
keep_key "$debug_key"
at_exit 'reg_drop "$debug_key"'
wine_run reg add "$debug_key" /v RelayInclude /f /reg:32 /d \
    'user32.MessageBoxA;user32.MessageBoxW;user32.MessageBoxExA;user32.MessageBoxExW;user32.MessageBoxIndirectA;user32.MessageBoxIndirectW;advapi32.SetNamedSecurityInfoA;advapi32.SetNamedSecurityInfoW;kernel32.CreateProcessA;kernel32.CreateProcessW' \
    >/dev/null 2>&1
prerequisites
# Each configurator run appends its parameters here (the environment reaches
# it through msiexec and its custom-action servers).
export VTLDBCONFIG_RUNS="$(winpath "$work/runs.txt")"

{
    echo "== install on a machine with every prerequisite"
    run /i Vantelio.msi /qn WEB_ACCOUNT=Users
    installed
    received

    echo "== uninstall, the configurator succeeding"
    run /x Vantelio.msi /qn
    rm -rf "$unix_dir"  # emptied: Wine's msiexec leaves it

    # The rollback actions as wixl writes them, immediate: each refuses to
    # run out of its mode, so no configurator's uninstall runs at install.
    echo "== install, the rollback actions immediate"
    run /i Vantelio-immediate.msi /qn WEB_ACCOUNT=Users
    run /x Vantelio-immediate.msi /qn
    rm -rf "$unix_dir"

    echo "== install without IIS"
    reg_drop 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'
    limit=20
    run /i Vantelio.msi /qn
    limit=120
    echo "== install without IIS, with a user interface"
    watched_run /i Vantelio.msi /qb
    prerequisites

    echo "== install over a newer version"
    mkdir -p "$unix_dir"
    : > "$unix_dir/Web.config"
    : > "$unix_dir/DbConfigure"
    reg_set "$key" VTL_Install_Path "$dir"
    reg_set "$key" VTL_Version 3.3.5
    run /i Vantelio.msi /qn
    cleanup
    prerequisites

    echo "== install, the configurator failing"
    outcome failure
    run /i Vantelio.msi /qn WEB_ACCOUNT=Users
    rm -rf "$unix_dir"

    # Brackets in a text from outside reach the log as they are: no
    # property is resolved in a message.
    echo "== install, an unknown account"
    run /i Vantelio.msi /qn 'WEB_ACCOUNT=[ProductName]'

    # Fullwidth V has a look-alike in code page 1252: the record would name
    # another folder.
    echo "== install into a folder the ANSI code page cannot name"
    run /i Vantelio.msi /qn 'INSTALLDIR=C:\Ｖantelio' WEB_ACCOUNT=Users
    rm -rf "$drive_c/Ｖantelio"

    echo "== major upgrade from 3.3.3"
    run /i Vantelio-3.3.3.msi /qn WEB_ACCOUNT=Users
    run /i Vantelio.msi /qn WEB_ACCOUNT=Users
    received

    echo "== another build of the same version"
    run /i Vantelio-again.msi /qn WEB_ACCOUNT=Users

    # Record, marker and files stay. Wine's msiexec (not Windows) then also
    # forgets the product: it is installed again before the next run.
    echo "== uninstall, the configurator failing"
    outcome failure
    run /x Vantelio.msi /qn
    received
    rm "$unix_dir/VTLDBConfig.test"
    reinstall

    # No window for the shell's own box: the launch fails at once.
    echo "== uninstall, the configurator missing"
    mv "$unix_dir/VTLDBConfig.exe" "$work/VTLDBConfig.exe"
    run /x Vantelio.msi /qn
    cleanup
    prerequisites

    # A record written by another installer, naming a folder the
    # configurator would take apart: refused before it is started.
    echo "== uninstall, the recorded folder holding the configurator's separator"
    run /i Vantelio.msi /qn WEB_ACCOUNT=Users
    reg_set "$key" VTL_Install_Path 'C:\Sites\a;;b'
    run /x Vantelio.msi /qn
    cleanup
    prerequisites

    # Each refuses out of its mode and the export does not run: no record,
    # no configurator.
    echo "== install, the deferred actions immediate"
    run /i Vantelio-deferred-immediate.msi /qn WEB_ACCOUNT=Users
    run /x Vantelio-deferred-immediate.msi /qn
    cleanup
    prerequisites

    echo "== install, VTLSetProductInfo without CustomActionData"
    run /i Vantelio-no-data.msi /qn WEB_ACCOUNT=Users
    cleanup
    prerequisites

    # Refused before anything is copied.
    echo "== install into a folder holding the configurator's separator"
    run /i Vantelio.msi /qn 'INSTALLDIR=C:\Sites\a;;b' WEB_ACCOUNT=Users
    [ ! -e "$drive_c/Sites" ] || echo "C:\Sites was created"
    # Empty is not given: the default, IIS_IUSRS, which Wine lacks (the
    # grant fails and is rolled back).
    echo "== install with WEB_ACCOUNT empty"
    run /i Vantelio.msi /qn WEB_ACCOUNT=
    echo "== install with INSTALLDIR empty"
    run /i Vantelio-no-installdir.msi /qn WEB_ACCOUNT=Users
    # Wine's msiexec reads "INSTALLDIR= WEB_ACCOUNT=Users" as one value.
    echo "== install into a folder that is not a full path"
    run /i Vantelio.msi /qn INSTALLDIR= WEB_ACCOUNT=Users

    # The older version stays whole: its record, its database (the
    # configurator is never asked to uninstall). Wine's msiexec removes the
    # older product in a process of its own before this install and does
    # not bring it back: its files, its entry and the VTL_Version its
    # component wrote are gone here, where Windows, removing it inside the
    # transaction, restores them.
    echo "== upgrade from 3.3.3 failing after VTLConfigure"
    run /i Vantelio-3.3.3.msi /qn WEB_ACCOUNT=Users
    run /i Vantelio-fails-after-configure.msi /qn WEB_ACCOUNT=Users
    received
    cleanup
    prerequisites

    # The record is written again, so the uninstall can be run again: after
    # the reinstall Wine needs (it forgets the product), it reaches the
    # configurator once more.
    # An uninstall runs the package it was installed from (its cached copy):
    # the one with LaterFailure is installed.
    echo "== uninstall failing after VTLUnInstall"
    run /i Vantelio-fails-after-uninstall.msi /qn WEB_ACCOUNT=Users
    run /x Vantelio-fails-after-uninstall.msi /qn
    received
    reinstall
    run /x Vantelio.msi /qn
    cleanup

    # A failure after each deferred step, then the next run an administrator
    # makes. Install: nothing stays; the install again. Upgrade over 3.3.3
    # granted to Users, with customer data, the new run granting Everyone:
    # the data and the access list stay as they were; the upgrade again
    # (with the account: Wine's separate removal of 3.3.3 took the
    # remembered one). Uninstall: a repair, which writes the record and the
    # grant again, then the uninstall again.
    prerequisites
    printf '%s\n' "$install_steps" | while read -r at what; do
        echo "== install failing $what"
        run /i "$(failing_package "install-$at")" /qn WEB_ACCOUNT=Users
        echo "-- the next run"
        run /i Vantelio.msi /qn WEB_ACCOUNT=Users
        reset
    done
    printf '%s\n' "$upgrade_steps" | while read -r at what; do
        echo "== upgrade from 3.3.3 failing $what"
        run /i Vantelio-3.3.3.msi /qn WEB_ACCOUNT=Users >/dev/null
        customer_data
        run /i "$(failing_package "install-$at")" /qn WEB_ACCOUNT=Everyone
        echo "-- the next run"
        run /i Vantelio.msi /qn WEB_ACCOUNT=Users
        reset
    done
    printf '%s\n' "$uninstall_steps" | while read -r at what; do
        echo "== uninstall failing $what"
        run /i "$(failing_package "uninstall-$at")" /qn WEB_ACCOUNT=Users >/dev/null
        customer_data
        run /x "$(failing_package "uninstall-$at")" /qn
        echo "-- the next runs"
        run /i Vantelio.msi /qn REINSTALL=ALL WEB_ACCOUNT=Users
        run /x Vantelio.msi /qn
        reset
    done

    # WEB_ACCOUNT remembered: an upgrade and a repair without it keep the
    # account installed with; one given on the command line wins.
    echo "== upgrade without WEB_ACCOUNT"
    run /i Vantelio-3.3.3.msi /qn WEB_ACCOUNT=Everyone >/dev/null
    run /i Vantelio.msi /qn
    # The record's folder lost: a repair writes it, and the grant, again.
    echo "== repair, the record's folder lost"
    wine_run reg delete "$key" /v VTL_Install_Path /f /reg:32 >/dev/null 2>&1
    run /i Vantelio.msi /qn REINSTALL=ALL
    echo "== repair with another WEB_ACCOUNT"
    run /i Vantelio.msi /qn REINSTALL=ALL WEB_ACCOUNT=Users
    reset

    # DISABLEROLLBACK sets RollbackDisabled, as the policy does (msiexec
    # reads a property named on its command line in capitals): refused
    # before anything is done; the message is the launch condition's box.
    echo "== install with rollback disabled"
    run /i Vantelio.msi /qn WEB_ACCOUNT=Users DISABLEROLLBACK=1
    echo "== install with rollback disabled, with a user interface"
    watched_run /i Vantelio.msi /qb WEB_ACCOUNT=Users DISABLEROLLBACK=1

    echo "== fix-ups on wixl's package"
    fixups
    echo "== fix-ups, a rollback action missing"
    fixups "DELETE FROM CustomAction WHERE Action='VTLConfigureRollback'"
    echo "== fix-ups, a row holding another type than wixl's"
    fixups "UPDATE CustomAction SET Type=3073 WHERE Action='VTLIsInstalled'"
    echo "== fix-ups, RemoveExistingProducts late"
    fixups "UPDATE InstallExecuteSequence SET Sequence=6650 WHERE Action='RemoveExistingProducts'"
    echo "== fix-ups, no RemoveExistingProducts for the Upgrade rows"
    fixups "DELETE FROM InstallExecuteSequence WHERE Action='RemoveExistingProducts'"
    echo "== fix-ups, a name short already, two long names alike"
    fixups "UPDATE File SET FileName='VTLDBC~1.EXE' WHERE File='WebConfig'"
    echo "== fix-ups, no SecureCustomProperties, no configurator"
    fixups "DELETE FROM Property WHERE Property='SecureCustomProperties'" \
        "DELETE FROM File WHERE File='VTLDBConfig'"
} | sed 's/Program Files (x86)/Program Files/g' > "$work/transcript.txt"

diff -u "$here/example.expected" "$work/transcript.txt"
echo "msi example: every run as expected"
