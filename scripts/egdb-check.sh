#!/usr/bin/env bash
# Builds the endgame database of up to N pieces (default 4) into a folder of
# its own and checks it whole: every position by its moves, a plain search
# on every position of up to 3 pieces and on a sample of the larger slices.
# Too long for the unit tests; run by hand.
#   bash scripts/egdb-check.sh [PIECES] [FOLDER] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
pieces=${1:-4}
folder=${2:-build/egdb-check}
jobs=${3:-2}
if [ ! -x build/tavrin ]; then
    cmake -S . -B build -G Ninja -DTAVRIN_CROSS_BUILDS=OFF
    ninja -C build tavrin_cli
fi
time build/tavrin egdb build --pieces "$pieces" --jobs "$jobs" --dir "$folder"
time build/tavrin egdb verify --jobs "$jobs" --dir "$folder"
du -sh "$folder"
