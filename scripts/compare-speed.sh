#!/usr/bin/env bash
# Compares the engine of the work tree with the engine of a reference commit:
# the same output, move for move and node for node, and how much faster.
#
#   bash scripts/compare-speed.sh [--check] [--speed] [--instructions] [--rounds N] REF
#
# Builds REF and the work tree (uncommitted changes included) in Release, each
# as a 64-bit and two 32-bit Linux command-line hosts, under build-speed/. The
# 32-bit hosts use the toolchain file of the 32-bit library builds, with its
# instruction-set baseline: "-32" as the 32-bit libtavrin.so and its programs
# are compiled, position-independent, and "-32dll" as Tavrin.dll is, without
# position-independent code (Windows relocates a DLL instead), which on 32-bit
# x86 spares a register and the address arithmetic of every global.
#
# --check         the work tree's hosts must print what the 64-bit reference
#                 prints, times aside: the bench lines, the analyses of
#                 bench/check_positions.txt (several seeds and hash sizes),
#                 the move lists of those positions and perft divides; each
#                 with the engine's baseline code and, on a processor that
#                 has the instructions, its POPCNT/BMI code (TAVRIN_CPU).
# --speed         `tavrin bench` and `tavrin perft --depth 11` of the 64-bit
#                 hosts, reference and work tree alternately for N rounds
#                 (default 5): the median ratio of CPU time (user + system)
#                 and of the wall clock, each with the lowest and highest
#                 ratio. On a shared machine the CPU time varies far less.
# --instructions  instructions per node under callgrind, exact whatever the
#                 load of the machine, for every host: the bench positions at
#                 depth 11 and the start position at depth 12, --seed 1.
# With no mode option, all three run. The exit status is 1 when a check fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

check=0 speed=0 instructions=0 rounds=5 ref=""
while [ $# -gt 0 ]; do
    case $1 in
    --check) check=1 ;;
    --speed) speed=1 ;;
    --instructions) instructions=1 ;;
    --rounds) rounds=$2; shift ;;
    -*) echo "compare-speed: unknown option $1" >&2; exit 2 ;;
    *) ref=$1 ;;
    esac
    shift
done
if [ -z "$ref" ] || ! git rev-parse --verify -q "$ref^{commit}" >/dev/null; then
    echo "usage: bash scripts/compare-speed.sh [--check] [--speed] [--instructions] [--rounds N] REF" >&2
    exit 2
fi
[ $((check + speed + instructions)) -eq 0 ] && check=1 speed=1 instructions=1

out=$root/build-speed
mkdir -p "$out"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

# build SOURCE_DIR BUILD_DIR [cmake options...]: the command-line host alone.
build() {
    local src=$1 dir=$2
    shift 2
    cmake -S "$src" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF \
        -DTAVRIN_BENCH=OFF -DTAVRIN_CROSS_BUILDS=OFF -DTAVRIN_WEB=OFF "$@" >"$dir.log" 2>&1 &&
        cmake --build "$dir" -j2 --target tavrin_cli >>"$dir.log" 2>&1 ||
        { echo "compare-speed: build of $dir failed, see $dir.log" >&2; exit 1; }
}

echo "== building $ref and the work tree (64-bit, 32-bit and 32-bit as the DLL)"
# The reference is built once per commit; the work tree's builds are
# incremental.
ref_commit=$(git rev-parse "$ref^{commit}")
if [ "$(cat "$out/ref-src.commit" 2>/dev/null)" != "$ref_commit" ]; then
    rm -rf "$out/ref-src" "$out/ref-64" "$out/ref-32" "$out/ref-32dll" "$out"/ref-*.out "$out"/ref-*.instructions
    mkdir -p "$out/ref-src"
    git archive "$ref_commit" | tar -x -C "$out/ref-src"
    echo "$ref_commit" >"$out/ref-src.commit"
fi
# Read by CMake right after project(): no position-independent code.
cat >"$out/no-pic.cmake" <<'EOF_NO_PIC'
set(CMAKE_C_COMPILE_OPTIONS_PIC -fno-pie)
set(CMAKE_CXX_COMPILE_OPTIONS_PIC -fno-pie)
set(CMAKE_CXX_COMPILE_OPTIONS_PIE -fno-pie)
string(APPEND CMAKE_C_FLAGS " -fno-pie")
string(APPEND CMAKE_CXX_FLAGS " -fno-pie")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
EOF_NO_PIC
for tree in ref work; do
    src=$out/ref-src
    [ $tree = work ] && src=$root
    build "$src" "$out/$tree-64"
    # The flags are read afresh from the toolchain file, which a build
    # directory would otherwise keep from its first configuration.
    build "$src" "$out/$tree-32" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-linux-i686.cmake" \
        -UCMAKE_CXX_FLAGS -UCMAKE_C_FLAGS -UCMAKE_EXE_LINKER_FLAGS
    build "$src" "$out/$tree-32dll" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-linux-i686.cmake" \
        -UCMAKE_CXX_FLAGS -UCMAKE_C_FLAGS -UCMAKE_EXE_LINKER_FLAGS -DCMAKE_PROJECT_INCLUDE="$out/no-pic.cmake"
done

# ---- Same output ------------------------------------------------------------

# Everything the engine decides, times taken out, and only the engine's
# figures: the two builds may print them in different words.
numbers_only() {
    sed -E ':a; s/([0-9])([-x]) *([0-9])/\1 \2 \3/; ta' | grep -oE '(^|[ (])[0-9]+\b' | tr -d ' (' | tr '\n' ' '
    echo
}
engine_output() {
    local tavrin=$1 n=0 fen depth hash line
    "$tavrin" bench | sed -nE 's/^ *([0-9]+) +depth +([0-9]+) +nodes +([0-9]+) .* ([WB]:[^ ]+)$/bench \1 \2 \3 \4/p; /^Nodes searched/p'
    while read -r fen depth; do
        case $fen in '#'* | '') continue ;; esac
        n=$((n + 1))
        # Seeds and hash sizes vary from line to line.
        hash=()
        case $((n % 3)) in 1) hash=(--hash 3) ;; 2) hash=(--hash 17) ;; esac
        echo "analyse $fen depth $depth seed $n ${hash[*]}"
        "$tavrin" analyse --fen "$fen" --depth "$depth" --seed "$n" "${hash[@]}" |
            sed -nE '/^\[(thinking|interrupted|done)\]/ s/ \[time [0-9.]+\]//p'
        echo "moves $fen"
        # Each move by its number, its path in algebraic squares and the
        # pieces it takes: the columns that every version prints alike.
        "$tavrin" moves --fen "$fen" | grep -E '^ *[0-9]+\. ' |
            sed -E 's/^ *([0-9]+)\. .* ([a-h][1-8][-:][^ ]*)( +takes ([^l]*))?.*$/\1 \2 \4/; s/ +(crowned)?$//'
    done <"$root/bench/check_positions.txt"
    for fen_depth in "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12 9" \
        "W:WK18:B6,7,8,14,15,16,22,23,24 6" "B:W6,7,15,16,23,24:BK1 7" \
        "W:WK1,K3,K30,K32:BK5,K12,K20,K28 5" "W:W13,14,15,16,20,K24:B5,6,7,8,K28,K29 7"; do
        echo "perft ${fen_depth}"
        "$tavrin" perft --fen "${fen_depth% *}" --depth "${fen_depth##* }" --divide |
            sed -E 's/  time .*//' | grep -E '^(perft|  ) *[0-9]' | while read -r line; do numbers_only <<<"$line"; done |
            awk '{ print $1, $(NF - 1), $NF }' # a move by its first and last squares
    done
}

failed=0
if [ $check -eq 1 ]; then
    echo "== checking the work tree's output against $ref"
    [ -s "$out/ref-64.out" ] || engine_output "$out/ref-64/tavrin" >"$out/ref-64.out"
    # The engine's code for processors with POPCNT, LZCNT, BMI1 and BMI2 and
    # its baseline code (src/board/cpu_path.h), each chosen through TAVRIN_CPU:
    # both must print the reference's output. The newer code runs only on a
    # processor that has all four.
    cpus=(baseline)
    flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null)
    if [[ " $flags " == *" popcnt "* && " $flags " == *" abm "* && " $flags " == *" bmi1 "* &&
        " $flags " == *" bmi2 "* ]]; then
        cpus+=(popcnt_bmi)
    else
        echo "this processor lacks POPCNT, LZCNT, BMI1 or BMI2: only the baseline code is checked"
    fi
    for build in work-64 work-32 work-32dll; do
        for cpu in "${cpus[@]}"; do
            TAVRIN_CPU=$cpu engine_output "$out/$build/tavrin" >"$out/$build-$cpu.out"
            if cmp -s "$out/ref-64.out" "$out/$build-$cpu.out"; then
                echo "$build, $cpu code: same output ($(wc -l <"$out/ref-64.out") lines)"
            else
                echo "$build, $cpu code: OUTPUT DIFFERS from $ref:"
                diff "$out/ref-64.out" "$out/$build-$cpu.out" | head -20
                failed=1
            fi
        done
    done
fi

# ---- Speed -------------------------------------------------------------------

median_spread() { # ratios, one per line -> "median (lowest .. highest)"
    sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f (%.3f .. %.3f)", m, v[1], v[NR] }'
}

# timed TAVRIN ARGS... -> "cpu_seconds wall_seconds" of one run. Bash's own
# timing: user and system time of the child, and the elapsed time.
timed() {
    local TIMEFORMAT='%U %S %R' times
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk '{ printf "%.3f %.3f", $1 + $2, $3 }' <<<"$times"
}

if [ $speed -eq 1 ]; then
    echo "== speed, $rounds rounds, $ref and the work tree alternately (64-bit): CPU time (user + system), wall clock"
    for measure in bench-cpu bench-wall perft-cpu perft-wall; do : >"$out/$measure-ratios"; done
    for round in $(seq "$rounds"); do
        # Each round swaps which build goes first.
        order="ref work"
        [ $((round % 2)) -eq 0 ] && order="work ref"
        declare -A bench=() perft=()
        for tree in $order; do
            bench[$tree]=$(timed "$out/$tree-64/tavrin" bench)
            perft[$tree]=$(timed "$out/$tree-64/tavrin" perft --depth 11)
        done
        printf 'round %d  bench cpu/wall s %s -> %s  perft 11 cpu/wall s %s -> %s\n' "$round" \
            "${bench[ref]// //}" "${bench[work]// //}" "${perft[ref]// //}" "${perft[work]// //}"
        # The same work in less time: the ratio is reference time / work time.
        for what in bench perft; do
            declare -n times=$what
            read -r ref_cpu ref_wall <<<"${times[ref]}"
            read -r work_cpu work_wall <<<"${times[work]}"
            awk -v a="$ref_cpu" -v b="$work_cpu" 'BEGIN { print a / b }' >>"$out/$what-cpu-ratios"
            awk -v a="$ref_wall" -v b="$work_wall" 'BEGIN { print a / b }' >>"$out/$what-wall-ratios"
            unset -n times
        done
    done
    echo "bench, speed of the work tree over $ref: CPU time $(median_spread <"$out/bench-cpu-ratios"), wall clock $(median_spread <"$out/bench-wall-ratios")"
    echo "perft 11, speed of the work tree over $ref: CPU time $(median_spread <"$out/perft-cpu-ratios"), wall clock $(median_spread <"$out/perft-wall-ratios")"
fi

# ---- Instructions per node --------------------------------------------------

# Instructions inside find_best_move (program start and printing left out)
# over the nodes searched, for the bench positions at depth 11 and for the
# start position at depth 12.
instructions_per_node() { # tavrin, fens with depths...
    local tavrin=$1 ir=0 nodes=0 fen depth
    shift
    for fen_depth in "$@"; do
        fen=${fen_depth% *} depth=${fen_depth##* }
        local seed=(--seed 1)
        # Older 32-bit hosts refuse every --seed; their keys then come from
        # the clock, which changes the node count but not the cost per node.
        "$tavrin" analyse --fen "$fen" --depth 3 --seed 1 >/dev/null 2>&1 || seed=()
        valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
            --toggle-collect='tavrin::find_best_move*' \
            "$tavrin" analyse --fen "$fen" --depth "$depth" "${seed[@]}" >"$out/analyse.out" 2>"$out/callgrind.log"
        ir=$((ir + $(awk '/^summary:/ { print $2 }' "$out/callgrind.out")))
        nodes=$((nodes + $(sed -nE 's/^\[done\].*\[nodes ([0-9]+)\].*/\1/p' "$out/analyse.out")))
    done
    awk -v ir=$ir -v n=$nodes 'BEGIN { printf "%.0f instructions/node (%d M instructions, %d nodes)", ir / n, ir / 1e6, n }'
}

if [ $instructions -eq 1 ]; then
    if ! command -v valgrind >/dev/null 2>&1; then
        echo "compare-speed: valgrind is not installed (apt-get install valgrind)" >&2
        exit 1
    fi
    mapfile -t bench_set < <(sed -nE 's/.*\{"([^"]+)", [0-9]+\}.*/\1 11/p' "$out/ref-src/cli/cmd_bench.cpp")
    start="W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12 12"
    echo "== instructions per node under callgrind"
    for build in ref-64 work-64 ref-32 work-32 ref-32dll work-32dll; do
        # The reference's figures are measured once per commit.
        if [ "${build#ref}" = "$build" ] || [ ! -s "$out/$build.instructions" ]; then
            {
                echo "$build  bench positions, depth 11: $(instructions_per_node "$out/$build/tavrin" "${bench_set[@]}")"
                echo "$build  start position, depth 12: $(instructions_per_node "$out/$build/tavrin" "$start")"
            } >"$out/$build.instructions"
        fi
        cat "$out/$build.instructions"
    done
fi
exit $failed
