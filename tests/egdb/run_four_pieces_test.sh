#!/usr/bin/env bash
# The database of up to 4 pieces built and checked whole: every position by
# its moves, every one of up to 3 pieces and 10 of each 4-piece slice by the
# plain search to the end. About a minute on two cores.
#   run_four_pieces_test.sh TAVRIN FOLDER
set -euo pipefail
tavrin=$1
folder=$2
rm -rf "$folder"
"$tavrin" egdb build --pieces 4 --jobs 2 --dir "$folder" > "$folder.build.log"
if ! "$tavrin" egdb verify --jobs 2 --sample 10 --dir "$folder" > "$folder.verify.log"; then
    tail -20 "$folder.verify.log"
    echo "verify failed"
    exit 1
fi
last=$(tail -1 "$folder.verify.log")
echo "$last"
# 23 slices stored (their mirrors through them), every position checked.
case "$last" in
    "23 slices, 7413212 positions checked, "*" searched: 0 faults") ;;
    *) echo "unexpected summary"; exit 1 ;;
esac
rm -rf "$folder" "$folder.build.log" "$folder.verify.log"
