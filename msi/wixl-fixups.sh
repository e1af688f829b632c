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
for action in VTLRestoreProductInfo VTLUnInstallRollback VTLConfigureRollback; do
    set_type "$action" 2113 3393 "rollback, no impersonation"
done
# Immediate actions come out with the no-impersonation bit (2048), which
# means nothing outside the script: written without it, as WiX v3 does.
for action in VTLIsInstalled VTLCheckEnvironment VTLCheckFolder; do
    set_type "$action" 2049 1 immediate
done
for action in VTLSetProductInfo.Data VTLSetDirAccess.Data VTLConfigure.Data; do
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
