#!/usr/bin/env bash
# tavrin puzzles stopped by Ctrl-C (SIGINT) as a user stops it: once the
# first game has given its puzzle, the run ends with status 130, says where
# it stopped, and the output file holds that puzzle, readable.
#   run_puzzles_test.sh TAVRIN
set -uo pipefail
tavrin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The first game holds a shot (after Black's e7-d6, h4-g5 h6:f4 g3:e5:c7);
# the openings after it keep the run busy at this depth.
cat > games.pdn <<'PDN'
[Event "Club"]
[White "Ann"]
[Black "Bob"]
[SetUp "1"]
[FEN "W:Wa1,c1,g3,h2,h4:Ba5,a7,e7,f8,h6"]

1. c1-d2 e7-d6 2. h4-g5 h6:f4 3. g3:e5:c7 1-0

[Event "Club"]

1. c3-d4 f6-g5 2. b2-c3 g7-f6 3. g3-h4 *

[Event "Club"]

1. c3-b4 f6-e5 2. g3-f4 e5:g3 3. h2:f4 *
PDN

"$tavrin" puzzles games.pdn --depth 18 --out stopped.pdn 2>progress.txt &
pid=$!
waited=0
until grep -q "^puzzle 1:" progress.txt; do
    sleep 0.2
    waited=$((waited + 1))
    if [ $waited -gt 600 ]; then
        kill -KILL $pid
        fail "no puzzle found within two minutes: $(cat progress.txt)"
        exit 1
    fi
done
kill -INT $pid
wait $pid
status=$?
[ $status -eq 130 ] || fail "a stopped run exits with $status, not 130"
grep -q "^tavrin puzzles: stopped in game " progress.txt || fail "no word of where it stopped: $(cat progress.txt)"
[ "$(grep -c '^\[SetUp "1"\]' stopped.pdn)" -eq 1 ] || fail "stopped.pdn does not hold the one puzzle: $(cat stopped.pdn)"
grep -q '^\[FEN "W:W20,24,26,28,29:B3,5,10,12,13"\]' stopped.pdn || fail "the puzzle's FEN: $(cat stopped.pdn)"
# Readable: its games are read again, every one of them.
"$tavrin" puzzles stopped.pdn --depth 2 --quiet --out again.pdn || fail "the stopped file does not read back"

[ $failures -eq 0 ] || exit 1
echo "PASSED: puzzles stops on Ctrl-C keeping the puzzle found: $(grep '^tavrin puzzles: stopped' progress.txt)"
