# What vtl-try reads from an MSI's own tables: every deferred step of the
# kit's (a custom action whose entry is one of VTLSetup's, VTL...) has a
# rollback action sequenced before it, after the deferred step before it,
# under the same condition, so a failure after it undoes it. Wine cannot
# show a rollback that is missing: the tables can.

# msi_rollbacks PACKAGE: each missing rollback, a line; a failure when the
# tables cannot be read.
msi_rollbacks() {
    _actions=$(msiinfo export "$1" CustomAction 2>/dev/null | tr -d '\r') || return 1
    _sequence=$(msiinfo export "$1" InstallExecuteSequence 2>/dev/null | tr -d '\r') || return 1
    [ -n "$_actions" ] && [ -n "$_sequence" ] || return 1
    # ACTION<tab>SEQUENCE<tab>CONDITION<tab>KIND (deferred, rollback), by sequence.
    printf '%s\n' "$_actions" | awk -F'\t' 'NR > 3 && $4 ~ /^VTL/ {
            t = $2 + 0
            if (int(t / 1024) % 2 == 0) next
            if (int(t / 256) % 2 == 1) print $1 "\trollback"; else if (int(t / 512) % 2 == 0) print $1 "\tdeferred"
        }' >"$work/msi-kinds.txt" 2>/dev/null || return 1
    printf '%s\n' "$_sequence" | awk -F'\t' 'NR > 3 { print $1 "\t" $3 "\t" $2 }' | LC_ALL=C sort -t "$(printf '\t')" -k 2,2n |
        awk -F'\t' 'NR == FNR { kind[$1] = $2; next }
            ($1 in kind) {
                if (kind[$1] == "rollback") { pending[$1] = $3; next }
                # A deferred step: a rollback since the step before, with its condition.
                found = 0
                for (r in pending) if (pending[r] == $3) found = 1
                if (!found) {
                    other = ""
                    for (r in pending) other = other " " r " (" (pending[r] == "" ? "no condition" : pending[r]) ")"
                    printf "The package undoes each of its deferred steps: %s has no rollback action sequenced before it with its condition (%s)%s.\n",
                        $1, ($3 == "" ? "none" : $3), (other == "" ? "" : ";" other " differs")
                }
                for (r in pending) delete pending[r]
            }
        ' "$work/msi-kinds.txt" -
    # A rollback action the sequence does not run.
    cut -f1,2 "$work/msi-kinds.txt" | while IFS="$(printf '\t')" read -r _a _k; do
        [ "$_k" = rollback ] || continue
        printf '%s\n' "$_sequence" | cut -f1 | grep -q -x -F "$_a" ||
            echo "The package undoes each of its deferred steps: its rollback action $_a is not in InstallExecuteSequence."
    done
    rm -f "$work/msi-kinds.txt"
}
