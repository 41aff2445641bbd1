#!/usr/bin/env bash
# Builds every target and runs every test: installs what is missing, builds
# the native library, command-line host, tests and benchmarks together with the
# 32-bit Windows and Linux builds (library, tavrin and test hosts), checks the
# sources' layout against .clang-format, runs the unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the unit tests and the
# platform tests: exports and the header; stdcall and the 32-bit tavrin's bench
# signature and analysis under qemu-i386; the DLL, the example host and
# tavrin.exe in one Wine session; the install tree with pkg-config and the two
# packages.
set -uo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - started)); }

step "setting up"
bash scripts/setup.sh || exit 1

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
configure() { # build directory, options...
    local dir=$1
    shift
    if [ -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" "$@"
    else
        cmake -S . -B "$dir" "${generator[@]}" "$@"
    fi
}

step "building build-sanitize (AddressSanitizer and UndefinedBehaviorSanitizer)"
configure build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_SANITIZE=ON \
    -DTAVRIN_CROSS_BUILDS=OFF -DTAVRIN_BENCH=OFF >/dev/null || exit 1
cmake --build build-sanitize -j2 || exit 1

step "building build (native, 32-bit Linux, 32-bit Windows)"
configure build || exit 1
cmake --build build -j2 || exit 1

failed=0
step "checking the layout of the C++ sources against .clang-format"
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z '*.cpp' '*.h' '*.c'
    else
        find bench cli examples fuzz host src tests web \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0
    fi
}
sources | xargs -0 clang-format --dry-run -Werror || {
    echo "test: some sources differ from .clang-format; clang-format -i FILE lays one out" >&2
    failed=1
}

step "unit tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize -L unit --no-tests=error --output-on-failure -j2 || failed=1

step "fuzzing the exports, the capture generator, the texts the hosts read and the server's actions (${TAVRIN_FUZZ_SECONDS:-45} s each)"
bash fuzz/run.sh "${TAVRIN_FUZZ_SECONDS:-45}" || failed=1

step "memcheck of move requests through libtavrin.so"
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    build/tavrin soak --games 2 --time 0.01 --plies 60 --seed 7 --engine build/libtavrin.so \
    >/dev/null || failed=1

# Last, so that its summary closes the output.
step "unit and platform tests"
ctest --test-dir build --output-on-failure -j2 || failed=1
exit $failed
