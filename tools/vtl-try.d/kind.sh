# What kind of installer vtl-try was given, by the marks each kind leaves
# in its file, and the command lines of each kind.

# installer_kind FILE: nsis, inno, msi, or nothing (and a failure).
installer_kind() {
    # A Windows Installer package is a compound file.
    # A Windows Installer package is a compound file whose summary and
    # Property table msitools can read: the header alone, never the name.
    if [ "$(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n')" = d0cf11e0a1b11ae1 ]; then
        if ! command -v msiinfo >/dev/null 2>&1 || msiinfo export "$1" Property 2>/dev/null | grep -q '^ProductCode'; then
            echo msi
        else
            return 1
        fi
    elif [ "$(od -An -c -N2 "$1" 2>/dev/null | tr -d ' ')" != MZ ]; then
        return 1
    elif grep -q -a -m1 'Inno Setup Setup Data' "$1" 2>/dev/null; then
        echo inno
    elif grep -q -a -m1 'NullsoftInst' "$1" 2>/dev/null; then
        echo nsis
    else
        return 1
    fi
}

# The installer's silent switches, unless --silent named others.
silent_switches() {
    if [ -n "${opt_silent+set}" ]; then printf '%s\n' "$opt_silent"; return; fi
    case $kind in
        nsis) echo "/S" ;;
        inno) echo "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART" ;;
        msi) echo "/qn" ;;
    esac
}
# What an interactive run adds: none for an .exe; the MSI's basic interface.
interactive_switches() {
    case $kind in msi) echo "/qb" ;; *) echo "" ;; esac
}

# The switch that installs into DIR (a Windows path), in the kind's form:
# NSIS's /D= must come last and unquoted.
dir_switch() {
    case $kind in
        nsis) printf '/D=%s' "$1" ;;
        inno) printf '"/DIR=%s"' "$1" ;;
        msi) printf '"%s=%s"' "${opt_dir_property:-INSTALLDIR}" "$1" ;;
    esac
}

# The rules for the questions a kind asks a person who goes on: Inno
# Setup's "install into the folder that exists anyway?" and "remove it
# completely?". Each as one --answer argument, a line each.
kind_answers() {
    case $kind in
        inno) printf '%s\n' 'already exists=Yes' 'completely remove=Yes' ;;
        msi) : ;;
        nsis) : ;;
    esac
}

# install_line MODE [DIR]: the command line of an install run, its log
# (Inno Setup's /LOG, msiexec's /l*v) into the unit's folder.
install_line() {
    _mode=$1
    _dir=${2:-}
    if [ "$_mode" = silent ]; then _switches=$(silent_switches); else _switches=$(interactive_switches); fi
    case $kind in
        msi)
            printf 'msiexec /i "%s" %s /l*v "%s"' "$c_installer" "$_switches" 'C:\vtl-try\install.log'
            [ -z "$opt_args" ] || printf ' %s' "$opt_args"
            [ -z "$_dir" ] || printf ' %s' "$(dir_switch "$_dir")"
            ;;
        inno)
            printf '"%s" %s /LOG=%s' "$c_installer" "$_switches" 'C:\vtl-try\install.log'
            [ -z "$opt_args" ] || printf ' %s' "$opt_args"
            [ -z "$_dir" ] || printf ' %s' "$(dir_switch "$_dir")"
            ;;
        nsis)
            printf '"%s"' "$c_installer"
            [ -z "$_switches" ] || printf ' %s' "$_switches"
            [ -z "$opt_args" ] || printf ' %s' "$opt_args"
            [ -z "$_dir" ] || printf ' %s' "$(dir_switch "$_dir")"
            ;;
    esac
    echo
}

# uninstall_line MODE: as Programs and Features runs it. An .exe's
# QuietUninstallString when silent (or its UninstallString with the kind's
# switches), its UninstallString otherwise; an MSI's product code.
uninstall_line() {
    _key=$(cat "$unit/registration" 2>/dev/null) || return 1
    [ -n "$_key" ] || return 1
    if [ "$kind" = msi ]; then
        _code=${_key##*\\}
        if [ "$1" = silent ]; then _switches=$(silent_switches); else _switches=$(interactive_switches); fi
        printf 'msiexec /x %s %s /l*v "%s"\n' "$_code" "$_switches" 'C:\vtl-try\uninstall.log'
        return
    fi
    # In the view the installer wrote it: an Inno Setup installer in 64-bit
    # install mode registers in the 64-bit one.
    _view=$(cat "$unit/registration.view" 2>/dev/null)
    _quiet=$(reg_value "$_key" QuietUninstallString "${_view:-32}")
    _plain=$(reg_value "$_key" UninstallString "${_view:-32}")
    if [ "$1" = silent ]; then
        if [ -n "$_quiet" ]; then
            _line=$_quiet
        else
            case $kind in nsis) _line="$_plain /S" ;; inno) _line="$_plain /VERYSILENT /SUPPRESSMSGBOXES" ;; esac
        fi
    else
        _line=$_plain
    fi
    [ -n "$_line" ] && printf '%s\n' "$_line"
}
