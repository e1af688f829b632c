#!/bin/sh
# wixl-fixups.sh PACKAGE.msi: mends, in place, the rows that Debian's wixl
# (0.101) writes otherwise than WiX v3 in a package that includes
# VTLSetup.wxs. Run it right after wixl, on your own package as on the
# example (examples/msi/build.sh does); a package built by WiX v3 needs none
# of it. Needs msibuild and msiinfo (Debian: msitools).
#
# Each fix-up names the rows it changes and checks that exactly those rows
# changed, to the value meant: a row that is missing, or holds another value
# than wixl writes, stops the script (exit 1) with the row's name, and
# nothing after it is done. A row already as WiX v3 writes it is left alone.
# Every change is printed.
set -eu
me=wixl-fixups.sh
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $me PACKAGE.msi" >&2
    exit 2
fi
msi=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "$me: $msi: $*" >&2
    exit 1
}
# A table's rows, tab-separated, without the three header lines.
rows() { msiinfo export "$msi" "$1" 2>/dev/null | tr -d '\r' | tail -n +4; }
# field TABLE KEY COLUMN: a column of the row whose first column is KEY;
# fails when there is no such row.
field() { rows "$1" | awk -F '\t' -v k="$2" -v c="$3" '$1 == k { print $c; found = 1 } END { exit !found }'; }
# change TABLE KEY WHAT QUERY: runs the query and checks that it changed
# the row KEY and no other.
change() {
    rows "$1" > "$tmp/before"
    msibuild "$msi" -q "$4" || fail "$1 row $2: msibuild refused: $4"
    rows "$1" > "$tmp/after"
    changed=$({ diff "$tmp/before" "$tmp/after" || true; } | sed -n 's/^[<>] //p' | cut -f1 | sort -u | tr '\n' ' ')
    [ "$changed" = "$2 " ] || fail "$1 row $2: the fix-up changed ${changed:-no row}instead"
    echo "$me: $3"
}

# The older version is removed inside this install's transaction only when
# RemoveExistingProducts comes right after InstallInitialize: later, a
# failed upgrade would have removed it for good, or left two versions
# installed. Checked first: a package refused here is left as it is.
sequence=$(rows InstallExecuteSequence)
initialize=$(printf '%s\n' "$sequence" | awk -F '\t' '$1 == "InstallInitialize" { print $3 }')
[ -n "$initialize" ] || fail "InstallExecuteSequence has no InstallInitialize"
if printf '%s\n' "$sequence" | awk -F '\t' '$1 == "RemoveExistingProducts" { found = 1 } END { exit !found }'; then
    next=$(printf '%s\n' "$sequence" | awk -F '\t' -v i="$initialize" '$3 + 0 > i + 0 { print $3 "\t" $1 }' |
        sort -n | awk -F '\t' 'NR == 1 { s = $1; a = $2 } NR > 1 && $1 == s { a = a " and " $2 } END { print a }')
    [ "$next" = RemoveExistingProducts ] ||
        fail "RemoveExistingProducts must directly follow InstallInitialize (give it Sequence $((initialize + 1))); first after InstallInitialize: $next"
elif rows Upgrade | awk -F '\t' 'int($5 / 2) % 2 == 0 { found = 1 } END { exit !found }'; then
    fail "Upgrade rows remove older versions but InstallExecuteSequence has no RemoveExistingProducts"
fi

# set_type ACTION WIXL_TYPE TYPE WHY: CustomAction.Type as WiX v3 writes it.
set_type() {
    type=$(field CustomAction "$1" 2) || fail "CustomAction row $1 is missing (is VTLSetup.wxs included?)"
    [ "$type" != "$3" ] || return 0
    [ "$type" = "$2" ] || fail "CustomAction row $1: Type $type, not wixl's $2"
    change CustomAction "$1" "CustomAction $1: Type $2 -> $3 ($4)" \
        "UPDATE CustomAction SET Type=$3 WHERE Action='$1'"
    [ "$(field CustomAction "$1" 2)" = "$3" ] || fail "CustomAction row $1: Type not $3 after the fix-up"
}

# Execute="rollback" comes out immediate (2113: DLL in Binary 1, return
# ignored 64, no impersonation 2048). Rollback is 3393: those plus "in the
# script" 1024 and rollback 256.
for action in VTLRestoreProductInfo VTLUnInstallRollback VTLRestoreDirAccess VTLConfigureRollback; do
    set_type "$action" 2113 3393 "rollback, no impersonation"
done
# Immediate actions come out with the no-impersonation bit (2048), which
# means nothing outside the script: written without it, as WiX v3 does.
for action in VTLIsInstalled VTLCheckEnvironment VTLCheckFolder VTLSaveDirAccess; do
    set_type "$action" 2049 1 immediate
done
for action in VTLSetProductInfo.Data VTLSetDirAccess.Data VTLConfigure.Data \
    VTLWebAccountGiven VTLWebAccountBack VTLWebAccountDefault; do
    set_type "$action" 2099 51 "immediate property set"
done

# Secure="yes" is dropped: WEB_ACCOUNT given on msiexec's command line must
# reach the elevated part of the install. A package without Upgrade rows
# has no SecureCustomProperties row at all.
if secure=$(field Property SecureCustomProperties 2); then
    case ";$secure;" in
    *";WEB_ACCOUNT;"*) ;;
    *) change Property SecureCustomProperties "Property SecureCustomProperties: $secure -> $secure;WEB_ACCOUNT" \
        "UPDATE Property SET Value='$secure;WEB_ACCOUNT' WHERE Property='SecureCustomProperties'" ;;
    esac
else
    change Property SecureCustomProperties "Property SecureCustomProperties: inserted, WEB_ACCOUNT" \
        "INSERT INTO Property (Property, Value) VALUES ('SecureCustomProperties', 'WEB_ACCOUNT')"
fi

# No RemoveFile element: what the stand-in configurator keeps beside itself
# goes with its component on uninstall (InstallMode 2), by name (Wine's
# msiexec applies no wildcard there). Only in a package that installs
# VTLDBConfig.exe.
component=$(rows File | awk -F '\t' '$3 == "VTLDBConfig.exe" || $3 ~ /\|VTLDBConfig\.exe$/ { print $2; exit }')
if [ -z "$component" ]; then
    echo "$me: no VTLDBConfig.exe in the File table: no RemoveFile rows for the stand-in"
else
    directory=$(field Component "$component" 3) || fail "Component row $component is missing"
    for name in VTLDBConfig.received VTLDBConfig.test; do
        if ! field RemoveFile "$name" 1 >/dev/null; then
            change RemoveFile "$name" "RemoveFile $name: inserted, component $component, folder $directory" \
                "INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode)
                 VALUES ('$name', '$component', '$name', '$directory', 2)"
        fi
    done
fi

# wixl writes a long file name alone; Windows Installer reads File.FileName
# and RemoveFile.FileName as "SHORT|long" (ICE03), the short name for a
# volume without long names. One made here as WiX v3 would: six characters
# of the name, ~N unique in its folder, three of the extension. A name that
# is a short name already (Vantelio.dll) stays as it is.
rows Component | awk -F '\t' '{ print "C\t" $1 "\t" $3 }' > "$tmp/components"
rows File | awk -F '\t' '{ print "F\t" $1 "\t" $2 "\t" $3 }' > "$tmp/files"
rows RemoveFile | awk -F '\t' '{ print "R\t" $1 "\t" $4 "\t" $3 }' > "$tmp/removed"
cat "$tmp/components" "$tmp/files" "$tmp/removed" | awk -F '\t' '
    # (No interval expressions: mawk lacks them.)
    function short_name(n,    d) {
        if (n !~ /^[A-Za-z0-9_^$~!#%&@{}()`-]+(\.[A-Za-z0-9_^$~!#%&@{}()`-]+)?$/) return 0
        d = index(n, ".")
        return d ? d <= 9 && length(n) - d <= 3 : length(n) <= 8
    }
    function squeeze(t) { t = toupper(t); gsub(/[^A-Z0-9_-]/, "", t); return t }
    $1 == "C" { folder[$2] = $3; next }
    # Files by their component folder, removed files by their folder property.
    {
        where = $1 == "F" ? folder[$3] : $3; name = $4
        n++; table[n] = $1 == "F" ? "File" : "RemoveFile"; key[n] = $2; dir[n] = where; value[n] = name
        if (index(name, "|") || short_name(name)) {
            s = name; sub(/\|.*/, "", s); taken[where "\t" toupper(s)] = 1
        }
    }
    END {
        for (i = 1; i <= n; i++) {
            name = value[i]
            if (index(name, "|") || short_name(name) || name ~ /[*?]/) continue
            dot = match(name, /\.[^.]*$/)
            base = squeeze(dot ? substr(name, 1, dot - 1) : name)
            ext = dot ? substr(squeeze(substr(name, dot + 1)), 1, 3) : ""
            if (base == "") base = "FILE"
            for (k = 1; ; k++) {
                tail = "~" k
                s = substr(base, 1, 8 - length(tail)) tail (ext != "" ? "." ext : "")
                if (!((dir[i] "\t" s) in taken)) break
            }
            taken[dir[i] "\t" s] = 1
            print table[i] "\t" key[i] "\t" s "|" name
        }
    }' > "$tmp/short"
while IFS="$(printf '\t')" read -r table row named; do
    case "$row$named" in
    *"'"*) fail "$table row $row: a name holding a quote cannot be written here" ;;
    esac
    keycolumn=File
    [ "$table" = File ] || keycolumn=FileKey
    change "$table" "$row" "$table $row: FileName ${named#*|} -> $named (ICE03)" \
        "UPDATE $table SET FileName='$named' WHERE $keycolumn='$row'"
done < "$tmp/short"
