#!/bin/sh
# Runs every fuzz target in BUILD_DIR for RUNS executions, starting from its
# committed seed corpus in tests/fuzz/corpus/<target>/, with a fixed seed
# (FUZZ_SEED, default 1; 0 lets libFuzzer choose). New inputs are kept in
# BUILD_DIR/corpus/<target>/, emptied first, so the committed corpus stays as
# it is and a run repeats. A finding leaves its input in BUILD_DIR/findings/
# and the script fails.
#   sh scripts/fuzz.sh BUILD_DIR RUNS
set -eu
build=$1
runs=$2
seeds=$(cd "$(dirname "$0")/../tests/fuzz/corpus" && pwd)
mkdir -p "$build/findings"
status=0
for target in "$build"/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    work="$build/corpus/$name"
    rm -rf "$work"
    mkdir -p "$work"
    log="$build/$name.log"
    if "$target" -runs="$runs" -seed="${FUZZ_SEED:-1}" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" "$work" "$seeds/$name" >"$log" 2>&1; then
        echo "$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log"), no findings"
    else
        echo "$name: FAILED, see $log"
        tail -n 40 "$log"
        status=1
    fi
done
exit $status
