# The guide's promises, checked after each run. Each check_* reads what the
# run left ($step: before.* and after.* files, boxes.txt, calls.txt, $code,
# $seconds, $mode) and writes each broken promise to $step/failures, a
# line each, in the guide's words.

broken() { printf '%s\n' "$*" >>"$step/failures"; }

# What the run added to drive C: (outside Windows' and the users' folders).
added_files() { LC_ALL=C comm -13 "$step/before.files" "$step/after.files" | grep -v '^vtl-try/'; }
removed_files() { LC_ALL=C comm -23 "$step/before.files" "$step/after.files"; }
short_list() { head -n 5 | tr '\n' ' ' | sed 's/ $//'; }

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
        broken "The installer could not be started: $(grep -a '^cannot start' "$step/boxes.txt" | head -n 1)."
        return 1
    esac
    return 0
}

check_no_leftovers() {
    _left=$(left_in_temp | short_list)
    [ -z "$_left" ] || broken "The companion and the DLL are released and go with the temporary folders: $_left left behind."
}

check_refuses() {
    check_finished || return 0
    [ "$code" != 0 ] || broken "A refusal ends with a non-zero exit code (silently 7 for a missing prerequisite, 3 for a newer version): it ended with 0."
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
        [ -s "$step/logged.txt" ] ||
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
            _grants=$(granted "$step/calls.txt")
            [ -n "$_fresh" ] || _grants=-
            if [ -z "$_grants" ]; then
                broken "SetDirAccess gives the web server's account full access to a data folder: no folder was granted."
            fi
            printf '%s\n' "$_grants" | while IFS= read -r _g; do
                [ -n "$_g" ] && [ "$_g" != - ] || continue
                case $_g in
                    "${_dir%\\}"\\?*) ;;
                    *) broken "Grant a data folder below the installation folder, never the installation folder: $_g was granted."; continue ;;
                esac
                _programs=$(find "$(unixpath "$_g")" -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.bat' -o -iname '*.cmd' \
                    -o -iname '*.com' -o -iname '*.msi' -o -iname '*.ps1' -o -iname '*.vbs' \) 2>/dev/null | sed 's|.*/||' | short_list)
                [ -z "$_programs" ] || broken "Keep every program out of the granted tree: $_g holds $_programs."
            done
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
    elif [ "$kind" != msi ] && [ -z "$(reg_value "$(cat "$unit/registration")" UninstallString "$(cat "$unit/registration.view")")" ]; then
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
    [ "$code" != 0 ] || broken "An uninstall whose database was not removed ends non-zero (1) and keeps everything: it ended with 0."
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
    [ "$code" != 0 ] || broken "A failure during the install ends with an exit code of your own (4) after the rollback: it ended with 0."
    grep -q '^VTL_Install_Path=' "$step/after.record" &&
        broken "Any failure during the install: call ClearProductInfo: the record is still there ($(recorded_dir))."
    _added=$(added_files | grep -v 'VTLDBConfig\.' | short_list)
    [ -z "$_added" ] || broken "Any failure during the install: remove what you copied: the run left $_added."
    cmp -s "$step/before.registrations" "$step/after.registrations" ||
        broken "An undone installation leaves no Programs and Features entry: one is left."
    check_no_leftovers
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
