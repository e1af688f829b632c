# What the installer tests share, sourced with $top set to the repository:
# Wine in the project's prefix, Windows paths, the registry of the test
# machine and the product record.

wine_run() { "$top/cmake/wine-run.sh" "$@"; }
# A Unix path as Wine's Z: drive sees it.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

reg_set() {  # KEY NAME DATA [TYPE]
    wine_run reg add "$1" /v "$2" ${4:+/t "$4"} /d "$3" /f >/dev/null 2>&1
}
reg_drop() { wine_run reg delete "$1" /f >/dev/null 2>&1 || true; }

# IIS 6, .NET Framework 2.0 and MDAC 2.8, as CheckEnvironment wants them.
prerequisites() {
    reg_set 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC\Parameters' MajorVersion 6 REG_DWORD
    reg_set 'HKLM\Software\Microsoft\.NETFramework\policy\v2.0' 50727 50727-50727
    reg_set 'HKLM\Software\Microsoft\DataAccess' FullInstallVer 2.81.1117.0
}
# The prerequisites and the product record gone.
drop_machine() {
    reg_drop 'HKLM\Software\Tavrosen'
    reg_drop 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'
    reg_drop 'HKLM\Software\Microsoft\.NETFramework'
    reg_drop 'HKLM\Software\Microsoft\DataAccess'
}

# The record's text values as name=value lines; fails when there is no record.
record_values() {
    _record=$(wine_run reg query 'HKLM\Software\Tavrosen\Vantelio' 2>/dev/null) || return 1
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
granted() {
    sed -n 's/^.*:Call advapi32\.SetNamedSecurityInfoA([0-9a-f]* "\(.*\)",[0-9a-f]*,.*$/\1/p' "$1" | sed 's/\\\\/\\/g'
}
# The record's values and what the folder holds, one line each, as the
# installer tests' transcripts show them.
machine_state() {  # UNIX_DIR
    if _values=$(record_values); then
        printf '%s\n' "$_values" | sed -n 's/^./record: &/p'
    else
        echo "record: none"
    fi
    if [ -d "$1" ]; then
        _listing=$(cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' |
            LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
        echo "folder: ${_listing:-empty}"
    else
        echo "folder: none"
    fi
}
