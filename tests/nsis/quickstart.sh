#!/bin/sh
# NSIS's and Inno Setup's own $VARIABLES and {constants} go to them as
# written; the preparations are called by name from the table.
# shellcheck disable=SC2016,SC2317
# The guide's NSIS quick start, quickstart.nsi (its five lines and nothing
# else), built from the kit's layout and run silently under Wine, one row
# of the table below a run, each watched by boxwatcher within a time-out:
# installed, refused (each prerequisite, a newer version, an unknown
# account, the configurator failing, a data folder that is the
# installation folder or holds a program, a folder holding ";;") and
# uninstalled with and without a record. Each run's exit code, the lines
# the include logged, the folders granted, the record, the installation
# folder and any companion left go to a transcript compared with
# quickstart.expected. Then an installer of the earlier kit, which names
# only VTLSETUP_SOURCE: it builds and refuses as before, and without the
# companion beside that DLL its build stops, naming VTLSILENT_SOURCE.
# usage: quickstart.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
bin=$(cd "$1" && pwd)
work=$2
. "$top/tests/installer.sh"
dir="C:\\$pf32\\Tavrosen\\Vantelio"
unix_dir="$drive_c/$pf32/Tavrosen/Vantelio"
key='HKLM\Software\Tavrosen\Vantelio'
odd='C:\VTL;;Vantelio'
unix_odd="$drive_c/VTL;;Vantelio"
setup_logs() { find "$drive_c/users" -name QuickSetup.log 2>/dev/null; }
cleanup() {
    drop_machine
    rm -rf "$drive_c/$pf32/Tavrosen" "$unix_odd"
    setup_logs | while IFS= read -r f; do rm -f "$f"; done
}

rm -rf "$work"
mkdir -p "$work/kit/bin" "$work/kit/nsis" "$work/src" "$work/old/bin" "$work/old/nsis" "$work/bare"
cp "$bin/VTLSetup.dll" "$bin/VTLSilent.dll" "$work/kit/bin/"
cp "$top/nsis/VTLSetup.nsh" "$work/kit/nsis/"
cp "$bin/VTLDBConfig.exe" "$top/examples/site/Web.config" "$here/quickstart.nsi" "$work/src/"
# build NAME ACCOUNT DATA [MAKENSIS-ARGS]: Setup-NAME.exe from the quick
# start, the kit's include found as the guide's !addincludedir finds it.
build() {
    (cd "$work/src" && makensis -V2 -WX "-X!addincludedir ${5:-$work/kit/nsis}" "-DOUT=$work/Setup-$1.exe" \
        "-DACCOUNT=$2" "-DDATA=$3" '-DVTLSETUP_LOG=$TEMP\QuickSetup.log' ${4:+"$4"} quickstart.nsi)
}
build quick Users '$INSTDIR\App_Data'
build no-account 'No such account' '$INSTDIR\App_Data'
build data-is-dir Users '$INSTDIR'
build data-holds-program Users '$PROGRAMFILES\Tavrosen'
# The earlier kit: an include whose ..\bin holds nothing, the DLL named by
# VTLSETUP_SOURCE in a folder of its own, the companion beside it.
cp "$top/nsis/VTLSetup.nsh" "$work/old/nsis/"
cp "$bin/VTLSetup.dll" "$bin/VTLSilent.dll" "$work/bare/"
rm -rf "$work/old/bin"
build earlier-kit Users '$INSTDIR\App_Data' "-DVTLSETUP_SOURCE=$work/bare/VTLSetup.dll" "$work/old/nsis"
# A companion that cannot watch (a DLL without its exports): the failed
# Begin is logged, and the export's box waits for a click.
build no-watch Users '$INSTDIR\App_Data' "-DVTLSILENT_SOURCE=$bin/VTLSetup.dll"

# Preparations, a row's third field.
fresh() { cleanup; prerequisites; }
# An installation that counts (Web.config, DbConfigure) recorded without a
# version: refused, and the log says why.
unversioned() {
    mkdir -p "$unix_dir"
    : >"$unix_dir/Web.config"
    : >"$unix_dir/DbConfigure"
    reg_set "$key" VTL_Install_Path "$dir"
}

# run NAME SETUP|uninstall FOLDER ANSWER: one watched silent run, its
# transcript. The watcher answers no box unless ANSWER is "answered".
run() {
    answer=--no-answer
    [ "$4" != answered ] || answer=

    rm -f "$work/boxes.txt"
    setup_logs | while IFS= read -r f; do rm -f "$f"; done
    if [ "$2" = uninstall ]; then
        set -- "$1" "$2" "$3" --last -- "$dir\\Uninstall.exe" /S
    elif [ "$3" = "$unix_odd" ]; then
        set -- "$1" "$2" "$3" -- "$(winpath "$work/Setup-$2.exe")" /S "/D=$odd"
    else
        set -- "$1" "$2" "$3" -- "$(winpath "$work/Setup-$2.exe")" /S
    fi
    name=$1 folder=$3
    shift 3
    start=$(date +%s.%N)
    wine_run "$bin/boxwatcher.exe" --timeout 30000 $answer --log "$(winpath "$work/boxes.txt")" "$@" \
        >/dev/null 2>"$work/trace.txt" || true
    printf '%-44s %-8s %.1f s\n' "$name" "$(tail -n 1 "$work/boxes.txt")" "$(seconds_since "$start")" >>"$work/times.txt"
    echo "== $name"
    cat "$work/boxes.txt"
    setup_logs | while IFS= read -r f; do tr -d '\r' <"$f" | sed 's/^/log: /'; done
    granted "$work/trace.txt" | sed 's/^/granted: /'
    record_state
    folder_state "$folder"
    companions_left | sed 's/^/companion left: /'
}

# Wine's desktop, started outside the box watcher's job: a desktop the
# watcher's installer starts first lives in the job and keeps it open until
# the time-out. A program of the prefix holds it for the whole script.
"$top/cmake/wine-run.sh" notepad.exe >/dev/null 2>&1 &
desktop_holder=$!
at_exit 'kill "$desktop_holder" 2>/dev/null || true'
sleep 2

cleanup
at_exit cleanup
at_exit 'trace_grants off'
trace_grants on
prerequisites
# The table: a run's name, its setup (or "uninstall"), what is done to the
# machine first (functions above, in order), the folder whose content the
# transcript shows, and whether the watcher answers the boxes (a silent run
# must answer them itself). Rows run in order: the uninstalls follow the
# install.
while IFS='|' read -r name setup prepare folder boxes; do
    [ -n "$name" ] || continue
    for step in $prepare; do "$step"; done
    run "$name" "$setup" "$(eval echo "$folder")" "$boxes"
done >"$work/transcript.txt" <<'TABLE'
install|quick|fresh|$unix_dir|unanswered
uninstall without a record|uninstall|no_record|$unix_dir|unanswered
uninstall|uninstall|record_back|$unix_dir|unanswered
install without IIS|quick|fresh no_iis|$unix_dir|unanswered
install without .NET Framework 2.0|quick|fresh no_dotnet|$unix_dir|unanswered
install without MDAC|quick|fresh no_mdac|$unix_dir|unanswered
install over 3.3.5|quick|fresh newer|$unix_dir|unanswered
install over an installation without a version|quick|fresh unversioned|$unix_dir|unanswered
install, unknown account|no-account|fresh|$unix_dir|unanswered
install, configurator failing|quick|fresh failing|$unix_dir|unanswered
install, data folder the installation folder|data-is-dir|fresh older|$unix_dir|unanswered
install, data folder holding a program|data-holds-program|fresh older|$unix_dir|unanswered
install into a folder holding ;;|quick|fresh older|$unix_odd|unanswered
earlier kit: install without IIS|earlier-kit|fresh no_iis|$unix_dir|unanswered
a companion that cannot watch: install without IIS|no-watch|fresh no_iis|$unix_dir|answered
TABLE
cat "$work/times.txt"

status=0
# quickstart.nsi is the guide's quick start (the first NSIS block under
# "## Quick start"): the guide's lines with its
# comments, its !addincludedir and blank lines taken away, and the three
# values a test changes named by their defines.
awk '/^## Quick start/ { on = 1; next } on && /^## / { exit }
    on && $0 == "```nsis" { block = 1; next } block && /^```/ { exit } block { print }' "$top/dist/README.md" |
    grep -v '^!addincludedir' | sed 's/ *;.*$//; s/"VantelioSetup.exe"/"${OUT}"/; s/"IIS_IUSRS"/"${ACCOUNT}"/' |
    sed 's/"\$INSTDIR\\App_Data"/"${DATA}"/g' | grep -v '^ *$' >"$work/guide.nsi"
grep -v '^;' "$here/quickstart.nsi" | sed 's/ *$//' | grep -v '^ *$' >"$work/test.nsi"
if ! diff -u "$work/guide.nsi" "$work/test.nsi"; then
    echo "FAIL quickstart.nsi is not the guide's NSIS quick start"
    status=1
fi
sed "s/C:\\\\Program Files\\\\/C:\\\\$pf32\\\\/g" "$here/quickstart.expected" >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/transcript.txt" || status=1

# Without the companion beside VTLSETUP_SOURCE the build stops and says
# which define names it.
rm "$work/bare/VTLSilent.dll"
if build no-companion Users '$INSTDIR\App_Data' "-DVTLSETUP_SOURCE=$work/bare/VTLSetup.dll" "$work/old/nsis" \
    >"$work/no-companion.txt" 2>&1; then
    echo "FAIL the earlier kit's installer built without a companion"
    status=1
elif ! grep -q 'VTLSILENT_SOURCE' "$work/no-companion.txt"; then
    echo "FAIL the build without a companion does not name VTLSILENT_SOURCE:"
    cat "$work/no-companion.txt"
    status=1
fi
[ "$status" -eq 0 ] && echo "nsis quick start: every run as expected"
exit "$status"
