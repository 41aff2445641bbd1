#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 60) from the seed corpus in
# fuzz/corpus/<target>, after building them. The inputs a run finds are kept
# in build-fuzz/work/<target> and carried into the next run; a failing input
# is saved in build-fuzz/artifacts/ and turns the exit status to 1.
#   fuzz/run.sh [SECONDS] [TARGET...]   targets: enginecommand islegal getmove captures
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${TAVRIN_FUZZ_BUILD:-$here/../build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(enginecommand islegal getmove captures)

"$here/build.sh" >/dev/null

# Longest inputs: commands with words of thousands of characters; a host
# position of raw ints with its squares, budget and delay; a board of cells.
declare -A max_len=([enginecommand]=8192 [islegal]=300 [getmove]=300 [captures]=64)

status=0
mkdir -p "$out/artifacts" "$out/logs"
for target in "${targets[@]}"; do
    [ -n "${max_len[$target]:-}" ] || { echo "fuzz/run.sh: unknown target '$target'" >&2; exit 2; }
    mkdir -p "$out/work/$target"
    log="$out/logs/$target.log"
    if "$out/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=30 \
        -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
        "$out/work/$target" "$here/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${runs:-?} executions in ${seconds} s, nothing found"
    else
        status=1
        echo "fuzz $target: FAILED, see $log and $out/artifacts/"
        grep -m 20 -E 'ERROR|check failed|SUMMARY|runtime error' "$log" || tail -n 20 "$log"
    fi
done
exit $status
