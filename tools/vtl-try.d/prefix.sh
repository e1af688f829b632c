# Wine prefixes for vtl-try: one pristine prefix per architecture, made
# once and kept in the cache, and a throwaway copy of it for every
# scenario. WINEARCH and WINEPREFIX are always set for the prefix in use:
# a setting inherited from the user's shell would name another one.

# The cache of pristine prefixes, one per architecture and Wine version.
try_cache() { echo "${VTL_TRY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vtl-try}"; }

# pristine_prefix ARCH: the pristine prefix's path, made when missing. A
# fresh wineboot, the null graphics driver (boxes are real windows nobody
# sees, and wait for an answer), and the wineserver restarted so that the
# desktop takes the driver. Made beside its final name and renamed, so
# that runs started at once never see half of one; its files' checksums
# (.vtl-try-sums) are taken then, for pristine_intact.
pristine_prefix() {
    _arch=$1
    _dir="$(try_cache)/$_arch-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n' -)"
    if [ ! -f "$_dir/.vtl-try-ready" ]; then
        mkdir -p "$(try_cache)" || return 1
        _new=$(mktemp -d "$_dir.new.XXXXXX") || return 1
        (
            export WINEPREFIX="$_new" WINEARCH="$_arch" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
            unset DISPLAY WAYLAND_DISPLAY
            timeout 300 wineboot -i >/dev/null 2>&1
            timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
            wineserver -k >/dev/null 2>&1
            wineserver -w >/dev/null 2>&1
        ) || true
        if [ ! -f "$_new/system.reg" ] || ! prefix_sums "$_new" >"$_new/.vtl-try-sums"; then
            rm -rf "$_new"
            return 1
        fi
        touch "$_new/.vtl-try-ready" || { rm -rf "$_new"; return 1; }
        # -T: never into a folder another run made meanwhile.
        mv -T "$_new" "$_dir" 2>/dev/null || rm -rf "$_new"
    fi
    echo "$_dir"
}

# Every file of a prefix with its checksum, sorted; a failure when one
# cannot be read.
prefix_sums() {  # DIR
    [ -n "$1" ] && [ -d "$1" ] || return 1
    _sums=$(mktemp "$(try_cache)/sums.XXXXXX") || return 1
    (cd "$1" && find . -type f ! -name '.vtl-try-*' -print0 | xargs -0 -r -n 200 -P 8 md5sum) >"$_sums" &&
        LC_ALL=C sort -k 2 "$_sums"
    _status=$?
    rm -f "$_sums"
    return $_status
}

# cache_locked COMMAND...: COMMAND while this run alone looks after the
# cache (several vtl-try runs may share it): the check, the making and the
# taking away of a pristine prefix.
cache_locked() {
    (
        flock 9 || exit 1
        "$@"
    ) 9>>"$(try_cache)/.lock"
}

# pristine_intact ARCH: the pristine prefix as it was made (its files and
# their checksums); else it is taken away, to be made again, and the
# files that differ are named on stderr.
pristine_intact() {
    _dir=$(pristine_prefix "$1") || return 1
    if [ ! -f "$_dir/.vtl-try-sums" ]; then
        echo "vtl-try: the pristine $1 prefix in the cache has no checksums (an earlier vtl-try made it), made again" >&2
        rm -f "$_dir/.vtl-try-ready"
        mv -T "$_dir" "$_dir.changed.$$" && rm -rf "$_dir.changed.$$"
        return 1
    fi
    _now=$(mktemp "$(try_cache)/now.XXXXXX") || return 1
    prefix_sums "$_dir" >"$_now" 2>/dev/null
    if cmp -s "$_dir/.vtl-try-sums" "$_now"; then
        rm -f "$_now"
        return 0
    fi
    _changed=$(LC_ALL=C diff "$_dir/.vtl-try-sums" "$_now" | sed -n 's/^[<>] [0-9a-f]*  \.\///p' | LC_ALL=C sort -u)
    rm -f "$_now"
    printf 'vtl-try: the pristine %s prefix in the cache had changed (%s files: %s), made again\n' "$1" \
        "$(printf '%s\n' "$_changed" | grep -c .)" "$(printf '%s\n' "$_changed" | short_list)" >&2
    rm -f "$_dir/.vtl-try-ready"
    mv -T "$_dir" "$_dir.changed.$$" && rm -rf "$_dir.changed.$$"
    return 1
}

# copy_prefix PRISTINE DEST: a throwaway prefix, a real copy of every file
# (a shared link would let a run rewrite the pristine one). A failure, with
# cp's reason on stderr, when it cannot be made whole.
copy_prefix() {
    rm -rf "$2"
    cp -a "$1" "$2" || return 1
    rm -f "$2/.vtl-try-ready" "$2/.vtl-try-sums"
}

# The kilobytes free on the file system holding DIR.
free_kb() { df -Pk "$1" 2>/dev/null | awk 'NR == 2 { print $4 }'; }
# The kilobytes a prefix takes.
size_kb() { du -sk "$1" 2>/dev/null | awk '{ print $1 }'; }

# in_prefix COMMAND...: COMMAND (wine, wineserver) in the unit's prefix
# ($prefix, $arch), quietly unless $relay, with the crash debugger off (it
# would hang the run), on the unit's display when it has one.
in_prefix() {
    (
        export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG="${relay:--all}"
        export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
        export LC_ALL=C.UTF-8
        unset WAYLAND_DISPLAY
        if [ -n "${display:-}" ]; then export DISPLAY="$display"; else unset DISPLAY; fi
        exec "$@"
    )
}
wine_in() { in_prefix timeout "${wine_limit:-120}" wine "$@"; }

# The prefix's wineserver and every program still running in it, ended.
end_prefix() {
    in_prefix wineserver -k >/dev/null 2>&1 || true
    in_prefix wineserver -w >/dev/null 2>&1 || true
}

# A Unix path as Wine's Z: drive sees it, and a path in the prefix as C:.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
cpath() { printf 'C:%s' "${1#"$prefix/drive_c"}" | tr / '\\'; }
# A C: path of the prefix as a Unix path.
unixpath() { printf '%s/drive_c/%s' "$prefix" "$(printf '%s' "${1#?:\\}" | tr '\\' /)"; }

# start_display: a virtual display for the unit's pictures (Xvfb picks a
# free number: several runs, and other users, share the machine); sets
# $display and $display_pid.
start_display() {
    _fd_file="$unit/display.txt"
    : >"$_fd_file"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$_fd_file" >/dev/null 2>&1 &
    display_pid=$!
    _i=0
    while [ ! -s "$_fd_file" ] && [ "$_i" -lt 100 ]; do sleep 0.1; _i=$((_i + 1)); done
    if [ -s "$_fd_file" ]; then display=":$(head -n 1 "$_fd_file")"; else display=""; stop_display; fi
}
stop_display() {
    [ -n "${display_pid:-}" ] && kill "$display_pid" 2>/dev/null
    wait "${display_pid:-}" 2>/dev/null
    display_pid=""
    display=""
}
