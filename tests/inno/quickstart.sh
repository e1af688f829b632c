#!/bin/sh
# NSIS's and Inno Setup's own $VARIABLES and {constants} go to them as
# written; the preparations are called by name from the table.
# shellcheck disable=SC2016,SC2317
# The guide's Inno Setup quick start, quickstart.iss (no code: the include's
# steps do it all), compiled and run silently under Wine, one row of the
# table below a run, each watched by boxwatcher within a time-out:
# installed, refused (each prerequisite, a newer version, one that cannot
# be read, an unknown
# account, the configurator failing, a data folder that is the
# installation folder or holds a program, a folder holding ";;") and
# uninstalled with and without a record (and without its installed DLL). Each run's exit code, the include's
# lines in Setup's log, the folders granted, the record, the installation
# folder and any companion left go to a transcript compared with
# quickstart.expected. Then what the include must survive: an installer of
# the earlier kit, which names only VTLSetupSource (it builds, and without
# the companion beside that DLL its build stops naming VTLSilentSource), a
# companion that cannot watch, /SUPPRESSMSGBOXES alone (an interactive
# run), own_events.iss (the author's event functions beside the include's),
# and raise.iss, whose uninstaller's call raises mid-watch.
# usage: quickstart.sh BINDIR ISCC WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/tests/installer.sh"
bin=$(cd "$1" && pwd)
iscc=$2
work=$3
dir="C:\\$pf32\\Tavrosen\\Vantelio"
unix_dir="$drive_c/$pf32/Tavrosen/Vantelio"
key='HKLM\Software\Tavrosen\Vantelio'
odd='C:\VTL;;Vantelio'
unix_odd="$drive_c/VTL;;Vantelio"
registration='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrosen Vantelio_is1'
cleanup() {
    drop_machine
    reg_drop "$registration"
    reg_drop 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VTLSetup raise test_is1'
    rm -rf "$drive_c/$pf32/Tavrosen" "$unix_odd" "$drive_c/$pf32/VTLSetup raise test"
}

rm -rf "$work"
mkdir -p "$work/src" "$work/bare"
cp "$bin/VTLDBConfig.exe" "$top/examples/site/Web.config" "$here/quickstart.iss" "$here/raise.iss" \
    "$here/own_events.iss" "$work/src/"
# compile OUTPUT SCRIPT [ISCC-ARGS]: OUTPUT.exe from SCRIPT in the source
# folder, with the repository's include and this build's DLL and companion
# unless the arguments name others.
compile() {
    out=$1 script=$2
    shift 2
    VTL_WINE_TIMEOUT=120 wine_run "$iscc" /Q "/O$(winpath "$work")" "/F$out" \
        "/DVTLInclude=$(winpath "$top/inno/VTLSetup.iss")" "$@" "$(winpath "$work/src/$script")" >"$work/iscc.txt" 2>&1
}
kit() { compile "$@" "/DVTLSetupSource=$(winpath "$bin/VTLSetup.dll")" "/DVTLSilentSource=$(winpath "$bin/VTLSilent.dll")"; }
kit quick quickstart.iss /DVTLWebAccount=Users
kit no-account quickstart.iss "/DVTLWebAccount=No such account"
kit data-is-dir quickstart.iss /DVTLWebAccount=Users '/DVTLDataDir={app}'
kit data-holds-program quickstart.iss /DVTLWebAccount=Users '/DVTLDataDir={autopf}\Tavrosen'
kit raise raise.iss
kit own-events own_events.iss /DVTLWebAccount=Users
# The earlier kit: the DLL named alone, the companion beside it.
cp "$bin/VTLSetup.dll" "$bin/VTLSilent.dll" "$work/bare/"
compile earlier-kit quickstart.iss /DVTLWebAccount=Users "/DVTLSetupSource=$(winpath "$work/bare/VTLSetup.dll")" ||
    { cat "$work/iscc.txt"; exit 1; }
# A companion that cannot watch: a DLL without its exports.
compile no-watch quickstart.iss /DVTLWebAccount=Users "/DVTLSetupSource=$(winpath "$bin/VTLSetup.dll")" \
    "/DVTLSilentSource=$(winpath "$bin/VTLSetup.dll")"

# Preparations, a row's third field.
fresh() { cleanup; prerequisites; }
as_left() { :; }  # the machine as the row before left it
dll_gone() { rm "$unix_dir/VTLSetup.dll"; }
dll_back() { cp "$bin/VTLSetup.dll" "$unix_dir/"; }
# A counted installation whose version cannot be read: refused, and the
# log says why (the DLL shows no box for it).
unreadable() { newer; wine_run reg delete "$key" /v VTL_Version /f /reg:32 >/dev/null 2>&1; }

# run NAME SETUP|uninstall FOLDER ANSWER [SWITCHES]: one watched run, its
# transcript. Silent (/VERYSILENT /SUPPRESSMSGBOXES) unless SWITCHES are
# given; the watcher answers no box unless ANSWER is "answered".
run() {
    name=$1 setup=$2 folder=$3
    answer=--no-answer
    [ "$4" != answered ] || answer=
    switches=${5:-/VERYSILENT /SUPPRESSMSGBOXES}
    rm -f "$work/boxes.raw" "$work/run.log"
    if [ "$setup" = uninstall ]; then
        set -- --last -- "$dir\\unins000.exe"
    elif [ "$folder" = "$unix_odd" ]; then
        set -- -- "$(winpath "$work/$setup.exe")" "/DIR=$odd"
    else
        set -- -- "$(winpath "$work/$setup.exe")"
    fi
    start=$(date +%s.%N)
    # shellcheck disable=SC2086 # the switches are separate words
    VTL_WINE_TIMEOUT=150 wine_run "$bin/boxwatcher.exe" --timeout 60000 $answer --log "$(winpath "$work/boxes.raw")" \
        "$@" $switches "/LOG=$(winpath "$work/run.log")" >/dev/null 2>"$work/trace.txt" || true
    printf '%-50s %-8s %.1f s\n' "$name" "$(tail -n 1 "$work/boxes.raw" | tr -d '\r')" \
        "$(seconds_since "$start")" >>"$work/times.txt"
    echo "== $name"
    tr -d '\r' <"$work/boxes.raw" | iconv -f CP1252 -t UTF-8
    { tr -d '\r' <"$work/run.log" | sed -n 's/^[0-9][0-9-]* [0-9:.]*  *\(VTLSetup: \|Own: \)/log: \1/p'; } 2>/dev/null || true
    granted "$work/trace.txt" | sed 's/^/granted: /'
    record_state
    if reg_values "$registration" >/dev/null; then echo "registration: kept"; else echo "registration: none"; fi
    folder_state "$folder"
    companions_left | sed 's/^/companion left: /'
}

cleanup
at_exit cleanup
at_exit 'trace_grants off'
# Wine's desktop kept by a window of the test's own: a run that is the
# first to need it would start it inside the watcher's job, whose end it
# then holds up.
VTL_WINE_TIMEOUT=1800 wine_run notepad.exe >/dev/null 2>&1 &
keeper=$!
at_exit 'kill "$keeper" 2>/dev/null || true'
trace_grants on
# The table: a run's name, its setup (or "uninstall"), what is done to the
# machine first (functions above, in order), the folder whose content the
# transcript shows, whether the watcher answers the boxes (a silent run
# must answer them itself) and the switches, when not silent ones. Rows run
# in order: the uninstalls follow the install.
while IFS='|' read -r name setup prepare folder boxes switches; do
    [ -n "$name" ] || continue
    for step in $prepare; do "$step"; done
    run "$name" "$setup" "$(eval echo "$folder")" "$boxes" "$switches"
done >"$work/transcript.txt" <<'TABLE'
install|quick|fresh|$unix_dir|unanswered|
uninstall without a record|uninstall|no_record|$unix_dir|unanswered|
uninstall, its VTLSetup.dll gone|uninstall|record_back dll_gone|$unix_dir|unanswered|
uninstall|uninstall|dll_back|$unix_dir|unanswered|
install without IIS|quick|fresh no_iis|$unix_dir|unanswered|
install without .NET Framework 2.0|quick|fresh no_dotnet|$unix_dir|unanswered|
install without MDAC|quick|fresh no_mdac|$unix_dir|unanswered|
install over 3.3.5|quick|fresh newer|$unix_dir|unanswered|
install over a version that cannot be read|quick|fresh unreadable|$unix_dir|unanswered|
install, unknown account|no-account|fresh|$unix_dir|unanswered|
install, configurator failing|quick|fresh failing|$unix_dir|unanswered|
install, data folder the installation folder|data-is-dir|fresh older|$unix_dir|unanswered|
install, data folder holding a program|data-holds-program|fresh older|$unix_dir|unanswered|
install into a folder holding ;;|quick|fresh older|$unix_odd|unanswered|
earlier kit: install without IIS|earlier-kit|fresh no_iis|$unix_dir|unanswered|
a companion that cannot watch: install without IIS|no-watch|fresh no_iis|$unix_dir|answered|
/SUPPRESSMSGBOXES alone is interactive: without IIS|quick|fresh no_iis|$unix_dir|answered|/SUPPRESSMSGBOXES
event functions of the author's own: install|own-events|fresh|$unix_dir|unanswered|
event functions of the author's own: uninstall|uninstall|as_left|$unix_dir|unanswered|
TABLE

# raise.iss: installed, then its uninstaller loses VTLSetup.dll mid-call.
raised="$drive_c/$pf32/VTLSetup raise test"
{
    run "raise: install" raise "$raised" unanswered
    dir="C:\\$pf32\\VTLSetup raise test"
    run "raise: uninstall, VTLSetup.dll gone" uninstall "$raised" answered
    tr -d '\r' <"$work/run.log" | sed -n 's/^.*\(VTLUnInstall raised\)$/log: \1/p'
} >>"$work/transcript.txt"
cat "$work/times.txt"

status=0
sed "s/C:\\\\Program Files\\\\/C:\\\\$pf32\\\\/g; s|C:/Program Files/|C:/$pf32/|g" "$here/quickstart.expected" \
    >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/transcript.txt" || status=1

# Without the companion beside VTLSetupSource the build stops and says
# which define names it.
rm "$work/bare/VTLSilent.dll"
if compile no-companion quickstart.iss "/DVTLSetupSource=$(winpath "$work/bare/VTLSetup.dll")"; then
    echo "FAIL the earlier kit's installer built without a companion"
    status=1
elif ! grep -q 'VTLSilentSource' "$work/iscc.txt"; then
    echo "FAIL the build without a companion does not name VTLSilentSource:"
    cat "$work/iscc.txt"
    status=1
fi
# The guide prints this quick start: its lines, the include's path aside.
guide=$(sed -n '/^Inno Setup, no code at all/,/^```$/p' "$top/dist/README.md" | sed -n '/^```pascal$/,/^```$/p' |
    sed '1d;$d;s/^#include .*/#include (the include)/')
ours=$(grep -v '^;' "$here/quickstart.iss" | sed 's/^#include .*/#include (the include)/')
if [ "$guide" != "$ours" ]; then
    echo "FAIL the guide's Inno Setup quick start is not tests/inno/quickstart.iss:"
    printf '%s\n' "$ours" | diff -u - "$(printf '%s\n' "$guide" >"$work/guide.iss" && echo "$work/guide.iss")" || true
    status=1
fi
[ "$status" -eq 0 ] && echo "inno quick start: every run as expected"
exit "$status"
