#!/bin/sh
# The box watcher as vtl-try drives it, on tests/try/question.nsi (a Yes/No
# box, the folder it was given written back): each case's command line
# reaches the program as written, the box is answered only by a rule that
# names it, a box with a question is otherwise left open and named at the
# time-out, and a program that cannot start ends with 126. Then the first
# window of a fresh Wine session, which must not hold the run open.
# usage: boxwatcher.sh BINDIR WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=$1 work=$2
. "$top/tests/installer.sh"
rm -rf "$work"
mkdir -p "$work"
makensis -V1 -WX "-DOUTFILE=$work/question.exe" "$here/question.nsi"
q=$(winpath "$work/question.exe")
failed=0

# CASE|WATCHER ARGUMENTS ("@" stands for the program)|EXIT|LOG LINES|FOLDER THE PROGRAM GOT
# Fullwidth V has a look-alike in code page 1252: an ANSI copy of the
# command line would hand the program another folder.
cases() {
    cat <<'CASES'
rule answers Yes, non-ANSI /D= as written|--answer Go on=Yes -- @ /D=C:\Ｖantelio|6|box owner=none|caption=Question Setup|text=Go on with the question?|buttons=Yes,No|pressed=Yes
exit=6|C:\Ｖantelio
rule matched by caption, answers No|--answer Question Setup=no -- @|7|box owner=none|caption=Question Setup|text=Go on with the question?|buttons=Yes,No|pressed=No
exit=7|C:\Default folder
rule naming a button the box lacks: left open|--timeout 3000 --answer Go on=OK -- @|124|box owner=none|caption=Question Setup|text=Go on with the question?|buttons=Yes,No|pressed=none
timeout
open owner=none|caption=Question Setup|text=Go on with the question?|buttons=Yes,No
left image=question.exe|C:\Default folder
no rule: a question is left to a person, and the hang named|--timeout 3000 -- @|124|box owner=none|caption=Question Setup|text=Go on with the question?|buttons=Yes,No|pressed=none
timeout
open owner=none|caption=Question Setup|text=Go on with the question?|buttons=Yes,No
left image=question.exe|C:\Default folder
command file: a blank and a non-ANSI letter in /D=|--answer Go on=Yes --command-file @FILE|6|box owner=none|caption=Question Setup|text=Go on with the question?|buttons=Yes,No|pressed=Yes
exit=6|C:\Ｖantelio and a blank
a program that cannot start, its path with a blank|-- C:\no such folder\setup.exe /S|126|cannot start: error 2|
CASES
}

# Cases are two or three lines: join the log lines back.
cases | awk -F'|' 'NF >= 4 && $1 !~ /^(exit=|timeout|open |left )/ { if (row) print row; row = $0; next } { row = row "\\n" $0 } END { print row }' |
while IFS= read -r row; do
    name=${row%%|*}
    rest=${row#*|}
    args=${rest%%|*}
    rest=${rest#*|}
    code=${rest%%|*}
    rest=${rest#*|}
    folder=${rest##*|}
    lines=$(printf '%b' "${rest%|*}")
    rm -f "$work/boxes.txt" "$work/instdir.txt"
    printf '"%s" /D=C:\\Ｖantelio and a blank\n' "$q" >"$work/command.txt"
    set --
    for a in $(printf '%s' "$args" | sed 's/Go on=/Go_on=/g; s/Question Setup=/Question_Setup=/g'); do
        case $a in
            @) a=$q ;;
            @FILE) a=$(winpath "$work/command.txt") ;;
            Go_on=*) a="Go on=${a#Go_on=}" ;;
            Question_Setup=*) a="Question Setup=${a#Question_Setup=}" ;;
        esac
        set -- "$@" "$a"
    done
    # A blank inside the missing program's path is one argument.
    case $args in *'no such folder'*) set -- -- 'C:\no such folder\setup.exe' /S ;; esac
    status=0
    VTL_WINE_TIMEOUT=60 LC_ALL=C.UTF-8 wine_run "$bin/boxwatcher.exe" --log "$(winpath "$work/boxes.txt")" --buttons "$@" \
        >/dev/null 2>&1 || status=$?
    got=$(tr -d '\r' <"$work/boxes.txt" | sed 's/^left pid=[0-9]* /left /')
    given=$( { iconv -f UTF-16LE -t UTF-8 "$work/instdir.txt" 2>/dev/null || true; } )
    if [ "$status" != "$code" ] || [ "$got" != "$lines" ] || [ "$given" != "$folder" ]; then
        printf 'FAIL %s\n  exit %s (expected %s)\n  log:\n%s\n  expected:\n%s\n  folder given: %s (expected %s)\n' \
            "$name" "$status" "$code" "$got" "$lines" "$given" "$folder"
        echo x >>"$work/failed"
    fi
done

# A program whose window is the first of a fresh Wine session, watched with
# --no-answer (the watcher itself touches no window while it waits): Wine's
# desktop must be started outside the job. Started inside, it keeps the job
# alive once the watcher uses the desktop too, and the run waits for its
# time-out although the program is done. In a copy of the prefix, whose
# wineserver is this test's alone, ended before each round: no desktop runs
# there yet. The question left open shows what the job holds at the
# time-out (the program, not Wine's explorer.exe); the window that closes
# by itself must end the run.
makensis -V1 -WX "-DOUTFILE=$work/window.exe" "$here/window.nsi"
cp -a "${VTL_WINEPREFIX:?}" "$work/prefix"
fresh_session() {
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$work/prefix" wineserver -w 2>/dev/null || true
    rm -f "$work/boxes.txt"
}
watch_fresh() {  # TIMEOUT-MS PROGRAM
    status=0
    VTL_WINEPREFIX="$work/prefix" VTL_WINE_TIMEOUT=120 wine_run "$bin/boxwatcher.exe" --log "$(winpath "$work/boxes.txt")" \
        --buttons --timeout "$1" --no-answer -- "$(winpath "$2")" >/dev/null 2>&1 || status=$?
    got=$(tr -d '\r' <"$work/boxes.txt" | sed 's/^left pid=[0-9]* /left /')
}
for round in 1 2 3; do
    fresh_session
    watch_fresh 4000 "$work/question.exe"
    if [ "$status" != 124 ] || [ "$(printf '%s\n' "$got" | grep '^left ')" != "left image=question.exe" ]; then
        printf 'FAIL the job of a fresh session (round %s) holds more than the program: exit %s, log:\n%s\n' "$round" "$status" "$got"
        echo x >>"$work/failed"
        break
    fi
    fresh_session
    start=$(date +%s)
    watch_fresh 60000 "$work/window.exe"
    if [ "$status" != 0 ] || [ "$got" != "exit=0" ]; then
        printf 'FAIL the first window of a session (round %s): exit %s after %s s, log:\n%s\n' "$round" "$status" \
            "$(($(date +%s) - start))" "$got"
        echo x >>"$work/failed"
        break
    fi
done
WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
rm -rf "$work/prefix"

[ ! -f "$work/failed" ] || exit 1
echo "boxwatcher: every case as expected"
