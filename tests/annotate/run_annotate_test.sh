#!/usr/bin/env bash
# tavrin annotate as a user runs it, on tests/annotate/games.pdn (a shot, a
# broken game, a short game and a long one):
#   - a file that is not there is named once in the error;
#   - the broken game is skipped with its number and reason, the others are
#     annotated, and the exit status says that one was skipped;
#   - --jobs 1 and --jobs 2 give the same bytes, for many games (split by game)
#     and for one (split by position);
#   - shards merged give the same bytes as the whole;
#   - Ctrl-C (SIGINT) after the first games leaves a readable file holding
#     them and says where it stopped, with one job and with two.
#   run_annotate_test.sh TAVRIN GAMES.pdn
set -uo pipefail
tavrin=$1
games=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
# The depth of the compared runs: quick, and deep enough to mark the shot.
depth=8

annotate() { "$tavrin" annotate "$games" --depth $depth --quiet "$@"; }

"$tavrin" annotate missing.pdn --out none.pdn 2>missing.txt
status=$?
[ $status -eq 2 ] || fail "a file that is not there exits with $status, not 2"
[ "$(grep -o missing.pdn missing.txt | wc -l)" -eq 1 ] || fail "the file not read is not named once: $(cat missing.txt)"

annotate --jobs 1 --out one.pdn 2>skipped.txt
status=$?
[ $status -eq 1 ] || fail "a run with a broken game exits with $status, not 1"
grep -q "skipped game 2, line 12, move 2 '18-14'" skipped.txt || fail "the broken game's reason: $(cat skipped.txt)"
[ "$(grep -c '^\[Event' one.pdn)" -eq 3 ] || fail "one.pdn holds $(grep -c '^\[Event' one.pdn) games, not 3"
grep -q '1. d2-e3 \$4' one.pdn || fail "the move that allows the shot (d2-e3, written as the game writes it) is not marked ??"

annotate --jobs 2 --out two.pdn 2>/dev/null
cmp one.pdn two.pdn || fail "--jobs 2 differs from --jobs 1"
annotate --game 4 --jobs 1 --out long-one.pdn
annotate --game 4 --jobs 2 --out long-two.pdn
cmp long-one.pdn long-two.pdn || fail "one game split by position differs from --jobs 1"

for k in 1 2 3; do annotate --shard $k/3 --jobs 1 --out shard$k.pdn 2>/dev/null; done
# Game 2, broken, is in no shard: the merge is whole but for it, says so
# and exits 1 as the run that skipped it did.
"$tavrin" annotate --merge shard3.pdn shard1.pdn shard2.pdn --out merged.pdn 2>merge.txt
status=$?
[ $status -eq 1 ] || fail "a merge that lacks a game exits with $status, not 1: $(cat merge.txt)"
cmp one.pdn merged.pdn || fail "the merged shards differ from the whole"
grep -q "no shard holds game 2" merge.txt || fail "merge does not name the game it lacks: $(cat merge.txt)"
# A shard left out: the merge names its games and exits 1, writing the rest.
"$tavrin" annotate --merge shard1.pdn shard2.pdn --out partial.pdn 2>partial.txt
status=$?
[ $status -eq 1 ] || fail "a merge without shard 3 exits with $status, not 1: $(cat partial.txt)"
grep -q "no shard holds games 2 3" partial.txt || fail "merge does not name the games it lacks: $(cat partial.txt)"
[ "$(grep -c '^\[Event' partial.pdn)" -eq 2 ] || fail "partial.pdn holds $(grep -c '^\[Event' partial.pdn) games, not 2"

# Stops a run once a game is done; the file must then hold what was finished.
check_interrupt() { # jobs
    local jobs=$1 pid status waited=0
    # The last run's progress must not be read as this one's: the new run
    # empties the file only once it has started.
    rm -f stopped.pdn progress.txt
    "$tavrin" annotate "$games" --depth 13 --jobs "$jobs" --out stopped.pdn 2>progress.txt &
    pid=$!
    until grep -qs "annotated:" progress.txt; do
        sleep 0.2
        waited=$((waited + 1))
        if [ $waited -gt 600 ]; then
            kill -KILL $pid
            fail "jobs $jobs: no game annotated within two minutes"
            return
        fi
    done
    kill -INT $pid
    wait $pid
    status=$?
    [ $status -eq 130 ] || fail "jobs $jobs: a stopped run exits with $status, not 130"
    grep -q "^tavrin annotate: stopped: " progress.txt || fail "jobs $jobs: no word of where it stopped: $(cat progress.txt)"
    [ -s stopped.pdn ] || { fail "jobs $jobs: nothing written"; return; }
    # Readable: annotated again, every game in it is read.
    "$tavrin" annotate stopped.pdn --depth 3 --quiet --out again.pdn || fail "jobs $jobs: the stopped file does not read back"
    echo "jobs $jobs: $(grep '^tavrin annotate: stopped' progress.txt)"
}
check_interrupt 1
check_interrupt 2

[ $failures -eq 0 ] || exit 1
echo "PASSED: annotate skips the broken game, gives the same bytes with 1 and 2 jobs and in shards, and stops cleanly"
