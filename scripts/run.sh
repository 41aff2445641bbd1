#!/usr/bin/env bash
# Shows the engine at work: builds libtavrin.so and the command-line host,
# asks the library for its name, its about text and its hash size through
# enginecommand, then has the library play a whole game against itself at
# 0.1 s a move. Each step says what it does; any failure stops the script with
# a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
step() { printf '== %s (%ds)\n' "$*" $((SECONDS - started)); }

step "setting up: checking for the compiler, CMake and Ninja"
bash scripts/setup.sh --base

if [ ! -f build/CMakeCache.txt ]; then
    step "configuring build/"
    generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S . -B build "${generator[@]}" >/dev/null
fi
step "building the library build/libtavrin.so and the program build/tavrin (the first build takes about a minute)"
cmake --build build -j2 --target tavrin_library tavrin_cli >/dev/null
for artefact in build/libtavrin.so build/tavrin; do
    [ -f "$artefact" ] || { echo "run: the build did not make $artefact" >&2; exit 1; }
done

show() {
    printf '\n$ %s\n' "$*"
    "$@"
}
step "the library answers text commands through enginecommand"
show build/tavrin command --engine build/libtavrin.so name
show build/tavrin command --engine build/libtavrin.so about
show build/tavrin command --engine build/libtavrin.so get hashsize
echo
step "the library plays a game against itself at 0.1 s a move: a line a move with its search, then the board"
show build/tavrin play --engine build/libtavrin.so --white engine --black engine \
    --time 0.1 --quiet </dev/null
echo
step "done"
