#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 60) from the seed corpus in
# fuzz/corpus/<target>, after building them; with TAVRIN_FUZZ_RUNS=N a target
# stops after N executions when that comes first. The inputs a run finds are kept
# in build-fuzz/work/<target> and carried into the next run; a failing input
# is saved in build-fuzz/artifacts/ and turns the exit status to 1.
#   fuzz/run.sh [SECONDS] [TARGET...]   targets: enginecommand islegal getmove captures
#                                       fen pdn move_entry status_line server_actions
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${TAVRIN_FUZZ_BUILD:-$here/../build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(enginecommand islegal getmove captures fen pdn move_entry status_line
                                     server_actions)

mkdir -p "$out/logs"
if ! "$here/build.sh" >"$out/logs/build.log" 2>&1; then
    echo "fuzz: the targets did not build, see $out/logs/build.log"
    grep -m 20 -E 'error|Error' "$out/logs/build.log" || tail -n 20 "$out/logs/build.log"
    exit 1
fi

# Longest inputs: commands with words of thousands of characters; a host
# position of raw ints with its squares, budget and delay; a board of cells;
# a FEN, or a FEN line and a typed move; a few games of PDN; a FEN line and a
# search's status lines; a game's worth of the server's requests.
declare -A max_len=([enginecommand]=8192 [islegal]=300 [getmove]=300 [captures]=64
                    [fen]=512 [pdn]=8192 [move_entry]=512 [status_line]=4096
                    [server_actions]=8192)

status=0
mkdir -p "$out/artifacts" "$out/logs"
for target in "${targets[@]}"; do
    [ -n "${max_len[$target]:-}" ] || { echo "fuzz/run.sh: unknown target '$target'" >&2; exit 2; }
    mkdir -p "$out/work/$target"
    log="$out/logs/$target.log"
    if "$out/fuzz_$target" -max_total_time="$seconds" -runs="${TAVRIN_FUZZ_RUNS:--1}" \
        -max_len="${max_len[$target]}" -timeout=30 \
        -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
        "$out/work/$target" "$here/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
        coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
        echo "fuzz $target: ${runs:-?} executions in ${took:-$seconds} s (${coverage:-cov ?}), nothing found"
    else
        status=1
        echo "fuzz $target: FAILED, see $log and $out/artifacts/"
        grep -m 20 -E 'ERROR|check failed|SUMMARY|runtime error' "$log" || tail -n 20 "$log"
    fi
done
exit $status
