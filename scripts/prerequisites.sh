#!/bin/sh
# Reads the prerequisites' table (checks/prerequisites.h) for everything
# that is not C++: the kits' reason mapping is generated from it at build
# time, the shell tests and vtl-try read its rows.
# usage: prerequisites.sh rows          one row a line, columns joined by |:
#                                       id|key|fallback|value|compare|minimum|present|below|box|reason|exit
#        prerequisites.sh newer         the newer-version box|its exit code
#        prerequisites.sh nsis FILE     writes the NSIS include's mapping
#        prerequisites.sh inno FILE     writes the Inno Setup include's mapping
#        prerequisites.sh shell FILE    writes the shell's machine with every
#                                       prerequisite (vtl-try, the shell tests)
set -eu
table=$(cd "$(dirname "$0")/.." && pwd)/checks/prerequisites.h

# The X(...) rows as C tokens; strings unescaped, nullptr as "".
rows() {
    awk '
    /^ *X\(/ {
        line = $0; sub(/^ *X\(/, "", line); sub(/\) *\\? *$/, "", line)
        out = ""; field = ""; quoted = 0
        for (i = 1; i <= length(line); i++) {
            c = substr(line, i, 1)
            if (quoted && c == "\\") { i++; field = field substr(line, i, 1); continue }
            if (c == "\"") { quoted = !quoted; continue }
            if (!quoted && c == ",") { out = out (out == "" && n == 0 ? "" : "|") trim(field); field = ""; n++; continue }
            field = field c
        }
        print out "|" trim(field); n = 0
    }
    function trim(s) { gsub(/^ +| +$/, "", s); return s == "nullptr" ? "" : s }
    ' "$table"
}

newer() {
    box=$(sed -n '/define VTL_NEWER_INSTALLED_BOX/{n;s/^ *"\(.*\)" *$/\1/p;}' "$table")
    code=$(sed -n 's/^#define VTL_NEWER_INSTALLED_EXIT \([0-9]*\)$/\1/p' "$table")
    [ -n "$box" ] && [ -n "$code" ] || { echo "prerequisites.sh: no newer-version box in $table" >&2; exit 1; }
    echo "$box|$code"
}

header() {
    echo "$1 Generated from checks/prerequisites.h by scripts/prerequisites.sh: do not edit."
    echo "$1 $2"
}

# _VTLSetup_Reason: $0 becomes the reason of the refusal whose box is the
# last line of $VTLShown, and the exit code is set. No box: a counted
# installation without a readable version, "newer". A box the kit does not
# know is logged and gives "unknown", exit code 2, as an interactive refusal.
nsis() {
    {
        header ';' "Which refusal CheckEnvironment's box was, by its exact text."
        echo '!macro _VTLSetup_Reason'
        echo '  !define _VTLSetup_R _VTLSetup_R${__COUNTER__}'
        newer_line=$(newer)
        echo '  StrCpy $0 newer'
        echo "  SetErrorLevel ${newer_line##*|}"
        echo '  StrCmp $VTLShown "" ${_VTLSetup_R}_done'
        { rows | cut -d'|' -f9-11; echo "${newer_line%|*}|newer|${newer_line##*|}"; } |
            while IFS='|' read -r box reason code; do
                quoted=": \"$box\""
                # NSIS writes a dollar sign twice.
                nsis_text=$(printf '%s' "$quoted" | sed 's/\$/$$/g')
                echo "  StrCpy \$0 \$VTLShown \"\" -${#quoted}"
                printf '  StrCmp $0 `%s` 0 +4\n' "$nsis_text"
                echo "    StrCpy \$0 $reason"
                echo "    SetErrorLevel $code"
                echo '    Goto ${_VTLSetup_R}_done'
            done
        echo '  !insertmacro _VTLSetup_Line "VTLSetup: CheckEnvironment refused with a box the kit does not know: exit code 2"'
        echo '  StrCpy $0 unknown'
        echo '  SetErrorLevel 2'
        echo '  ${_VTLSetup_R}_done:'
        echo '  !undef _VTLSetup_R'
        echo '!macroend'
    } >"$1"
}

# VTLSetup_Reason(Shown): the reason of the refusal whose box is the end of
# Shown; '' (no box) is "newer"; a box the kit does not know is logged and
# gives "unknown".
inno() {
    {
        header '//' "Which refusal CheckEnvironment's box was, by its exact text."
        echo '[Code]'
        echo 'function VTLSetup_Reason(const Shown: String): String;'
        echo 'var'
        echo '  Tail: String;'
        echo 'begin'
        echo "  Result := 'newer';"
        echo "  if Shown = '' then"
        echo '    Exit;'
        newer_line=$(newer)
        { rows | cut -d'|' -f9-10; echo "${newer_line%|*}|newer"; } |
            while IFS='|' read -r box reason; do
                quoted=": \"$box\""
                echo "  Tail := Copy(Shown, Length(Shown) - ${#quoted} + 1, ${#quoted});"
                printf "  if (Length(Shown) >= %s) and (Tail = '%s') then\n" "${#quoted}" "$(printf '%s' "$quoted" | sed "s/'/''/g")"
                echo "  begin"
                echo "    Result := '$reason';"
                echo '    Exit;'
                echo '  end;'
            done
        echo "  Log('VTLSetup: CheckEnvironment refused with a box the kit does not know');"
        echo "  Result := 'unknown';"
        echo 'end;'
    } >"$1"
}

# table_prerequisites: the values of a machine with every prerequisite,
# written with the caller's reg_set KEY NAME DATA [TYPE] in the 32-bit view.
shell() {
    {
        header '#' 'A machine with every prerequisite.'
        echo 'table_prerequisites() {'
        rows | while IFS='|' read -r id key fallback value compare minimum present below rest; do
            type=
            [ "$compare" = kNumberAtLeast ] && type=' REG_DWORD'
            printf "    reg_set 'HKLM\\\\%s' '%s' '%s'%s\\n" "$key" "$value" "$present" "$type"
        done
        echo '}'
    } >"$1"
}

case ${1:-} in
rows) rows ;;
newer) newer ;;
nsis) nsis "$2" ;;
inno) inno "$2" ;;
shell) shell "$2" ;;
*) echo "usage: prerequisites.sh rows | newer | nsis FILE | inno FILE | shell FILE" >&2; exit 2 ;;
esac
