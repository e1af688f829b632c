# What the installer tests share, sourced with $top set to the repository:
# Wine in the project's prefix (VTL_WINEPREFIX, a 32-bit or a 64-bit one),
# Windows paths, the registry of the test machine and the product record.
#
# Every registry call names the 32-bit view, the one the DLL reads
# (Wow6432Node in a 64-bit prefix). A key a test changes through these
# functions is saved first and put back, values and subkeys alike, when the
# script ends, however it ends: a script that needs a cleanup of its own
# registers it with at_exit, never with trap.

wine_run() { "$top/cmake/wine-run.sh" "$@"; }
# A Unix path as Wine's Z: drive sees it.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

: "${VTL_WINEPREFIX:=$top/build/wineprefix}"
export VTL_WINEPREFIX
# The prefix's C: drive, and its 32-bit Program Files folder: "Program
# Files (x86)" in a 64-bit prefix.
drive_c="$VTL_WINEPREFIX/drive_c"
if [ -d "$drive_c/Program Files (x86)" ]; then pf32='Program Files (x86)'; else pf32='Program Files'; fi

# The keys the tests share with the machine.
shared_keys='HKLM\SYSTEM\CurrentControlSet\Services\W3SVC
HKLM\SYSTEM\CurrentControlSet\Services\WMSVC
HKLM\Software\Microsoft\.NETFramework
HKLM\Software\Microsoft\DataAccess
HKLM\Software\Tavrosen'

_kept_dir=""
_kept_keys=""
_exit_commands=""

# at_exit COMMAND: runs COMMAND when the script ends, before the saved keys
# are put back.
at_exit() { _exit_commands="$_exit_commands$1
"; }

_on_exit() {
    _status=$?
    trap - EXIT
    while IFS= read -r _command; do [ -z "$_command" ] || eval "$_command"; done <<COMMANDS
$_exit_commands
COMMANDS
    restore_machine
    exit "$_status"
}

# keep_key KEY: saves KEY as it is now (or that it is absent), once.
keep_key() {
    case "
$_kept_keys" in *"
$1
"*) return 0 ;; esac
    if [ -z "$_kept_dir" ]; then
        _kept_dir=$(mktemp -d)
        trap _on_exit EXIT
        trap 'exit 129' HUP
        trap 'exit 130' INT
        trap 'exit 143' TERM
    fi
    # A shared key: the test program's copy of them all (both views, put
    # back by difference, so no key keeps a new class, volatility or access
    # list). The first one saves; the end of the script releases.
    if _shared_root "$1" && [ -f "$machine_tool" ]; then
        if [ -z "$_machine_saved" ]; then
            (cd "$(dirname "$machine_tool")" && wine_run "$(basename "$machine_tool")" --save) >/dev/null ||
                { echo "the machine's keys could not be saved" >&2; exit 1; }
            _machine_saved=1
        fi
        _kept_keys="$_kept_keys$1
"
        return 0
    fi
    _n=$(printf "%s" "$_kept_keys" | wc -l)
    # Absent when the export finds no key: nothing to import, only to delete.
    wine_run reg export "$1" "$(winpath "$_kept_dir/$_n.reg")" /y /reg:32 >/dev/null 2>&1 || rm -f "$_kept_dir/$_n.reg"
    _kept_keys="$_kept_keys$1
"
}
_machine_saved=""
# The program that saves and puts back the shared keys (--save, --release).
: "${VTL_MACHINE_TOOL:=$top/build/win32/bin/win32_tests.exe}"
machine_tool=$VTL_MACHINE_TOOL
_shared_root() { printf '%s\n' "$shared_keys" | grep -qxF "$1"; }

# Saves every shared key; for scripts whose installers change them directly.
keep_machine() {
    while IFS= read -r _key; do keep_key "$_key"; done <<KEYS
$shared_keys
KEYS
}

# The saved keys as they were, in reverse order of saving.
restore_machine() {
    [ -n "$_kept_dir" ] || return 0
    _n=$(printf "%s" "$_kept_keys" | wc -l)
    printf '%s' "$_kept_keys" | sed -n '1!G;h;$p' | while IFS= read -r _key; do
        _n=$((_n - 1))
        ! _shared_root "$_key" || [ -z "$_machine_saved" ] || continue
        wine_run reg delete "$_key" /f /reg:32 >/dev/null 2>&1 || true
        if [ -f "$_kept_dir/$_n.reg" ]; then
            wine_run reg import "$(winpath "$_kept_dir/$_n.reg")" /reg:32 >/dev/null 2>&1 ||
                echo "could not put back $_key" >&2
        fi
    done
    if [ -n "$_machine_saved" ]; then
        (cd "$(dirname "$machine_tool")" && wine_run "$(basename "$machine_tool")" --release) >/dev/null ||
            echo "could not put back the machine's keys" >&2
        _machine_saved=""
    fi
    rm -rf "$_kept_dir"
    _kept_dir=""
    _kept_keys=""
}

# The shared key KEY lies in, or KEY itself.
_key_root() {
    printf '%s\n' "$shared_keys" | while IFS= read -r _root; do
        case "$1" in "$_root" | "$_root"\\*) echo "$_root"; return ;; esac
    done | grep . || echo "$1"
}

reg_set() {  # KEY NAME DATA [TYPE]
    keep_key "$(_key_root "$1")"
    wine_run reg add "$1" /v "$2" ${4:+/t "$4"} /d "$3" /f /reg:32 >/dev/null 2>&1
}
reg_drop() {  # KEY
    keep_key "$(_key_root "$1")"
    wine_run reg delete "$1" /f /reg:32 >/dev/null 2>&1 || true
}

# Every prerequisite as CheckEnvironment wants it: the machine state vtl-try
# sets up too, from the DLL's own table.
. "$top/tools/vtl-try.d/table.sh"
prerequisites() {
    keep_machine
    table_prerequisites
}
# The prerequisites and the product record gone (until the script ends).
drop_machine() {
    keep_machine
    printf '%s\n' "$shared_keys" | while IFS= read -r _key; do
        wine_run reg delete "$_key" /f /reg:32 >/dev/null 2>&1 || true
    done
}

# Machine states a run starts from, for a script's table of runs: each uses
# the script's $key (the record), $dir and $unix_dir (the installation
# folder, as Windows and as Linux name it).
no_record() { reg_drop 'HKLM\Software\Tavrosen'; }
record_back() { reg_set "$key" VTL_Install_Path "$dir"; reg_set "$key" VTL_Version 3.3.4; }
no_iis() { reg_drop 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'; }
no_dotnet() { reg_drop 'HKLM\Software\Microsoft\.NETFramework'; }
no_mdac() { reg_drop 'HKLM\Software\Microsoft\DataAccess'; }
# A newer version recorded, in a folder the installed test accepts.
newer() {
    mkdir -p "$unix_dir"
    : >"$unix_dir/Web.config"
    : >"$unix_dir/DbConfigure"
    reg_set "$key" VTL_Install_Path "$dir"
    reg_set "$key" VTL_Version 3.3.5
}
# A record of another installation, whose folder holds none: the check
# passes, and a step refused at its start leaves the record as it was.
older() { reg_set "$key" VTL_Install_Path 'C:\Old Vantelio'; reg_set "$key" VTL_Version 3.3.3; }
# The stand-in configurator told to fail.
failing() { mkdir -p "$unix_dir" && printf 'outcome=failure\r\n' >"$unix_dir/VTLDBConfig.test"; }

# The record's text values as name=value lines; fails when there is no record.
record_values() {
    _record=$(wine_run reg query 'HKLM\Software\Tavrosen\Vantelio' /reg:32 2>/dev/null) || return 1
    printf '%s\n' "$_record" | tr -d '\r' | sed -n 's/^ *\([^ ]*\) *REG_SZ *\(.*\)$/\1=\2/p'
}

# A key's text and number values as name=value lines, in the 32-bit view
# (numbers as reg prints them, 0x1); fails when there is no such key.
reg_values() {
    _values=$(wine_run reg query "$1" /reg:32 2>/dev/null) || return 1
    printf '%s\n' "$_values" | tr -d '\r' |
        sed -n 's/^    \(.*\)    REG_\(SZ\|DWORD\)    \(.*\)$/\1=\3/p'
}

# The folders a run handed to SetNamedSecurityInfoA, the call that writes an
# access list (Wine keeps none on files to read back): trace_grants on, the
# runs with their stderr in files, trace_grants off; granted FILE then
# prints one folder a line.
trace_grants() {
    if [ "$1" = on ]; then
        wine_run reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d advapi32.SetNamedSecurityInfoA /reg:32 /f \
            >/dev/null 2>&1
        export VTL_WINEDEBUG=-all,+relay
    else
        unset VTL_WINEDEBUG
        wine_run reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /reg:32 /f >/dev/null 2>&1 || true
    fi
}
# granted FILE, from vtl-try's own reading of the trace.
. "$top/tools/vtl-try.d/trace.sh"
# The record's values and what a folder holds, a line each, as the
# installer tests' transcripts show them.
record_state() {
    if _values=$(record_values); then
        printf '%s\n' "$_values" | sed -n 's/^./record: &/p'
    else
        echo "record: none"
    fi
}
folder_state() {  # UNIX_DIR
    if [ -d "$1" ]; then
        _listing=$(cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' |
            LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
        echo "folder: ${_listing:-empty}"
    else
        echo "folder: none"
    fi
}
machine_state() {  # UNIX_DIR
    record_state
    folder_state "$1"
}

# Every copy of the companion VTLSilent.dll left in a temporary folder of
# the prefix (the user's TEMP, or the system's), a path a line.
companions_left() {
    find "$drive_c/users" "$drive_c/windows/temp" -iname VTLSilent.dll 2>/dev/null
}

# Seconds, with a decimal, since START (date +%s.%N): a run's wall time.
seconds_since() { echo "$(date +%s.%N) - $1" | bc; }
