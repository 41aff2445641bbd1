#!/usr/bin/env bash
# How well annotate's marks hold: the first N games of a collection annotated
# at the default depth with each --check-plies given (0: no check), the CPU
# time of each annotation (user + sys), and how many of the marks given a
# search VERIFY plies deeper than the annotation's depth confirms.
#   scripts/measure-marks.sh BUILD GAMES.pdn N [CHECK_PLIES...]
# BUILD holds tavrin and tavrin_mark_survival; JOBS (default 4) games run at
# a time, VERIFY (default 6) plies deeper; CAP seconds (default none) end a
# search of the verification, its mark then counted unverified; VERIFY=none
# times the annotations alone. WORK (default a temporary folder, removed)
# keeps the annotated games. The figures are in docs/command-line.md.
set -euo pipefail
build=$1
games=$2
count=$3
shift 3
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(0 4)
jobs=${JOBS:-4}
verify=${VERIFY:-6}
cap=${CAP:-0}
depth=15 # annotate's default
if [ -n "${WORK:-}" ]; then
    work=$WORK
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
export build games work cap

for check in "${checks[@]}"; do
    mkdir -p "$work/$check"
    export check
    TIMEFORMAT="%U %S"
    cpu=$({ time seq 1 "$count" | xargs -P "$jobs" -I{} sh -c \
        '"$build/tavrin" annotate "$games" --game {} --check-plies $check --jobs 1 --quiet --out "$work/$check/{}.pdn"' \
        >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
    if [ "$verify" = none ]; then
        echo "check $check plies, $count games: $cpu CPU s"
        continue
    fi
    export deeper=$((depth + verify))
    seq 1 "$count" | xargs -P "$jobs" -I{} sh -c \
        '"$build/tavrin_mark_survival" --depth $deeper --cap $cap "$work/$check/{}.pdn" > "$work/$check/{}.survival"' || true
    cat "$work/$check"/*.survival | awk -v check="$check" -v cpu="$cpu" -v n="$count" -v d="$deeper" '
        { for (i = 2; i < NF; i += 2) sum[$1, $i] += $(i + 1); names[$1] = 1 }
        END {
            printf "check %s plies, %d games: %.1f CPU s; marks against depth %d:\n", check, n, cpu, d
            split("?! ? ?? all", order, " ")
            for (k = 1; k <= 4; ++k) {
                m = order[k]; g = sum[m, "given"]
                u = sum[m, "unverified"]
                printf "  %-3s given %d, held %d, grown %d, shrunk %d, vanished %d, unverified %d", m, g,
                    sum[m, "held"], sum[m, "grown"], sum[m, "shrunk"], sum[m, "vanished"], u
                if (g > u) printf " (%.0f%% of the verified survive)", 100 * (sum[m, "held"] + sum[m, "grown"]) / (g - u)
                printf "\n"
            }
        }'
done
