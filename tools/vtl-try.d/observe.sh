# What vtl-try reads from a scenario's prefix: the record, the Programs and
# Features entries, folders, logs, traces. Every registry read names its
# view: the record lives in the 32-bit one (Wow6432Node on 64-bit Windows).

record_key='HKLM\Software\Tavrosen\Vantelio'
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# reg_query KEY [VIEW] [ARGS...]: reg's answer in Unix lines, or a failure.
reg_query() {
    _key=$1 _view=${2:-32}
    shift 2 2>/dev/null || shift $#
    wine_in reg query "$_key" /reg:"$_view" "$@" 2>/dev/null | tr -d '\r'
}
# A key's text and number values as name=value lines (numbers as reg
# prints them, 0x1); nothing when there is no such key.
reg_values() {
    reg_query "$1" "${2:-32}" | sed -n 's/^    \(.*\)    REG_\(SZ\|EXPAND_SZ\|DWORD\)    \(.*\)$/\1=\3/p'
}
reg_value() {  # KEY NAME [VIEW]
    reg_values "$1" "${3:-32}" | sed -n "s/^$2=//p" | head -n 1
}
reg_set() {  # KEY NAME DATA [TYPE]
    wine_in reg add "$1" /v "$2" ${4:+/t "$4"} /d "$3" /f /reg:32 >/dev/null 2>&1
}
reg_drop() {  # KEY
    wine_in reg delete "$1" /f /reg:32 >/dev/null 2>&1 || true
}

# The record as name=value lines, or "none".
record_state() {
    _values=$(reg_values "$record_key")
    if [ -n "$_values" ]; then printf '%s\n' "$_values" | LC_ALL=C sort; else echo none; fi
}
# In a 64-bit prefix: the record's key in the 64-bit view, where the DLL
# never reads ("absent" as it should be).
record_in_64bit_view() {
    [ "$arch" = win64 ] || { echo absent; return; }
    if wine_in reg query "$record_key" /reg:64 >/dev/null 2>&1; then echo present; else echo absent; fi
}

# The Programs and Features entries, "VIEW|KEY" a line, both views.
registrations() {
    for _view in 32 64; do
        [ "$_view" = 64 ] && [ "$arch" != win64 ] && continue
        reg_query "$uninstall_root" "$_view" | sed -n "s/^\(HKEY_LOCAL_MACHINE\\\\.*\\\\Uninstall\\\\.*\)$/$_view|\1/p"
    done | sed 's/|HKEY_LOCAL_MACHINE/|HKLM/' | LC_ALL=C sort -u
}

# What drive C: holds outside Windows' own and the users' folders: a path a
# line, folders ending in /. What an install added shows here.
files_state() {
    (cd "$prefix/drive_c" && find . -mindepth 1 \( -path ./windows -o -path ./users -o -path ./vtl-try \) -prune -o \
        \( -type d -printf '%P/\n' \) -o -printf '%P\n') | LC_ALL=C sort
}
# The files of files_state with their checksums: "PATH<tab>MD5" a line.
file_sums() {
    (cd "$prefix/drive_c" && find . -mindepth 1 \( -path ./windows -o -path ./users -o -path ./vtl-try \) -prune -o \
        -type f -print0 | xargs -0 -r md5sum) | sed -n 's/^\([0-9a-f]*\)  \.\/\(.*\)$/\2\t\1/p' | LC_ALL=C sort
}
# The data folder a run granted (unit/datadir): "folder<tab>PATH",
# "mode<tab>MODE" (absent when it is gone), then "FILE<tab>MD5" for each
# file in it; nothing before a grant.
data_state() {
    _data=$(cat "$unit/datadir" 2>/dev/null) || return 0
    [ -n "$_data" ] || return 0
    _u=$(unixpath "$_data")
    printf 'folder\t%s\nmode\t%s\n' "$_data" "$(stat -c %a "$_u" 2>/dev/null || echo absent)"
    [ -d "$_u" ] || return 0
    (cd "$_u" && find . -type f -print0 | xargs -0 -r md5sum) | sed -n 's/^\([0-9a-f]*\)  \.\/\(.*\)$/\2\t\1/p' | LC_ALL=C sort
}
# A folder's entries below it, or "none".
folder_listing() {  # UNIX_DIR
    if [ -d "$1" ]; then
        (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n') | LC_ALL=C sort
    else
        echo none
    fi
}

# Every copy of the companion, or of the DLL, left in a temporary folder:
# the users' TEMP, the system's, and the scenario's own TEMP.
left_in_temp() {
    find "$prefix/drive_c/users" "$prefix/drive_c/windows/temp" ${odd_temp:+"$(unixpath "$odd_temp")"} \
        \( -iname VTLSilent.dll -o -iname VTLSetup.dll \) 2>/dev/null | sed "s|^$prefix/drive_c|C:|" | tr / '\\'
}

# The lines the steps logged: the DLL's boxes ("VTLSetup: <export>
# showed ...") and the steps' own reasons ("VTLSetup: the data folder is
# the installation folder"), in any file the run wrote on drive C: (Setup's log, the
# NSIS installer's own, msiexec's).
logged_boxes() {  # MARKER
    find "$prefix/drive_c" -type f -newer "$1" -size -20M 2>/dev/null | while IFS= read -r _f; do
        grep -a -h 'VTLSetup: ' "$_f" 2>/dev/null | tr -d '\r' | sed 's/^.*\(VTLSetup: \)/\1/'
    done | awk '!seen[$0]++'
}

# IsVTLInstalled's answer, from the kit's own DLL in this prefix.
is_installed() {
    (cd "$helpers" && wine_in "$helpers/vtlhost.exe" --dll "$(winpath "$dll")" --auto-ok IsVTLInstalled 2>/dev/null) |
        tr -d '\r' | sed -n 's/^.*returned \([0-9-]*\).*$/\1/p' | head -n 1
}
