#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $TAVRIN_FUZZ_BUILD).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${TAVRIN_FUZZ_BUILD:-$here/../build-fuzz}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$here" -B "$out" "${generator[@]}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" >/dev/null
cmake --build "$out" -j"${TAVRIN_JOBS:-2}"
