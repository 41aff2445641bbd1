#!/usr/bin/env bash
# The objects that compile the engine's hot code for POPCNT, LZCNT, BMI1 and
# BMI2 (src/*/*_popcnt_bmi.cpp, see src/board/cpu_path.h) must define no code
# that the baseline code could link to instead of its own: every function
# they define outside their own namespace is local to them. A shared inline
# function compiled there would otherwise be one the linker may pick for the
# baseline copy too, and it would fault on a processor without the
# instructions.
#
#   bash tests/cpu_path_symbols.sh OBJECT...
set -uo pipefail
checked=0 failed=0
for object in "$@"; do
    case $object in *_popcnt_bmi.cpp.o | *_popcnt_bmi.cpp.obj) ;; *) continue ;; esac
    checked=$((checked + 1))
    # Defined code, global (T), weak (W) or unique (i/u); data (R, D, B, V and
    # the unique constant tables) is the same on every processor.
    shared=$(nm --defined-only "$object" | awk '$2 ~ /^[TWi]$/ { print $3 }' | grep -v '10popcnt_bmi')
    if [ -n "$shared" ]; then
        echo "$object defines code outside its namespace:"
        c++filt <<<"$shared" | sed 's/^/  /'
        failed=1
    fi
done
[ $checked -gt 0 ] || { echo "no *_popcnt_bmi object among the arguments"; exit 1; }
[ $failed -eq 0 ] && echo "$checked objects: all their shared code is their own copy's"
exit $failed
