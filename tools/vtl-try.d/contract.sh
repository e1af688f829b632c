# The guide's promises, checked after each run. Each check_* reads what the
# run left ($step: before.* and after.* files, boxes.txt, calls.txt, $code,
# $seconds, $mode) and writes each broken promise to $step/failures, a
# line each, in the guide's words.

broken() { printf '%s\n' "$*" >>"$step/failures"; }

# What the run added to drive C: (outside Windows' and the users' folders).
added_files() { LC_ALL=C comm -13 "$step/before.files" "$step/after.files" | grep -v '^vtl-try/'; }
removed_files() { LC_ALL=C comm -23 "$step/before.files" "$step/after.files"; }
# The first five lines of a list on one line, "…" when there are more.
short_list() { awk 'NR <= 5 { printf "%s%s", (NR > 1 ? " " : ""), $0 } NR == 6 { printf " …" }'; }

# The exit codes the guide promises, by kind: a failed install or upgrade
# (rolled back), a failed uninstall, a refusal for a missing prerequisite
# (silently) or a newer version, an interactive refusal.
code_of() {  # rolled_back|uninstall_failed|missing|newer|refused_interactively
    if [ "$kind" = msi ]; then echo 1603; return; fi
    case $1 in
        rolled_back) echo 4 ;;
        uninstall_failed) echo 1 ;;
        missing) echo 7 ;;
        newer) echo 3 ;;
        refused_interactively) if [ "$kind" = nsis ]; then echo 2; else echo 1; fi ;;
    esac
}

# The account a name stands for, without its domain, in one case.
plain_account() { printf '%s\n' "${1##*\\}" | tr 'A-Z' 'a-z'; }

# The grants of the run: one, to the account the installer was built for
# (--account), on a folder below the installation folder DIR that holds
# no program. NEEDED: 1 when the run must grant, "" when it may not.
check_grants() {  # DIR NEEDED
    _all=$(grants "$step/calls.txt")
    if [ -z "$_all" ]; then
        [ -z "$2" ] || broken "SetDirAccess gives the web server's account full access to a data folder: no folder was granted."
        return 0
    fi
    _count=$(printf '%s\n' "$_all" | grep -c .)
    [ "$_count" -le 1 ] || broken "One grant, to one account: the run granted $_count times ($(printf '%s\n' "$_all" | sed 's/|/ to /' | short_list | sed 's/ C:/; C:/g'))."
    printf '%s\n' "$_all" | while IFS='|' read -r _g _who; do
        for _one in $(printf '%s' "$_who" | tr ' ,' '_ '); do
            _one=$(printf '%s' "$_one" | tr _ ' ')
            [ "$(plain_account "$_one")" = "$(plain_account "$opt_account")" ] ||
                broken "The grant goes to the account the installer was built for ($opt_account), never a broad group or another account: $_g was granted to $_one."
        done
        case $_g in
            "${1%\\}"\\?*) ;;
            *) broken "Grant a data folder below the installation folder, never the installation folder: $_g was granted."; continue ;;
        esac
        _programs=$(find "$(unixpath "$_g")" -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.bat' -o -iname '*.cmd' \
            -o -iname '*.com' -o -iname '*.msi' -o -iname '*.ps1' -o -iname '*.vbs' -o -iname '*.scr' \) 2>/dev/null |
            sed 's|.*/||' | short_list)
        [ -z "$_programs" ] || broken "Keep every program out of the granted tree: $_g holds $_programs."
        printf '%s\n' "$_g" >"$unit/datadir"
    done
    # Wine shows a grant to Everyone as a folder anyone may write.
    printf '%s\n' "$_all" | while IFS='|' read -r _g _who; do
        [ "$(stat -c %a "$(unixpath "$_g")" 2>/dev/null)" != 777 ] || printf ' %s ' "$_who" | grep -q -i ' everyone ' ||
            broken "The grant goes to the account the installer was built for ($opt_account): $_g is open to everyone."
    done
}

check_finished() {
    if [ "$code" = timeout ]; then
        _open=$(grep -a '^open ' "$step/boxes.txt" | sed 's/^open //; s/|shot=[0-9]*$//' | awk '!seen[$0]++' | head -n 3 |
            tr '\n' ';' | sed 's/;$//')
        if [ -n "$_open" ]; then
            broken "Every run ends by itself: it hung until the time-out (${opt_timeout} s), on $_open."
        else
            broken "Every run ends by itself: it hung until the time-out (${opt_timeout} s), no box or page open."
        fi
        return 1
    fi
    case $code in cannot-start)
        if [ "$_action" = uninstall ]; then
            broken "The Programs and Features entry names an uninstaller that can be started: $(cat "$step/command.txt") gave $(grep -a '^cannot start' "$step/boxes.txt" | head -n 1)."
        else
            broken "The installer could not be started: $(grep -a '^cannot start' "$step/boxes.txt" | head -n 1)."
        fi
        return 1
    esac
    return 0
}

# Copies this run left (a run killed before this one could not clean up:
# what it left is not this run's).
check_no_leftovers() {
    _left=$(left_in_temp | LC_ALL=C sort | LC_ALL=C comm -23 - "$step/before.temp" | short_list)
    [ -z "$_left" ] || broken "The companion and the DLL are released and go with the temporary folders: $_left left behind."
}

check_refuses() {
    check_finished || return 0
    if [ "$mode" = silent ]; then
        case $scenario in newer) _want=$(code_of newer) ;; *) _want=$(code_of missing) ;; esac
    else
        _want=$(code_of refused_interactively)
    fi
    if [ "$kind" = msi ]; then
        [ "$code" = "$_want" ] || broken "A refusal ends msiexec with 1603: it ended with $code."
    elif [ "$mode" = silent ]; then
        [ "$code" = "$_want" ] || broken "A silent refusal ends with 7 for a missing prerequisite, 3 for a newer version (here $_want): it ended with $code."
    else
        [ "$code" = "$_want" ] || broken "An interactive refusal ends with $_want after the box: it ended with $code."
    fi
    if [ "$mode" = silent ] && [ "${seconds%.*}" -ge "${refusal_limit:-20}" ]; then
        broken "A silent refusal comes within seconds, before any file: it took $seconds s."
    fi
    _added=$(added_files | short_list)
    [ -z "$_added" ] || broken "Nothing is installed when CheckEnvironment refuses: the run added $_added."
    cmp -s "$step/before.record" "$step/after.record" ||
        broken "The record is untouched by a refusal: it was $(tr '\n' ' ' <"$step/before.record")and is now $(tr '\n' ' ' <"$step/after.record")."
    cmp -s "$step/before.registrations" "$step/after.registrations" ||
        broken "Nothing is installed when CheckEnvironment refuses: the Programs and Features entries changed."
    if [ "$mode" = silent ]; then
        grep -q -a 'VTLSetup: [A-Za-z]* showed ' "$step/logged.txt" ||
            broken "In a silent run the includes answer the DLL's box and log its text (\"VTLSetup: CheckEnvironment showed ...\"): no log the run wrote holds such a line."
    else
        grep -q -a '^box ' "$step/boxes.txt" ||
            broken "Interactively the DLL's box says why the installation is refused: no box was shown."
    fi
    check_no_leftovers
}

# The record's folder as a Unix path, or nothing.
recorded_dir() { sed -n 's/^VTL_Install_Path=//p' "$step/after.record"; }

check_installs() {
    check_finished || return 0
    [ "$code" = 0 ] || broken "A successful install ends with exit code 0: it ended with $code."
    _dir=$(recorded_dir)
    if [ -z "$_dir" ]; then
        broken "SetProductInfo records the installation folder as VTL_Install_Path (32-bit view): there is no record."
    else
        case $_dir in *\\) broken "The folder is recorded without a trailing backslash: VTL_Install_Path is $_dir." ;; esac
        _unix=$(unixpath "${_dir%\\}")
        if [ ! -d "$_unix" ]; then
            broken "VTL_Install_Path names the folder the files went into: $_dir does not exist."
        else
            [ -f "$_unix/Web.config" ] && [ -f "$_unix/DbConfigure" ] ||
                broken "IsVTLInstalled counts an installation only when the recorded folder holds both Web.config and DbConfigure: $_dir holds $(folder_listing "$_unix" | grep -v / | short_list)."
            # Windows Installer runs nothing for a package that is installed
            # already: a reinstall of the same MSI only has to leave it so.
            [ "$_action" = reinstall ] && [ "$kind" = msi ] && _fresh="" || _fresh=1
            if [ -z "$_fresh" ]; then
                :
            elif [ -f "$_unix/VTLDBConfig.received" ]; then
                case $(cat "$_unix/VTLDBConfig.received") in
                    install\;\;*) ;;
                    *) broken "The configurator's install step runs as VTLDBConfig.exe install;;<window>;;<dir>: it received $(cat "$_unix/VTLDBConfig.received")." ;;
                esac
            else
                broken "Run the configurator's install step: the stand-in configurator in $_dir was not run (no VTLDBConfig.received)."
            fi
            check_grants "$_dir" "$_fresh"
        fi
    fi
    grep -q '^VTL_Version=.' "$step/after.record" ||
        broken "Write VTL_Version yourself, in the 32-bit view: the record has none."
    [ "$(record_in_64bit_view)" = absent ] ||
        broken "Everything the installer writes for the DLL goes in the 32-bit view: the record is in the 64-bit view too."
    _installed=$(is_installed)
    [ "$_installed" = 1 ] || broken "IsVTLInstalled answers 1 after a successful install: it answered ${_installed:-nothing}."
    if [ ! -s "$unit/registration" ]; then
        broken "The installer registers in Programs and Features: no entry was found."
    elif [ "$kind" != msi ] && [ -z "$(reg_value "$(cat "$unit/registration")" UninstallString "$(cat "$unit/registration.view" 2>/dev/null)")" ]; then
        broken "The installer registers in Programs and Features: its entry has no UninstallString."
    fi
    check_no_leftovers
}

# A major upgrade: installed, and the older build gone from Programs and
# Features.
check_upgrades() {
    check_installs
    _entries=$(grep -c . "$step/after.registrations")
    _before=$(grep -c . "$step/before.registrations")
    [ "$_entries" -le "$_before" ] ||
        broken "A newer build removes the older one: Programs and Features lists $_entries entries where it listed $_before."
}

check_uninstalls() {
    check_finished || return 0
    [ "$code" = 0 ] || broken "An uninstall that removed the database ends with exit code 0: it ended with $code."
    grep -q '^VTL_Install_Path=' "$step/after.record" &&
        broken "On the configurator's report \"1\" the DLL deletes the record: it is still there."
    grep -a -q 'uninstall;;' "$step/configurator.txt" ||
        broken "VTLUnInstall runs VTLDBConfig.exe from the recorded folder in its uninstall mode: it was not started so."
    _dir=$(sed -n 's/^VTL_Install_Path=//p' "$step/before.record")
    if [ -n "$_dir" ] && [ -d "$(unixpath "${_dir%\\}")" ]; then
        _kept=$(folder_listing "$(unixpath "${_dir%\\}")" | grep -v / | short_list)
        [ -z "$_kept" ] || broken "Only then remove the files: $_dir still holds $_kept."
    fi
    [ -z "$(cat "$unit/registration" 2>/dev/null)" ] || ! grep -q -F "$(cat "$unit/registration")" "$step/after.registrations" ||
        broken "The uninstall removes the Programs and Features entry: it is still there."
    check_no_leftovers
}

# An uninstall that could not remove the database: everything stays.
check_keeps() {
    check_finished || return 0
    _want=$(code_of uninstall_failed)
    [ "$code" = "$_want" ] || broken "An uninstall whose database was not removed ends with $_want and keeps everything: it ended with $code."
    # Wine's msiexec (not Windows) forgets a product whose uninstall failed,
    # and its rollback writes the package's own VTL_Version again: the DLL's
    # record and the files are what can be read here.
    if [ "$kind" = msi ]; then
        grep -v -e '^VTL_Version=' -e '^none$' "$step/before.record" >"$step/before.dll-record"
        grep -v -e '^VTL_Version=' -e '^none$' "$step/after.record" >"$step/after.dll-record"
        cmp -s "$step/before.dll-record" "$step/after.dll-record" ||
            broken "On 0 leave everything, so the uninstall can be run again: the record was $(tr '\n' ' ' <"$step/before.record")and is now $(tr '\n' ' ' <"$step/after.record")."
        _gone=$(removed_files | grep -v 'VTLDBConfig\.' | short_list)
        [ -z "$_gone" ] || broken "On 0 leave everything, so the uninstall can be run again: $_gone went."
        check_no_leftovers
        return 0
    fi
    cmp -s "$step/before.record" "$step/after.record" ||
        broken "On 0 leave everything, so the uninstall can be run again: the record was $(tr '\n' ' ' <"$step/before.record")and is now $(tr '\n' ' ' <"$step/after.record")."
    _gone=$(removed_files | grep -v 'VTLDBConfig\.' | short_list)
    [ -z "$_gone" ] || broken "On 0 leave everything, so the uninstall can be run again: $_gone went."
    cmp -s "$step/before.registrations" "$step/after.registrations" ||
        broken "On 0 leave everything, so the uninstall can be run again: the Programs and Features entry went."
    check_no_leftovers
}

# An install that failed after it began: undone.
check_rolls_back() {
    check_finished || return 0
    _want=$(code_of rolled_back)
    if [ "$kind" = msi ]; then
        [ "$code" = "$_want" ] || broken "A failure during the install ends msiexec with 1603 after the rollback: it ended with $code."
    else
        [ "$code" = "$_want" ] || broken "A failure during the install ends with 4 after the rollback: it ended with $code."
    fi
    grep -q '^VTL_Install_Path=' "$step/after.record" &&
        broken "Any failure during the install: call ClearProductInfo: the record is still there ($(recorded_dir))."
    _added=$(added_files | grep -v 'VTLDBConfig\.' | short_list)
    [ -z "$_added" ] || broken "Any failure during the install: remove what you copied: the run left $_added."
    cmp -s "$step/before.registrations" "$step/after.registrations" ||
        broken "An undone installation leaves no Programs and Features entry: one is left."
    check_data_as_before "A failed install leaves no grant behind"
    check_no_leftovers
}

# The data folder an earlier run granted, as it was before this run: its
# files byte for byte and its access list (as Wine shows it: the mode).
check_data_as_before() {  # PROMISE
    [ -s "$step/before.data" ] && ! cmp -s "$step/before.data" "$step/after.data" || return 0
    _data=$(head -n 1 "$step/before.data" | cut -f2)
    _was=$(sed -n '2s/^mode\t//p' "$step/before.data") _now=$(sed -n '2s/^mode\t//p' "$step/after.data")
    [ "$_was" = "$_now" ] ||
        broken "$1: the access list of $_data is not as it was (Wine shows it as the folder's mode: ${_was:-none} before, ${_now:-none} after)."
    sed '1,2d' "$step/before.data" >"$step/before.data-files"
    sed '1,2d' "$step/after.data" >"$step/after.data-files"
    _lost=$(LC_ALL=C comm -23 "$step/before.data-files" "$step/after.data-files" | cut -f1 | short_list)
    [ -z "$_lost" ] || broken "$1: the customer's data in $_data is not as it was: $_lost lost or changed."
}

# A folder the ANSI code page cannot hold: either recorded exactly, or
# refused and undone; never another folder recorded.
check_ansi_safe() {
    check_finished || return 0
    if [ "$code" = 0 ]; then
        check_installs
        _dir=$(recorded_dir)
        [ "$_dir" = "$wanted_dir" ] ||
            broken "Choose a folder the ANSI code page can hold, or refuse it: $wanted_dir was asked for and $_dir recorded."
    else
        check_rolls_back
    fi
}

# A run killed part-way: what it left is judged by the run after it.
check_killed() {
    [ "$code" = killed ] || [ "$code" = 0 ] || check_finished || return 0
}

# A failed upgrade over an installation in use: the installation stays as
# it was before the run. Its files byte for byte (the stand-in
# configurator's own notes aside), the customer's data and its access, the
# record, the Programs and Features entry, and its database: the
# configurator's uninstall never runs.
check_keeps_installation() {
    check_finished || return 0
    _want=$(code_of rolled_back)
    [ "$code" = "$_want" ] || broken "A failed upgrade ends with $_want after its undo: it ended with $code."
    _dir=$(sed -n 's/^VTL_Install_Path=//p' "$step/before.record")
    _rel=$(printf '%s' "${_dir#?:\\}" | tr '\\' /)
    _tab=$(printf '\t')
    # Inno Setup's uninstall log (unins000.dat) is Setup's own, rewritten by
    # any run: the uninstall that follows shows whether it still works.
    # Wine's msiexec removes the older product in a process of its own that
    # no rollback undoes (Windows' does): an MSI's files cannot be judged.
    _lost=$(LC_ALL=C comm -23 "$step/before.sums" "$step/after.sums" | cut -f1 | grep -F "$_rel/" |
        grep -v -e '/VTLDBConfig\.[A-Za-z]*$' -e '/unins[0-9][0-9][0-9]\.dat$' | sed "s|^$_rel/||" | short_list)
    [ -z "$_lost" ] || [ "$kind" = msi ] ||
        broken "A failed upgrade leaves the installation in use as it was: $_lost in $_dir lost or changed."
    [ -d "$(unixpath "${_dir%\\}")" ] || broken "A failed upgrade leaves the installation in use as it was: $_dir is gone."
    if [ "$kind" = msi ]; then
        # Wine's undo removes the new package's values (VTL_Version, and any
        # it remembers beside the record) after its rollback actions put the
        # older ones back; Windows' keeps them. The DLL's folder is judged.
        grep -e '^VTL_Install_Path=' "$step/before.record" >"$step/before.dll-record"
        grep -e '^VTL_Install_Path=' "$step/after.record" >"$step/after.dll-record"
        cmp -s "$step/before.dll-record" "$step/after.dll-record"
    else
        cmp -s "$step/before.record" "$step/after.record"
    fi || broken "A failed upgrade keeps the record of the installation in use: it was $(tr '\n' ' ' <"$step/before.record")and is now $(tr '\n' ' ' <"$step/after.record")."
    [ "$kind" = msi ] || cmp -s "$step/before.registrations" "$step/after.registrations" ||
        broken "A failed upgrade keeps the installation's Programs and Features entry: the entries were $(tr '\n' ' ' <"$step/before.registrations")and are now $(tr '\n' ' ' <"$step/after.registrations")."
    [ "$kind" = msi ] || ! grep -a -q 'uninstall;;' "$step/configurator.txt" ||
        broken "A failed upgrade never runs the configurator's uninstall for the installation in use: it ran $(grep -a 'uninstall;;' "$step/configurator.txt" | head -n 1)."
    check_data_as_before "A failed upgrade leaves the customer's data and its access as they were"
    check_no_leftovers
}

# The uninstall of the installation a failed upgrade kept. Under Wine an
# MSI's older product is gone by then (see check_keeps_installation): only
# that the run ends is judged for it.
check_uninstalls_after_upgrade() {
    if [ "$kind" = msi ]; then check_finished || return 0; else check_uninstalls; fi
}
