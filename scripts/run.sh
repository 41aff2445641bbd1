#!/usr/bin/env bash
# Shows the engine at work: builds libtavrin.so and the command-line host,
# asks the library for its name, its about text and its hash size through
# enginecommand, then has the library play a whole game against itself at 0.1 s a move.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --base
if [ ! -f build/CMakeCache.txt ]; then
    generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S . -B build "${generator[@]}" >/dev/null
fi
cmake --build build -j2 --target tavrin_library tavrin_cli >/dev/null

show() {
    printf '\n$ %s\n' "$*"
    "$@"
}
show build/tavrin command --engine build/libtavrin.so name
show build/tavrin command --engine build/libtavrin.so about
show build/tavrin command --engine build/libtavrin.so get hashsize
show build/tavrin play --engine build/libtavrin.so --white engine --black engine \
    --time 0.1 </dev/null
