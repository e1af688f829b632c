#!/bin/sh
# Inno Setup as the host, silently under Wine, every box read and answered by
# boxwatcher and every run bounded by its time-out.
#   host     the include test: tests/inno/host.iss calls every function
#            and its uninstaller VTLUnInstall from the installed copy;
#            tests/inno/nocall.iss never calls VTLUnInstall;
#            tests/inno/interactive.iss runs without a silent switch, the
#            DLL's boxes shown and answered by the watcher
#   example  the worked installer examples/inno/Vantelio.iss, through the
#            life of an installation
# usage: run.sh host|example BINDIR ISCC WORKDIR
#   BINDIR holds VTLSetup.dll, VTLDBConfig.exe, boxwatcher.exe, vtlhost.exe
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/tests/installer.sh"
mode=$1 bin=$2 iscc=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
failed=0
# Wine's desktop kept by a window of the test's own: a run that is the
# first to need it would start it inside the watcher's job, whose end it
# then holds up.
VTL_WINE_TIMEOUT=1800 wine_run notepad.exe >/dev/null 2>&1 &
keeper=$!
at_exit 'kill "$keeper" 2>/dev/null || true'


compile() {
    VTL_WINE_TIMEOUT=120 wine_run "$iscc" /Q "/O$(winpath "$work")" \
        "/DVTLSetupSource=$(winpath "$bin/VTLSetup.dll")" "/DVTLSilentSource=$(winpath "$bin/VTLSilent.dll")" \
        "/DVTLConfigurator=$(winpath "$bin/VTLDBConfig.exe")" \
        "$@" >"$work/iscc.txt" 2>&1 || { cat "$work/iscc.txt"; exit 1; }
}

# watch NAME [--last] [--no-answer] -- PROGRAM ARGS: runs PROGRAM under the
# watcher and leaves its lines (boxes, then exit=N or timeout) in
# $work/NAME.txt, in UTF-8: the watcher writes the boxes' ANSI text. Silent
# runs answer the DLL's boxes themselves: --no-answer, and a box left open
# is named at the time-out.
watch() {
    name=$1
    shift
    rm -f "$work/$name.raw" "$work/$name.log"
    start=$(date +%s.%N)
    VTL_WINE_TIMEOUT=150 wine_run "$bin/boxwatcher.exe" --log "$(winpath "$work/$name.raw")" --timeout 60000 \
        "$@" >/dev/null 2>"$work/$name.trace" || true
    tr -d '\r' <"$work/$name.raw" | iconv -f CP1252 -t UTF-8 >"$work/$name.txt"
    printf '%-28s %-8s %.1f s\n' "$name" "$(tail -n 1 "$work/$name.txt")" \
        "$(seconds_since "$start")" >>"$work/times.txt"
}

# The include's own lines in Setup's log $work/NAME.log (UTF-8), after their
# time stamps, or "(none)". (Setup may quote them again in lines of its own.)
logged() {
    { tr -d '\r' <"$work/$1.log" | sed -n 's/^[0-9][0-9-]* [0-9:.]*  *\(VTLSetup: \)/\1/p'; } 2>/dev/null |
        grep . || echo "(none)"
}

# Copies of the companion left in a temporary folder, or "(none)".
leftover() {
    companions_left | sort | grep . || echo "(none)"
}

# The product record as name=value lines, or "(none)".
record() {
    { record_values || true; } | sort | grep . || echo "(none)"
}

# The folder's entries below it, one relative path a line, or "(none)".
listing() {
    if [ -d "$1" ]; then (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | sort); else echo "(none)"; fi
}

# The worked installer's Programs and Features entry, sorted name=value
# lines, or "(none)".
registration_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrosen Vantelio_is1'
registration() {
    { reg_values "$registration_key" || true; } |
        LC_ALL=C sort | grep . || echo "(none)"
}

# "present" or "absent": KEY in the 64-bit registry view, where Setup in
# 64-bit mode writes its own keys.
in_64bit_view() {
    if wine_run reg query "$1" /reg:64 >/dev/null 2>&1; then echo present; else echo absent; fi
}

expect() {  # WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
        failed=1
    fi
}

# What one run left, for the log of the test.
report() {  # RUN NAME FOLDER
    printf '== %s\n%s\nrecord:\n%s\nfolder %s:\n%s\n' "$1" "$(cat "$work/$2.txt")" "$(record)" "C:/${3#"$drive_c"/}" "$(listing "$3")"
}

clean() {
    drop_machine
    reg_drop "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1_is1"
    rm -rf "$2"
}

host() {
    app="$drive_c/VTL café"
    # Built twice: plain, and with its files encrypted (run with the test's
    # throwaway password), which Setup must start without the DLL's key.
    for variant in plain encrypted; do
        clean 'VTLSetup include test' "$app"
        rm -f "$work/results.txt"
        if [ "$variant" = encrypted ]; then set -- /DEncrypted=1 /PASSWORD=vtl-test-only; else set -- "" ""; fi
        compile "/DVTLInclude=$(winpath "$top/inno/VTLSetup.iss")" "/DDBConfig=$(winpath "$bin/VTLDBConfig.exe")" \
            "/DResults=$(winpath "$work/results.txt")" ${1:+"$1"} "/Finno_host_$variant" "$(winpath "$here/host.iss")"
        # A folder name outside ASCII: the ANSI texts must arrive as ANSI.
        # Silent: the include answers the unknown account's box itself and
        # logs it; the account name comes back whole (see expected.txt, and
        # Wine answers the unknown name with 87 where Windows answers 1332).
        watch setup --no-answer -- "$(winpath "$work/inno_host_$variant.exe")" /VERYSILENT /SUPPRESSMSGBOXES \
            ${2:+"$2"} '/DIR=C:\VTL café' "/LOG=$(winpath "$work/setup.log")"
        expect "host setup, $variant" "exit=0" "$(cat "$work/setup.txt")"
        expect "host setup's log, $variant" 'VTLSetup: VTLUnInstall showed "Tavrosen Vantelio": "Installation directory cannot be found, the uninstall will be canceled."
VTLSetup: VTLUnInstall returned 0
VTLSetup: SetDirAccess showed "Tavrosen Vantelio": "Nobödycan not be found! Granting permissions on local folders Failed."
VTLSetup: SetDirAccess returned 87' \
            "$(logged setup)"
        expect "host: no companion left in a temporary folder, $variant" "(none)" "$(leftover)"
        # From the installed copy; the uninstaller must let go of the DLL and
        # the companion, or the folder stays.
        watch uninstall --last --no-answer -- 'C:\VTL café\unins000.exe' /VERYSILENT /SUPPRESSMSGBOXES
        expect "host uninstall, $variant" "exit=0" "$(cat "$work/uninstall.txt")"
        expect "host results, $variant" "$(cat "$here/expected.txt")" \
            "$(sed '1s/^\xEF\xBB\xBF//' "$work/results.txt" | tr -d '\r')"
        expect "host folder after the uninstall, $variant" "(none)" "$(listing "$app")"
    done
    clean 'VTLSetup include test' "$app"

    # An uninstaller that never calls VTLUnInstall loads no DLL either.
    app="$drive_c/VTL nocall"
    clean 'VTLSetup include test without calls' "$app"
    compile "/DVTLInclude=$(winpath "$top/inno/VTLSetup.iss")" "$(winpath "$here/nocall.iss")"
    watch nocall-setup -- "$(winpath "$work/inno_nocall.exe")" /VERYSILENT /SUPPRESSMSGBOXES '/DIR=C:\VTL nocall'
    watch nocall-uninstall --last -- 'C:\VTL nocall\unins000.exe' /VERYSILENT /SUPPRESSMSGBOXES
    expect "nocall" "exit=0
exit=0
(none)" "$(cat "$work/nocall-setup.txt" "$work/nocall-uninstall.txt"; listing "$app")"
    clean 'VTLSetup include test without calls' "$app"

    # Interactive: no silent switch, so the include leaves every box to the
    # person, here the watcher: each box shown, owned as it always was, and
    # the companion never loaded. The setup has no uninstaller.
    app="$drive_c/VTL interactive"
    at_exit 'rm -rf "$drive_c/VTL interactive"'
    rm -rf "$app" "$work/results.txt"
    reg_drop 'HKLM\Software\Tavrosen'
    compile "/DVTLInclude=$(winpath "$top/inno/VTLSetup.iss")" "/DResults=$(winpath "$work/results.txt")" \
        "$(winpath "$here/interactive.iss")"
    watch interactive -- "$(winpath "$work/inno_interactive.exe")" '/DIR=C:\VTL interactive' \
        "/LOG=$(winpath "$work/interactive.log")"
    expect "interactive" "box owner=TWizardForm|caption=Tavrosen Vantelio|text=Installation directory cannot be found, the uninstall will be canceled.
box owner=none|caption=Tavrosen Vantelio|text=No such 14can not be found! Granting permissions on local folders Failed.
exit=0
VTLUnInstall=0
shown=
SetDirAccess, unknown account=87
shown=
(none)" "$(cat "$work/interactive.txt"; sed '1s/^\xEF\xBB\xBF//' "$work/results.txt" | tr -d '\r'; logged interactive)"
    rm -rf "$app"
}

example() {
    app="$drive_c/$pf32/Tavrosen/Vantelio"
    old="$drive_c/Old Vantelio"
    clean 'Tavrosen Vantelio' "$drive_c/$pf32/Tavrosen"
    rm -rf "$old"
    compile /DWebAccount=Users "$(winpath "$top/examples/inno/Vantelio.iss")"
    setup="$(winpath "$work/VantelioSetup.exe")"
    unins="C:\\$pf32\\Tavrosen\\Vantelio\\unins000.exe"
    installed="App_Data
DbConfigure
VTLDBConfig.exe
VTLDBConfig.received
VTLSetup.dll
VTLSilent.dll
Web.config
bin
bin/Vantelio.dll
unins000.dat
unins000.exe"
    prerequisites
    trace_grants on
    at_exit 'trace_grants off'
    # Silent runs: the include answers the DLL's boxes and logs them, and
    # the watcher answers none (a box left open is named at its time-out).
    quiet="--no-answer --"
    silent="/VERYSILENT /SUPPRESSMSGBOXES"
    key='HKLM\Software\Tavrosen\Vantelio'

    # 1. A machine with every prerequisite.
    watch install $quiet "$setup" $silent "/LOG=$(winpath "$work/install.log")"
    report "install" install "$app"
    expect "install" "exit=0" "$(cat "$work/install.txt")"
    expect "install: no box, no companion left" "(none)
(none)" "$(logged install; leftover)"
    expect "install: record" "VTL_Install_Path=C:\\$pf32\\Tavrosen\\Vantelio
VTL_Version=3.3.4" "$(record)"
    expect "install: folder" "$installed" "$(listing "$app")"
    expect "install: configurator's parameters" "install;;N;;C:\\$pf32\\Tavrosen\\Vantelio" \
        "$(sed 's/;;[1-9][0-9]*;;/;;N;;/' "$app/VTLDBConfig.received")"
    expect "install: grant and report" "SetDirAccess for Users: 0
Database configured: 1" "$(grep -a -o 'SetDirAccess for.*\|Database configured.*' "$work/install.log" | tr -d '\r')"
    # Wine keeps no access lists to read back: the trace shows the folder.
    expect "install: granted" "C:\\$pf32\\Tavrosen\\Vantelio\\App_Data" "$(granted "$work/install.trace")"
    expect "install: Programs and Features" "DisplayName=Tavrosen Vantelio
DisplayVersion=3.3.4
NoModify=0x1
NoRepair=0x1
Publisher=Tavrosen
QuietUninstallString=\"$unins\" /SILENT
UninstallString=\"$unins\"" \
        "$(registration | grep -E '^(DisplayName|DisplayVersion|Publisher|UninstallString|QuietUninstallString|NoModify|NoRepair|ModifyPath)=')"
    expect "install: IsVTLInstalled" "returned 1" \
        "$(wine_run "$bin/vtlhost.exe" --dll "$(winpath "$bin/VTLSetup.dll")" --auto-ok IsVTLInstalled 2>/dev/null | tr -d '\r' | sed -n 's/^ *//; /returned/p')"

    # 2. Uninstall with the configurator failing: nothing goes.
    printf 'outcome=failure\r\n' >"$app/VTLDBConfig.test"
    watch uninstall-failing --last $quiet "$unins" $silent
    report "uninstall, the configurator failing" uninstall-failing "$app"
    expect "uninstall failing" "exit=1" "$(cat "$work/uninstall-failing.txt")"
    expect "uninstall failing: record" "VTL_Install_Path=C:\\$pf32\\Tavrosen\\Vantelio
VTL_Version=3.3.4" "$(record)"
    expect "uninstall failing: folder" "$(printf '%s\nVTLDBConfig.test' "$installed" | sort)" "$(listing "$app")"
    expect "uninstall failing: registration kept" "DisplayName=Tavrosen Vantelio" "$(registration | grep '^DisplayName=')"

    # 2b. Uninstall without a record: the DLL's box answered and logged,
    # everything kept.
    reg_drop 'HKLM\Software\Tavrosen'
    watch uninstall-no-record --last $quiet "$unins" $silent "/LOG=$(winpath "$work/uninstall-no-record.log")"
    report "uninstall without a record" uninstall-no-record "$app"
    expect "uninstall without a record" "exit=1
VTLSetup: VTLUnInstall showed \"Tavrosen Vantelio\": \"Installation directory cannot be found, the uninstall will be canceled.\"
VTLSetup: VTLUnInstall returned 0
VTLSetup: no record of the installation, but C:\\$pf32\\Tavrosen\\Vantelio\\DbConfigure is there: the database may be in use; the uninstall stops
(none)" "$(cat "$work/uninstall-no-record.txt"; logged uninstall-no-record; record)"
    expect "uninstall without a record: folder" "$(printf '%s\nVTLDBConfig.test' "$installed" | sort)" "$(listing "$app")"

    # 2c. The configurator missing: the shell's box and the DLL's, both
    # answered and logged, everything kept.
    reg_set "$key" VTL_Install_Path "C:\\$pf32\\Tavrosen\\Vantelio"
    reg_set "$key" VTL_Version 3.3.4
    rm "$app/VTLDBConfig.exe" "$app/VTLDBConfig.test"
    watch uninstall-no-configurator --last $quiet "$unins" $silent \
        "/LOG=$(winpath "$work/uninstall-no-configurator.log")"
    report "uninstall, the configurator missing" uninstall-no-configurator "$app"
    expect "uninstall, the configurator missing" 'exit=1
VTLSetup: VTLUnInstall showed "Error": "File not found.\n"
VTLSetup: VTLUnInstall showed "Tavrosen Vantelio": "Error :calling VTLDBConfig.exe failed. \nSystem error code: 0."
VTLSetup: VTLUnInstall returned 0
VTL_Install_Path=C:\'"$pf32"'\Tavrosen\Vantelio
VTL_Version=3.3.4' "$(cat "$work/uninstall-no-configurator.txt"; logged uninstall-no-configurator; record)"
    expect "uninstall, the configurator missing: folder" "$(printf '%s\n' "$installed" | grep -v '^VTLDBConfig.exe$')" \
        "$(listing "$app")"
    cp "$bin/VTLDBConfig.exe" "$app/"

    # 3. Uninstall with the configurator succeeding: record, marker, folder gone.
    printf 'outcome=success\r\n' >"$app/VTLDBConfig.test"
    watch uninstall --last $quiet "$unins" $silent
    report "uninstall" uninstall "$app"
    expect "uninstall" "exit=0" "$(cat "$work/uninstall.txt")"
    expect "uninstall: record" "(none)" "$(record)"
    expect "uninstall: folder" "(none)" "$(listing "$app")"
    expect "uninstall: registration" "(none)" "$(registration)"

    # 4. A newer version installed: refused before any file, nothing
    # changed; then the same interactively, where the box shows, owned by
    # the wizard, as it always did.
    newer_text="Newly version of Tavrosen Vantelio has already been installed. The installation will be canceled."
    mkdir -p "$old"
    : >"$old/DbConfigure"
    : >"$old/Web.config"
    reg_set "$key" VTL_Install_Path 'C:\Old Vantelio'
    reg_set "$key" VTL_Version 3.4.0
    watch newer $quiet "$setup" $silent "/LOG=$(winpath "$work/newer.log")"
    report "install over 3.4.0" newer "$app"
    expect "newer" "exit=3
VTLSetup: CheckEnvironment showed \"Tavrosen Vantelio\": \"$newer_text\"
VTLSetup: CheckEnvironment returned 0
(none)" "$(cat "$work/newer.txt"; logged newer; leftover)"
    watch newer-interactive -- "$setup"
    expect "newer, interactive" "box owner=TWizardForm|caption=Tavrosen Vantelio|text=$newer_text
exit=1" "$(cat "$work/newer-interactive.txt")"
    expect "newer: record" 'VTL_Install_Path=C:\Old Vantelio
VTL_Version=3.4.0' "$(record)"
    expect "newer: folders" "(none)
DbConfigure
Web.config" "$(listing "$app"; listing "$old")"
    rm -rf "$old"
    reg_drop 'HKLM\Software\Tavrosen'

    # 4b. Each prerequisite missing: refused before any file, the DLL's text
    # in the log; without IIS interactively too, the box shown as before.
    for missing in 'SYSTEM\CurrentControlSet\Services\W3SVC|IIS 5 or later' \
        'Software\Microsoft\.NETFramework|Microsoft.NET Framework 2.0' \
        'Software\Microsoft\DataAccess|MDAC 2.6 or later'; do
        reg_drop "HKLM\\${missing%|*}"
        run=${missing%|*}
        run=without-${run##*\\}
        watch "$run" $quiet "$setup" $silent "/LOG=$(winpath "$work/$run.log")"
        report "install without ${missing%|*}" "$run" "$app"
        expect "without ${missing%|*}" "exit=7
VTLSetup: CheckEnvironment showed \"Tavrosen Vantelio\": \"${missing#*|} cannot be found. Please install first!\"
VTLSetup: CheckEnvironment returned 0
(none)
(none)
(none)" "$(cat "$work/$run.txt"; logged "$run"; record; listing "$app"; leftover)"
        if [ "${missing%%|*}" = 'SYSTEM\CurrentControlSet\Services\W3SVC' ]; then
            watch without-W3SVC-interactive -- "$setup"
            expect "without IIS, interactive" "box owner=TWizardForm|caption=Tavrosen Vantelio|text=IIS 5 or later cannot be found. Please install first!
exit=1" "$(cat "$work/without-W3SVC-interactive.txt")"
        fi
        prerequisites
    done

    # 5. The configurator fails during the install: rolled back, and what was
    # in the folder before (the test's setting) stays.
    mkdir -p "$app"
    printf 'outcome=failure\r\n' >"$app/VTLDBConfig.test"
    watch rollback $quiet "$setup" $silent
    report "install, the configurator failing" rollback "$app"
    expect "rollback" "exit=4" "$(cat "$work/rollback.txt")"
    expect "rollback: record" "(none)" "$(record)"
    expect "rollback: folder" "VTLDBConfig.test" "$(listing "$app")"
    expect "rollback: granted, then undone" "C:\\$pf32\\Tavrosen\\Vantelio\\App_Data" "$(granted "$work/rollback.trace")"
    expect "rollback: uninstaller registration" "(none)" "$(registration)"

    # 5b. The grant fails (an account that does not exist): rolled back, the
    # DLL's box answered and logged.
    rm -rf "$app"
    compile "/DWebAccount=No such account" /FNoAccountSetup "$(winpath "$top/examples/inno/Vantelio.iss")"
    watch no-account $quiet "$(winpath "$work/NoAccountSetup.exe")" $silent "/LOG=$(winpath "$work/no-account.log")"
    report "install, the grant failing" no-account "$app"
    expect "grant failing" 'exit=4
VTLSetup: SetDirAccess showed "Tavrosen Vantelio": "No such accountcan not be found! Granting permissions on local folders Failed."
VTLSetup: SetDirAccess returned 87
VTLSetup: the install was undone
(none)
(none)
(none)' "$(cat "$work/no-account.txt"; logged no-account; record; listing "$app"; leftover)"

    clean 'Tavrosen Vantelio' "$drive_c/$pf32/Tavrosen"

    # 6. Built for 64-bit install mode. In a 32-bit prefix Setup installs in
    # 32-bit mode; in a 64-bit one in 64-bit mode: into the 64-bit Program
    # Files, its own registration in the 64-bit view. Either way the record
    # is written in the 32-bit view, where the DLL reads it: the version
    # gate refuses a newer one, and the uninstall finds the record.
    app64="$drive_c/Program Files/Tavrosen/Vantelio"
    unins64='C:\Program Files\Tavrosen\Vantelio\unins000.exe'
    compile /DWebAccount=Users /DInstallIn64BitMode=1 /FVantelioSetup64 "$(winpath "$top/examples/inno/Vantelio.iss")"
    prerequisites
    watch install64 $quiet "$(winpath "$work/VantelioSetup64.exe")" $silent
    report "install, built for 64-bit mode" install64 "$app64"
    expect "install64" "exit=0" "$(cat "$work/install64.txt")"
    expect "install64: record" 'VTL_Install_Path=C:\Program Files\Tavrosen\Vantelio
VTL_Version=3.3.4' "$(record)"
    expect "install64: granted" 'C:\Program Files\Tavrosen\Vantelio\App_Data' "$(granted "$work/install64.trace")"
    if [ "$pf32" = 'Program Files (x86)' ]; then
        expect "install64: nothing of the record in the 64-bit view" "absent" \
            "$(in_64bit_view 'HKLM\Software\Tavrosen\Vantelio')"
        expect "install64: Setup's registration in the 64-bit view" "present" \
            "$(in_64bit_view "$registration_key")"
    fi

    reg_set "$key" VTL_Version 3.4.0
    watch newer64 $quiet "$(winpath "$work/VantelioSetup64.exe")" $silent "/LOG=$(winpath "$work/newer64.log")"
    report "install over 3.4.0, built for 64-bit mode" newer64 "$app64"
    expect "newer64" "exit=3
VTLSetup: CheckEnvironment showed \"Tavrosen Vantelio\": \"$newer_text\"
VTLSetup: CheckEnvironment returned 0" "$(cat "$work/newer64.txt"; logged newer64)"
    reg_set "$key" VTL_Version 3.3.4

    watch uninstall64 --last $quiet "$unins64" $silent
    report "uninstall, built for 64-bit mode" uninstall64 "$app64"
    expect "uninstall64" "exit=0
(none)
(none)" "$(cat "$work/uninstall64.txt"; record; listing "$app64")"
    expect "uninstall64: registration" "absent" \
        "$(in_64bit_view "$registration_key")"
    clean 'Tavrosen Vantelio' "$drive_c/Program Files/Tavrosen"
}

"$mode"
cat "$work/times.txt"
[ "$failed" -eq 0 ] || exit 1
echo "inno $mode: every run as expected"
