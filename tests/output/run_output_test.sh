#!/usr/bin/env bash
# What tavrin writes, where a user sends it:
#   - standard output that cannot be written (/dev/full) ends a command with
#     the reason and a non-zero status, whatever the command;
#   - annotate --out through a link replaces the link's target and keeps the
#     link; into a FIFO it writes in place; /dev/full and a directory are
#     refused with the reason; an input reached through a link is refused;
#   - '-' is standard output for --out and standard input for the games, the
#     same bytes as the files;
#   - play --pdn and match --pdn into a FIFO: the games arrive once, whole,
#     and the FIFO stays a FIFO; play --load - reads the game from standard input.
#   run_output_test.sh TAVRIN GAMES.pdn
set -uo pipefail
tavrin=$(realpath "$1")
games=$(realpath "$2")
work=$(mktemp -d)
reader=""
trap '[ -n "$reader" ] && kill "$reader" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Every kind of command: a list, a table of counts, the help, the version, a
# long annotation.
while IFS='|' read -r words reason; do
    # shellcheck disable=SC2086 # the command's words
    "$tavrin" $words >/dev/full 2>full.txt </dev/null
    status=$?
    [ $status -ne 0 ] || fail "'tavrin $words > /dev/full' exits 0"
    grep -q "^tavrin.*: cannot write to standard output: $reason" full.txt ||
        fail "'tavrin $words > /dev/full' says: $(cat full.txt)"
done <<EOF_CASES
moves|No space left on device
--version|No space left on device
help moves|No space left on device
board --fen W:W21,22,K29:B1,2,K5|No space left on device
perft --depth 5|
annotate $games --game 1 --depth 3 --quiet|No space left on device
EOF_CASES

cp "$games" games.pdn
annotate() { "$tavrin" annotate games.pdn --game 1 --depth 3 --quiet "$@"; }
annotate --out plain.pdn || fail "annotate --out plain.pdn exits $?"
[ -s plain.pdn ] || fail "nothing annotated to compare with"

mkdir -p kept
echo old >kept/real.pdn
chmod 640 kept/real.pdn
ln -s kept/real.pdn link.pdn
annotate --out link.pdn || fail "annotate --out link.pdn exits $?"
[ -L link.pdn ] || fail "the link is no longer a link"
cmp -s plain.pdn kept/real.pdn || fail "the link's target does not hold the annotation"
[ "$(stat -c %a kept/real.pdn)" = 640 ] || fail "the target's permissions became $(stat -c %a kept/real.pdn)"
[ "$(ls kept)" = real.pdn ] || fail "files left beside the target: $(ls kept)"

# A reader of the FIFO, ended when nothing opened it for writing.
start_reader() { # fifo, file
    cat "$1" >"$2" &
    reader=$!
}
end_reader() { # true when the writer succeeded
    [ "$1" = ok ] || kill "$reader" 2>/dev/null
    wait "$reader"
    reader=""
}

mkfifo out.fifo
start_reader out.fifo fifo.pdn
if annotate --out out.fifo; then end_reader ok; else fail "annotate --out out.fifo exits $?"; end_reader no; fi
[ -p out.fifo ] || fail "the FIFO is no longer a FIFO"
cmp -s plain.pdn fifo.pdn || fail "the FIFO's reader did not get the annotation"

ln -s games.pdn games-link.pdn
while IFS='|' read -r out reason; do
    annotate --out "$out" 2>refused.txt
    status=$?
    [ $status -eq 2 ] || fail "--out $out exits $status, not 2"
    grep -q "$reason" refused.txt || fail "--out $out says: $(cat refused.txt)"
done <<EOF_CASES
/dev/full|cannot write '/dev/full': No space left on device
kept|'kept' is a directory, not a file
games-link.pdn|is an input
EOF_CASES
[ -d kept ] || fail "the directory was written over"

annotate --out - >dash.pdn || fail "annotate --out - exits $?"
cmp -s plain.pdn dash.pdn || fail "--out - differs from --out FILE"
"$tavrin" annotate - --game 1 --depth 3 --quiet --out stdin.pdn <games.pdn || fail "annotate - exits $?"
cmp -s plain.pdn stdin.pdn || fail "the games from standard input are annotated otherwise"

# The games go to a stream once, when they are all played.
check_fifo_games() { # games expected, then the command
    local expected=$1 got
    shift
    rm -f games.fifo
    mkfifo games.fifo
    start_reader games.fifo received.pdn
    if "$@" --pdn games.fifo </dev/null >command.txt 2>&1; then
        end_reader ok
    else
        fail "$* exits $?: $(tail -n 3 command.txt)"
        end_reader no
    fi
    got=$(grep -c '^\[Event' received.pdn)
    [ "$got" -eq "$expected" ] || fail "$* sent $got games through the FIFO, not $expected"
    [ -p games.fifo ] || fail "$*: the FIFO is no longer a FIFO"
}
check_fifo_games 1 "$tavrin" play --white engine --black engine --time 0.01 --max-moves 3
check_fifo_games 2 "$tavrin" match --games 2 --time 0.01 --max-moves 5

"$tavrin" play --load - --white engine --black engine --time 0.01 --max-moves 3 <received.pdn >loaded.txt 2>&1 ||
    fail "play --load - exits $?: $(tail -n 3 loaded.txt)"
grep -q '^Loaded game 2 of 2 from -' loaded.txt || fail "play --load - says: $(head -n 1 loaded.txt)"

[ $failures -eq 0 ] || exit 1
echo "PASSED: standard output's failures said, links, FIFOs, devices and '-' written as named"
