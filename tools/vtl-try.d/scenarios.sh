# The scenarios, one table: NAME|MACHINE|STEPS|PROMISE. MACHINE is the
# set-up function of the machine state; STEPS runs in order in the same
# prefix: ACTION:CHECK is a run of the installer (install, install_into
# DIR-KIND, install_older, uninstall) checked by check_CHECK, +FUNCTION a
# change between runs. Each scenario runs silently and interactively, each
# in a fresh prefix.
scenario_table() {
    cat <<'TABLE'
present|machine_complete|install:installs reinstall:installs uninstall:uninstalls|Every prerequisite present: installs (twice: a reinstall of the same version), then uninstalls.
no-iis|machine_no_iis|install:refuses|IIS 5 or later missing: CheckEnvironment refuses, nothing is installed.
no-dotnet|machine_no_dotnet|install:refuses|.NET Framework 2.0 missing: CheckEnvironment refuses, nothing is installed.
no-mdac|machine_no_mdac|install:refuses|MDAC missing: CheckEnvironment refuses, nothing is installed.
old-mdac|machine_old_mdac|install:refuses|MDAC 2.5, older than 2.6: CheckEnvironment refuses, nothing is installed.
newer|machine_newer|install:refuses|A newer version recorded (its folder holding DbConfigure and Web.config): refused, the record untouched.
older|machine_older|install_older:installs install:upgrades|An older version installed: the installer goes over it and records itself.
configurator-fails-install|machine_configurator_fails|install_into:rolls_back|The configurator reports failure during the install: everything is undone, non-zero.
configurator-fails-uninstall|machine_complete|install:installs +configurator_fails uninstall:keeps|The configurator reports failure during the uninstall: everything stays, non-zero.
uninstall-no-record|machine_complete|install:installs +drop_record uninstall:keeps|Uninstall without a record: the DLL's box, everything stays, non-zero.
temp-symbols|machine_odd_temp|install:installs uninstall:uninstalls|TEMP holding a blank, (, ) and #: installs and uninstalls as anywhere.
non-ansi-folder|machine_complete|install_non_ansi:ansi_safe|An installation folder outside the ANSI code page: recorded exactly, or refused; never another folder.
upgrade-fails-in-use|machine_complete|install_older:installs +customer_data +configurator_fails install:keeps_installation +configurator_succeeds uninstall:uninstalls_after_upgrade|An upgrade over an installation in use with the customer's data (App_Data\orders.db) whose configurator fails: non-zero, and the installation stays as it was (files, data and its access, record, Programs and Features; no uninstall of its database); its uninstall then removes it.
killed-install|machine_complete|install_killed:killed install:installs uninstall:uninstalls|An install killed part-way (just after the configurator's report) and run again: the second run installs, the uninstall removes it.
TABLE
}

# The folder vtl-try installs into when a scenario needs to know it first.
try_dir='C:\VantelioTry'
# Fullwidth V: code page 1252 has a look-alike for it, so a lossy
# conversion would record another, existing-looking folder.
non_ansi_dir='C:\Ｖantelio'
odd_temp='C:\t (x) #1'
newer_dir='C:\Vantelio 9'
older_dir='C:\Vantelio 3'

# The machine states.
# Every prerequisite: the values of the DLL's own table (table.sh).
prerequisites() { table_prerequisites; }
machine_complete() { prerequisites; }
machine_no_iis() { prerequisites; reg_drop 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'; }
machine_no_dotnet() { prerequisites; reg_drop 'HKLM\Software\Microsoft\.NETFramework'; }
machine_no_mdac() { prerequisites; reg_drop 'HKLM\Software\Microsoft\DataAccess'; }
machine_old_mdac() { prerequisites; reg_set 'HKLM\Software\Microsoft\DataAccess' FullInstallVer 2.50.4403.12; }
# An installation as IsVTLInstalled counts one: a folder holding Web.config
# and DbConfigure, recorded with its version.
recorded_installation() {  # DIR VERSION
    mkdir -p "$(unixpath "$1")"
    : >"$(unixpath "$1")/Web.config"
    : >"$(unixpath "$1")/DbConfigure"
    reg_set "$record_key" VTL_Install_Path "$1"
    reg_set "$record_key" VTL_Version "$2"
}
machine_newer() { prerequisites; recorded_installation "$newer_dir" 9.9.9; }
# An MSI goes over its own older build (made from it by msitools: a lower
# ProductVersion, another ProductCode); an .exe over a recorded 1.0.0.
machine_older() {
    prerequisites
    [ "$kind" = msi ] || recorded_installation "$older_dir" 1.0.0
}
# The stand-in configurator reads VTLDBConfig.test beside itself: in the
# folder before the install, in the recorded one before an uninstall.
machine_configurator_fails() {
    prerequisites
    mkdir -p "$(unixpath "$try_dir")"
    printf 'outcome=failure\r\n' >"$(unixpath "$try_dir")/VTLDBConfig.test"
}
# The customer's data in the data folder the install granted.
customer_data() {
    _data=$(cat "$unit/datadir" 2>/dev/null)
    [ -n "$_data" ] || _data="$(sed -n 's/^VTL_Install_Path=//p' "$step/after.record")\\App_Data"
    mkdir -p "$(unixpath "$_data")" && printf 'orders of %s\r\n' "$(date -u +%F)" >"$(unixpath "$_data")/orders.db"
}
configurator_fails() {
    _dir=$(sed -n 's/^VTL_Install_Path=//p' "$step/after.record")
    [ -n "$_dir" ] && printf 'outcome=failure\r\n' >"$(unixpath "${_dir%\\}")/VTLDBConfig.test"
}
configurator_succeeds() {
    _dir=$(sed -n 's/^VTL_Install_Path=//p' "$step/after.record")
    [ -z "$_dir" ] || rm -f "$(unixpath "${_dir%\\}")/VTLDBConfig.test"
}
drop_record() { reg_drop 'HKLM\Software\Tavrosen'; }
machine_odd_temp() {
    prerequisites
    mkdir -p "$(unixpath "$odd_temp")"
    wine_in reg add 'HKCU\Environment' /v TEMP /d "$odd_temp" /f >/dev/null 2>&1
    wine_in reg add 'HKCU\Environment' /v TMP /d "$odd_temp" /f >/dev/null 2>&1
}

# The older build of an MSI, beside the unit's copy.
older_msi() {
    _older="$prefix/drive_c/vtl-try/older.msi"
    cp "$installer" "$_older"
    _version=$(msiinfo export "$_older" Property 2>/dev/null | tr -d '\r' | sed -n 's/^ProductVersion\t//p')
    _guid=$(cat /proc/sys/kernel/random/uuid 2>/dev/null | tr a-z A-Z)
    msibuild "$_older" -q "UPDATE Property SET Value='{$_guid}' WHERE Property='ProductCode'" &&
        msibuild "$_older" -q "UPDATE Property SET Value='${_version%%.*}.0.0' WHERE Property='ProductVersion'" || return 1
    [ "${_version%%.*}.0.0" != "$_version" ] ||
        msibuild "$_older" -q "UPDATE Property SET Value='0.0.1' WHERE Property='ProductVersion'"
    printf '%s\n' 'C:\vtl-try\older.msi'
}

# The state a run is compared with, before and after: the record, drive C:
# outside Windows, the Programs and Features entries.
save_state() {  # WHEN
    record_state >"$step/$1.record"
    files_state >"$step/$1.files"
    file_sums >"$step/$1.sums"
    data_state >"$step/$1.data"
    left_in_temp | LC_ALL=C sort >"$step/$1.temp"
    registrations >"$step/$1.registrations"
}

# run_step ACTION CHECK: one run of the installer, watched, then checked.
run_step() {
    _action=$1 _check=$2
    steps=$((steps + 1))
    step="$unit/$steps"
    mkdir -p "$step"
    printf '%s\n' "$_action" >"$step/action"
    printf '%s\n' "$_check" >"$step/check"
    save_state before
    wanted_dir=""
    case $_action in
        install | reinstall) _line=$(install_line "$mode") ;;
        install_into | install_killed) _line=$(install_line "$mode" "$try_dir") ;;
        install_non_ansi) wanted_dir=$non_ansi_dir; _line=$(install_line "$mode" "$non_ansi_dir") ;;
        install_older)
            if [ "$kind" = msi ]; then
                _older=$(older_msi) || _older=""
                [ -n "$_older" ] || { not_judged "The older build of the package could not be made (msibuild)."; no_run ""; return; }
                _line=$(c_installer=$_older install_line "$mode")
            else
                _line=$(install_line "$mode")
            fi
            ;;
        uninstall) _line=$(uninstall_line "$mode") || _line="" ;;
    esac
    if [ -z "$_line" ]; then
        no_run "The installer registers in Programs and Features with an UninstallString: none was found, nothing to run."
        return
    fi
    printf '%s\n' "$_line" >"$step/command.txt"
    printf '%s\n' "$_line" >"$prefix/drive_c/vtl-try/command.txt"
    rm -f "$prefix/drive_c/vtl-try/boxes.txt" "$prefix/drive_c/vtl-try/"*.log
    mkdir -p "$prefix/drive_c/vtl-try/shots"
    set -- --log 'C:\vtl-try\boxes.txt' --timeout "$((opt_timeout * 1000))" --buttons
    [ "$_action" != uninstall ] || set -- "$@" --last
    if [ "$mode" = silent ]; then
        set -- "$@" --no-answer
    else
        # An MSI's basic interface has no pages, only its progress, whose
        # default button is Cancel.
        [ "$kind" = msi ] || set -- "$@" --pages
        while IFS= read -r _rule; do [ -z "$_rule" ] || set -- "$@" --answer "$_rule"; done <<RULES
$(kind_answers)
$opt_answers
RULES
    fi
    [ -z "$display" ] || set -- "$@" --shots 'C:\vtl-try\shots'
    set -- "$@" --command-file 'C:\vtl-try\command.txt'
    touch "$step/marker"
    _start=$(date +%s.%N)
    [ -z "$display" ] || take_shots &
    _shooter=$!
    if [ "$_action" = install_killed ]; then
        killed_run "$(unixpath "$try_dir")/DbConfigure" "$@"
    else
        watched_run "$@"
    fi
    seconds=$(printf '%.1f' "$(echo "$(date +%s.%N) - $_start" | bc)")
    if [ -n "$display" ]; then touch "$unit/shots.stop"; wait "$_shooter" 2>/dev/null; rm -f "$unit/shots.stop"; fi
    tr -d '\r' <"$prefix/drive_c/vtl-try/boxes.txt" 2>/dev/null | iconv -f CP1252 -t UTF-8 >"$step/boxes.txt" ||
        : >"$step/boxes.txt"
    _last=$(tail -n 1 "$step/boxes.txt")
    case $_last in
        exit=*) code=${_last#exit=} ;;
        timeout | open\ *) code=timeout ;;
        *) if grep -q -a '^cannot start' "$step/boxes.txt"; then code=cannot-start; else code=timeout; fi ;;
    esac
    grep -q -a '^timeout$' "$step/boxes.txt" && code=timeout
    [ ! -s "$step/killed" ] || code=killed
    [ -s "$step/boxes.txt" ] || [ "$code" != timeout ] ||
        not_judged "Wine did not run the box watcher ($(tail -n 1 "$step/output.txt" 2>/dev/null | tr -d '\r' | cut -c1-160))."
    [ "$code" != timeout ] || held_open
    # What was left running after a time-out is ended with the prefix's server.
    [ "$code" != timeout ] || end_prefix
    # Of the trace, the calls read (+relay traces every window procedure too).
    grep -a -e ':Call advapi32\.SetNamedSecurityInfoA(' -e ':Call [A-Za-z0-9]*\.CreateProcess[AW](' \
        -e ':Call advapi32\.SetEntriesInAclA(' -e ':Ret  advapi32\.SetEntriesInAclA(' -e ':trace:advapi:LookupAccountNameW ' \
        "$step/trace.txt" >"$step/calls.txt" 2>/dev/null || true
    rm -f "$step/trace.txt"
    logged_boxes "$step/marker" >"$step/logged.txt"
    configurator_runs "$step/calls.txt" >"$step/configurator.txt"
    # The installer's own output, for the report and junit.xml.
    for _log in "$prefix/drive_c/vtl-try/"*.log; do
        [ -f "$_log" ] || continue
        printf '== %s\n' "${_log##*/}"
        # Setup's and NSIS's logs are UTF-8, msiexec's ANSI.
        if iconv -f UTF-8 -t UTF-8 "$_log" >/dev/null 2>&1; then cat "$_log"; else iconv -f CP1252 -t UTF-8 "$_log"; fi |
            tr -d '\r' | sed '1s/^\xEF\xBB\xBF//' | tail -n 200
    done >"$step/installer-log.txt"
    save_state after
    disk_left || not_judged "The disk holding $work or $report is full: the run could not be judged."
    # The product's Programs and Features entry: the one this run added.
    _new=$(LC_ALL=C comm -13 "$step/before.registrations" "$step/after.registrations" | head -n 1)
    if [ -n "$_new" ]; then
        printf '%s\n' "${_new#*|}" >"$unit/registration"
        printf '%s\n' "${_new%%|*}" >"$unit/registration.view"
    fi
    : >"$step/failures"
    [ -s "$step/error" ] || "check_$_check"
    finish_step
}

# The box watcher on the run, in the unit's display when it has one.
watched_run() {
    if [ -n "$display" ]; then
        relay=$trace_channels wine_limit=$((opt_timeout + 60)) wine_in explorer /desktop=vtltry,800x600 \
            "$(winpath "$helpers/boxwatcher.exe")" "$@" >"$step/output.txt" 2>"$step/trace.txt"
    else
        relay=$trace_channels wine_limit=$((opt_timeout + 60)) wine_in "$(winpath "$helpers/boxwatcher.exe")" "$@" \
            >"$step/output.txt" 2>"$step/trace.txt"
    fi
}

# killed_run MARK WATCHER-ARGS...: the run, killed as a whole the moment
# MARK appears (or left to end if it ends first): its Wine tree stopped
# at once in a freezer cgroup where this machine lets vtl-try make one
# (cgroup v1's freezer or v2's cgroup.freeze; a kill of the process group
# misses Wine's children) and killed, then the prefix's wineserver ended,
# which ends what the freezer did not hold. Without a freezer the
# wineserver alone ends every process of the prefix.
killed_run() {
    _mark=$1
    shift
    _cg=$(freezer_make "vtl-try-$$-$arch-$scenario-$mode")
    (
        [ -z "$_cg" ] || sh -c 'echo $PPID' >"$_cg/cgroup.procs" 2>/dev/null
        watched_run "$@"
    ) &
    _run=$!
    while kill -0 "$_run" 2>/dev/null && [ ! -e "$_mark" ]; do sleep 0.005; done
    if kill -0 "$_run" 2>/dev/null; then
        freezer_kill "$_cg"
        end_prefix
        printf 'killed when %s appeared (%s)\n' "$(cpath "$_mark")" "${_cg:+frozen first}${_cg:-wineserver -k}" >>"$step/killed"
    fi
    wait "$_run" 2>/dev/null
    freezer_drop "$_cg"
}
freezer_make() {  # NAME: the cgroup's folder, or nothing
    if [ -f /sys/fs/cgroup/freezer/freezer.state ] || [ -f /sys/fs/cgroup/freezer/cgroup.procs ]; then
        mkdir "/sys/fs/cgroup/freezer/$1" 2>/dev/null && [ -f "/sys/fs/cgroup/freezer/$1/freezer.state" ] &&
            { echo "/sys/fs/cgroup/freezer/$1"; return; }
    elif [ -f /sys/fs/cgroup/cgroup.controllers ]; then
        mkdir "/sys/fs/cgroup/$1" 2>/dev/null && [ -f "/sys/fs/cgroup/$1/cgroup.freeze" ] && { echo "/sys/fs/cgroup/$1"; return; }
    fi
    rmdir "/sys/fs/cgroup/freezer/$1" "/sys/fs/cgroup/$1" 2>/dev/null
    return 0
}
freezer_kill() {  # CGROUP
    [ -n "$1" ] || return 0
    if [ -f "$1/freezer.state" ]; then echo FROZEN >"$1/freezer.state"; else echo 1 >"$1/cgroup.freeze"; fi 2>/dev/null
    _i=0
    while [ "$_i" -lt 100 ] && ! grep -q -x -e FROZEN -e 'frozen 1' "$1/freezer.state" "$1/cgroup.events" 2>/dev/null; do
        sleep 0.01
        _i=$((_i + 1))
    done
    for _pid in $(cat "$1/cgroup.procs" 2>/dev/null); do kill -9 "$_pid" 2>/dev/null; done
    if [ -f "$1/freezer.state" ]; then echo THAWED >"$1/freezer.state"; else echo 0 >"$1/cgroup.freeze"; fi 2>/dev/null
}
freezer_drop() {  # CGROUP
    [ -n "$1" ] || return 0
    _i=0
    while [ "$_i" -lt 100 ] && ! rmdir "$1" 2>/dev/null; do sleep 0.05; _i=$((_i + 1)); done
}

# A step that could not run, for WHY.
no_run() {
    code=none seconds=0
    : >"$step/command.txt"
    : >"$step/boxes.txt"
    : >"$step/logged.txt"
    save_state after
    : >"$step/failures"
    [ -z "$1" ] || broken "$1"
    finish_step
}

# The run could not be judged, for WHY: vtl-try's own problem, never the
# installer's (an <error> in junit.xml, exit 2).
not_judged() { printf '%s\n' "$1" >>"$step/error"; }
disk_left() { [ "$(free_kb "$work")" -gt 4096 ] 2>/dev/null && [ "$(free_kb "$report")" -gt 1024 ] 2>/dev/null; }

# A time-out with no box or page of the installer open and nothing left in
# the job but Wine's own programs (its desktop, say) held the run open
# after the installer was done: not the installer waiting.
wine_own='explorer.exe conhost.exe services.exe winedevice.exe plugplay.exe svchost.exe rpcss.exe tabtip.exe wineboot.exe'
held_open() {
    grep -q -a '^open ' "$step/boxes.txt" && return 0
    _left=$(sed -n 's/^left pid=[0-9]* image=//p' "$step/boxes.txt")
    for _image in $_left; do
        printf ' %s ' "$wine_own" | grep -q -i -F " $_image " || return 0
    done
    _ended=$(sed -n 's/^program exit=//p' "$step/boxes.txt" | head -n 1)
    [ -n "$_ended" ] || [ -n "$_left" ] || return 0
    not_judged "The run was held open until the time-out by Wine, not by the installer (${_ended:+it had ended with $_ended; }still running: $(printf '%s' "${_left:-nothing}" | tr '\n' ' ' | sed 's/ $//'))."
}

finish_step() {
    if [ -s "$step/error" ]; then
        verdict=error
        cat "$step/error" >>"$step/failures"
    elif [ -s "$step/failures" ]; then verdict=FAIL; else verdict=pass; fi
    _boxes=$(grep -a '^box \|^open ' "$step/boxes.txt" | sed -n 's/^.*|text=\([^|]*\).*$/\1/p' | tr '\n' ';' | sed 's/;$//')
    _logged=$(sed 's/^VTLSetup: [A-Za-z]* showed "[^"]*": "\(.*\)"$/\1/' "$step/logged.txt" 2>/dev/null | tr '\n' ';' |
        sed 's/;$//')
    # The steps' own reasons beside the boxes a person saw.
    _reasons=$(grep -a -v '^VTLSetup: [A-Za-z]* showed ' "$step/logged.txt" 2>/dev/null | tr '\n' ';' | sed 's/;$//')
    [ -z "$_boxes" ] || _boxes="$_boxes${_reasons:+;$_reasons}"
    printf 'verdict=%s\ncode=%s\nseconds=%s\nboxes=%s\n' "$verdict" "$code" "$seconds" "${_boxes:-$_logged}" >"$step/result"
    # Pictures: NNN.png, named by the watcher's line.
    for _png in "$prefix/drive_c/vtl-try/shots/"*.png; do
        [ -f "$_png" ] && mv "$_png" "$step/shot-${_png##*/}"
    done
}

# Takes a picture of the display for each request of the watcher.
take_shots() {
    _dir="$prefix/drive_c/vtl-try/shots"
    while :; do
        for _ask in "$_dir"/*.ask; do
            [ -f "$_ask" ] || continue
            DISPLAY=$display import -window root "${_ask%.ask}.png" >/dev/null 2>&1 || true
            rm -f "$_ask"
        done
        [ -f "$unit/shots.stop" ] && break
        sleep 0.1
    done
}

# run_unit ARCH SCENARIO MODE: the scenario in a fresh prefix, its steps in
# order; results under $report/runs/ARCH/SCENARIO-MODE/N/.
run_unit() {
    arch=$1 scenario=$2 mode=$3
    _row=$(scenario_table | grep "^$scenario|")
    _machine=$(printf "%s\n" "$_row" | cut -d'|' -f2)
    _steps=$(printf "%s\n" "$_row" | cut -d'|' -f3)
    unit="$report/runs/$arch/$scenario-$mode"
    rm -rf "$unit"
    mkdir -p "$unit"
    prefix="$work/$arch-$scenario-$mode"
    if ! _why=$(copy_prefix "$(pristine_prefix "$arch")" "$prefix" 2>&1); then
        rm -rf "$prefix"
        disk_left || _why="$_why (the disk holding $work is full)"
        printf 'The prefix could not be prepared: %s\n' "$(printf '%s' "$_why" | tail -n 1)" >"$unit/error"
        : >"$unit/done"
        return
    fi
    display=""
    if [ "$mode" = interactive ] && [ -n "$pictures" ]; then
        # Boxes and pages on a virtual display, through Wine's own desktop
        # (title bars drawn): not the null driver.
        sed -i '/^"Graphics"="null"$/d' "$prefix/user.reg"
        start_display
    fi
    mkdir -p "$prefix/drive_c/vtl-try"
    c_installer="C:\\vtl-try\\$(basename "$installer")"
    cp "$installer" "$prefix/drive_c/vtl-try/"
    # The relay trace shows only the calls read: the grant (and, with
    # +advapi, the account it looks up), and the processes started (the
    # configurator).
    wine_in reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /f \
        /d 'advapi32.SetNamedSecurityInfoA;advapi32.SetEntriesInAclA;CreateProcessA;CreateProcessW' >/dev/null 2>&1
    "$_machine"
    steps=0
    for _s in $_steps; do
        case $_s in
            +*) "${_s#+}" ;;
            *) run_step "${_s%%:*}" "${_s#*:}" ;;
        esac
    done
    end_prefix
    stop_display
    [ -n "$opt_keep" ] || rm -rf "$prefix"
    : >"$unit/done"
}
