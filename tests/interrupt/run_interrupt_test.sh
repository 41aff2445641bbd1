#!/usr/bin/env bash
# Ctrl-C (SIGINT) in tavrin match, soak and perft as a user presses it, once
# the command has shown that it is under way: each ends with status 130 and
# says what it had done; match keeps the games finished in its PDN file and
# reports them, soak shows its progress on a terminal only.
#   run_interrupt_test.sh TAVRIN
set -uo pipefail
tavrin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Waits until FILE holds a line matching PATTERN (two minutes at most).
wait_for() { # file pattern pid
    local waited=0
    until grep -q "$2" "$1" 2>/dev/null; do
        sleep 0.2
        waited=$((waited + 1))
        if [ $waited -gt 600 ]; then
            kill -KILL "$3" 2>/dev/null
            fail "no '$2' in $1 within two minutes: $(cat "$1" 2>/dev/null)"
            return 1
        fi
    done
}

# match: the report of the games finished, where it stopped, and the file.
"$tavrin" match --games 40 --time 0.02 --pdn games.pdn >match.out 2>match.err &
pid=$!
if wait_for match.out "^games 1/40" $pid; then
    kill -INT $pid
    wait $pid
    status=$?
    [ $status -eq 130 ] || fail "match stopped exits with $status, not 130: $(cat match.err)"
    finished=$(sed -nE 's/^stopped in game [0-9]+: ([0-9]+) of 40 games finished.*/\1/p' match.out)
    [ -n "$finished" ] && [ "$finished" -ge 1 ] || fail "match says not where it stopped: $(cat match.out)"
    grep -q ": +[0-9]* =[0-9]* -[0-9]*, score [0-9.]*/${finished} (" match.out ||
        fail "the report does not count the $finished games finished: $(cat match.out)"
    grep -q "^Games written to games.pdn (the games finished)" match.out || fail "match names no file: $(cat match.out)"
    kept=$(grep -c '^\[Event ' games.pdn)
    [ "$kept" = "$finished" ] || fail "games.pdn holds $kept games, the report $finished"
    "$tavrin" match-stats games.pdn >stats.out || fail "match-stats cannot read the stopped match's file"
    grep -q "gave no result" match.out && fail "a game the stop cut short is counted as failed: $(cat match.out)"
fi

# perft: the depth it stopped at, the depths before it printed whole.
"$tavrin" perft --depth 30 >perft.out 2>perft.err &
pid=$!
if wait_for perft.out "^perft 9 " $pid; then
    kill -INT $pid
    wait $pid
    status=$?
    [ $status -eq 130 ] || fail "perft stopped exits with $status, not 130"
    last=$(sed -nE 's/^perft ([0-9]+) .*/\1/p' perft.out | tail -1)
    grep -q "^perft stopped at depth $((last + 1)) of 30: the depths above are counted whole" perft.err ||
        fail "perft says not where it stopped (last depth $last): $(cat perft.err)"
fi

# soak on a terminal: a progress line, then the report of what was checked.
if command -v script >/dev/null 2>&1; then
    script -qefc "echo \$\$ >soak.pid; exec '$tavrin' soak --games 100000 --time 0.001" soak.tty >/dev/null 2>&1 &
    script_pid=$!
    if wait_for soak.tty "soak: game 2 of 100000" $script_pid; then
        kill -INT "$(cat soak.pid)"
        wait $script_pid
        status=$?
        [ $status -eq 130 ] || fail "soak stopped exits with $status, not 130: $(cat soak.tty)"
        grep -q "^soak: stopped in game [0-9]* of 100000: [0-9]* games of seed 1 finished, [0-9]* moves checked" \
            soak.tty || fail "soak says not what it checked: $(cat soak.tty)"
    fi
else
    echo "script (util-linux) is missing: soak's terminal is not tried"
fi
# Without a terminal: the report alone.
"$tavrin" soak --games 2 --time 0.001 >soak.out 2>soak.err || fail "soak --games 2 exits $?"
grep -q "soak: game" soak.err && fail "soak shows its progress to a file: $(cat soak.err)"
grep -q "^soak: 2 games of seed 1" soak.out || fail "soak's report: $(cat soak.out)"

[ $failures -eq 0 ] || exit 1
echo "PASSED: match, perft and soak stop on Ctrl-C saying what they had done"
