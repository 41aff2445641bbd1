#!/usr/bin/env bash
# One platform test:  run_platform_test.sh KIND FILE...
#   exports-so  LIB        the library's dynamic symbols are exactly the three exports
#   exports-dll DLL        the DLL exports exactly the three plain names and
#                          imports nothing but system DLLs
#   stdcall     HOST LIB   the 32-bit Linux host calls the library under qemu-i386
#   program32   PROGRAM NATIVE SIGNATURE VERSION GAMES
#                          the 32-bit Linux tavrin under qemu-i386 prints the
#                          version and the bench signature, and analyses and
#                          annotates the PDN file GAMES as the native program
#                          NATIVE does
#   wine        DIR NATIVE QUICK_SIGNATURE VERSION GAMES
#                          everything Windows in one Wine session, in the
#                          Windows build DIR: the test host calls Tavrin.dll
#                          (a move stopped from another thread included), the
#                          example host plays a move, tavrin.exe prints the
#                          version and the quick bench signature, analyses and
#                          annotates GAMES (in worker processes) as NATIVE does
#                          and plays a match in game processes
#   header      HEADER     the public header compiles as C (C89 on) and C++ with
#                          GCC and MinGW, and as MSVC reads it (clang in MSVC
#                          mode), where it must use __stdcall and no GCC syntax
#   install     CMAKE BUILD SOURCE
#                          `cmake --install` into a fresh prefix, then the
#                          example host built there with pkg-config plays
#   packages    CPACK CONFIG SOURCE VERSION
#                          the two archives hold what they list, and the
#                          example host builds and plays from the unpacked
#                          Linux one
# TAVRIN_BUILD_SKIPPED, when set, says why the build left out the platform.
# Exit status: 0 passed, 1 failed, 77 skipped (a tool or a build is missing).
# Under CI=true nothing may be skipped: a missing tool fails the test.
set -u

kind=$1
shift
skip_reason=${TAVRIN_BUILD_SKIPPED:-}

skip() {
    if [ "${CI:-}" = true ]; then
        echo "FAILED: $* (CI must run this test)"
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}
need_tool() {
    command -v "$1" >/dev/null 2>&1 || skip "$1 not found (install $2)"
}
need_built() {
    [ -z "$skip_reason" ] || skip "the build skipped it: $skip_reason"
    for file in "$@"; do
        [ -f "$file" ] || fail "$file is missing: run the build first"
    done
}

readonly EXPECTED_EXPORTS="enginecommand getmove islegal"

# Compares a list of names, one a line, with the three exports.
check_export_names() {
    local names
    names=$(sort | tr '\n' ' ' | sed 's/ $//')
    [ "$names" = "$EXPECTED_EXPORTS" ] || fail "exports are [$names], expected [$EXPECTED_EXPORTS]"
}

exports_so() {
    local lib=$1 symbols
    need_tool nm binutils
    need_built "$lib"
    symbols=$(nm -D --defined-only "$lib") || fail "nm cannot read $lib"
    echo "$symbols"
    # Every exported symbol is one of ours and is code.
    check_export_names <<<"$(awk '{ print $NF }' <<<"$symbols")"
    awk '$2 != "T" { bad = 1 } END { exit bad }' <<<"$symbols" || fail "an export is not a function"
    echo "PASSED: $lib exports exactly $EXPECTED_EXPORTS"
}

exports_dll() {
    local dll=$1 objdump dump table imports
    need_built "$dll"
    for objdump in objdump i686-w64-mingw32-objdump ""; do
        [ -n "$objdump" ] || skip "no objdump that reads pei-i386 (install binutils or binutils-mingw-w64-i686)"
        command -v "$objdump" >/dev/null 2>&1 || continue
        dump=$("$objdump" -p "$dll" 2>/dev/null) && grep -q 'file format pei-i386' <<<"$dump" && break
    done
    # The export name table lists one "[ n] name" line per export.
    table=$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
                 table && NF == 0 { table = 0 }
                 table { print }' <<<"$dump")
    echo "$table"
    check_export_names <<<"$(awk '{ print $NF }' <<<"$table")"
    imports=$(awk '/DLL Name:/ { print $NF }' <<<"$dump")
    echo "imports: $(tr '\n' ' ' <<<"$imports")"
    # Only DLLs that every Windows has; no MinGW runtime DLL (libgcc, libstdc++, winpthread).
    while read -r name; do
        case ${name,,} in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
            *) fail "$dll imports $name, which is not a system DLL" ;;
        esac
    done <<<"$imports"
    echo "PASSED: $dll exports exactly $EXPECTED_EXPORTS and imports only system DLLs"
}

stdcall() {
    local host=$1 lib=$2
    need_tool qemu-i386 qemu-user
    need_built "$host" "$lib"
    qemu-i386 -L / "$host" "$lib"
}

# Runs one step of a test: shows the command and its time, fails the test
# (after the rest of the steps) when the command fails.
failures=0
run_step() {
    local started=$SECONDS
    echo "-- $*"
    "$@" || { echo "FAILED: $*"; failures=$((failures + 1)); }
    echo "   ($((SECONDS - started)) s)"
}

# `tavrin --version` begins with "tavrin VERSION".
check_version() { # version, program and the runner before it
    local version=$1 first
    shift
    first=$("$@" --version | head -n 1 | tr -d '\r')
    echo "$first"
    [ "$first" = "tavrin $version" ] || { echo "the version is '$first', expected 'tavrin $version'"; return 1; }
}

check_bench() { # signature, then the program and the options
    local signature=$1 output
    shift
    output=$("$@" --expect "$signature") || { echo "$output" | tail -n 3; return 1; }
    echo "$output" | tail -n 1
}

# The same seed, position and depth give the same lines on every build, the
# time fields aside.
analysis() {
    "$@" analyse --seed 1 --depth 12 | tr -d '\r' | sed 's/\[time [0-9.]*\]/[time]/'
}
check_analysis() { # native program, then the other program with its runner
    local native=$1 expected actual
    shift
    expected=$(analysis "$native") || return 1
    actual=$(analysis "$@") || return 1
    echo "$actual" | tail -n 2
    [ "$expected" = "$actual" ] || { diff <(echo "$expected") <(echo "$actual"); return 1; }
}

# The same games give the same annotation, byte for byte, on every build and
# in worker processes. The files are named relative to the current folder, so
# that the Windows program reads and writes them as the native one does.
check_annotation() { # games file, native program, then the other program with its runner
    local games=$1 native=$2 ok=0
    shift 2
    cp "$games" annotate-games.pdn || return 1
    # Status 1: the file holds a broken game, which is skipped.
    "$native" annotate annotate-games.pdn --depth 6 --jobs 2 --quiet --out annotate-native.pdn 2>/dev/null
    "$@" annotate annotate-games.pdn --depth 6 --jobs 2 --quiet --out annotate-other.pdn 2>/dev/null
    if [ -s annotate-native.pdn ] && cmp annotate-native.pdn annotate-other.pdn; then
        echo "$(grep -c '^\[Event' annotate-other.pdn) games annotated alike"
    else
        ok=1
    fi
    rm -f annotate-games.pdn annotate-native.pdn annotate-other.pdn
    return $ok
}

program32() {
    local program=$1 native=$2 signature=$3 version=$4 games=$5
    need_tool qemu-i386 qemu-user
    need_built "$program" "$native"
    run_step check_version "$version" qemu-i386 -L / "$program"
    run_step check_bench "$signature" qemu-i386 -L / "$program" bench
    run_step check_analysis "$native" qemu-i386 -L / "$program"
    run_step check_annotation "$games" "$native" qemu-i386 -L / "$program"
    [ $failures -eq 0 ] || fail "$failures step(s) of the 32-bit Linux program"
    echo "PASSED: the 32-bit Linux tavrin gives the native signature, analysis and annotation"
}

# A short match: every game runs in a process of its own (CreateProcess).
check_match() {
    local output
    output=$("$@" match --games 2 --time 0.01 | tr -d '\r') || { echo "$output"; return 1; }
    echo "$output" | tail -n 3
    grep -q '^games 2/2 ' <<<"$output" && ! grep -q 'gave no result' <<<"$output"
}

# Everything Windows in one 32-bit Wine prefix of its own, kept between runs
# (creating one takes minutes under emulation), and one Wine server session.
wine_checks() {
    local dir=$1 native=$2 signature=$3 version=$4 games=$5
    need_tool wine "wine and wine32:i386"
    need_built "$dir/tavrin_windows_host.exe" "$dir/Tavrin.dll" "$dir/tavrin.exe" \
        "$dir/tavrin_example_host.exe" "$native"
    wine --version >/dev/null 2>&1 ||
        skip "wine cannot start its 32-bit loader (register qemu-i386 for i386 ELF in binfmt_misc: see scripts/setup.sh)"
    export WINEPREFIX=${TAVRIN_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin/wine32}
    export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY
    mkdir -p "$(dirname "$WINEPREFIX")"
    cd "$dir" || fail "cannot enter $dir"
    # One server for every step, so that each Wine start after the first is
    # quick: it outlives each step by a few seconds.
    wineserver -p5
    run_step wine tavrin_windows_host.exe Tavrin.dll
    run_step wine tavrin_example_host.exe Tavrin.dll
    run_step check_version "$version" wine tavrin.exe
    run_step check_bench "$signature" wine tavrin.exe bench --quick
    run_step check_analysis "$native" wine tavrin.exe
    run_step check_annotation "$games" "$native" wine tavrin.exe
    run_step check_match wine tavrin.exe
    # Waits for the server to end, so that nothing outlives the test. It is not
    # killed: another run may share the prefix.
    wineserver -w
    [ $failures -eq 0 ] || fail "$failures Windows step(s)"
    echo "PASSED: Tavrin.dll and tavrin.exe under Wine"
}

header() {
    local header=$1 compiler msvc
    need_tool clang clang
    need_tool i686-w64-mingw32-gcc gcc-mingw-w64-i686
    for compiler in "gcc -x c -std=c89" "gcc -x c -std=c99" "g++ -x c++ -std=c++11" \
        "i686-w64-mingw32-gcc -x c -std=c99" "i686-w64-mingw32-g++ -x c++ -std=c++17" \
        "clang --target=i686-pc-windows-msvc -ffreestanding -x c" \
        "clang --target=i686-pc-windows-msvc -ffreestanding -x c++"; do
        # shellcheck disable=SC2086 # the compiler and its options are words
        run_step $compiler -Wall -Wextra -Werror -pedantic -fsyntax-only "$header"
    done
    # What MSVC sees: its own keywords, no GCC attribute.
    msvc=$(clang --target=i686-pc-windows-msvc -ffreestanding -E -x c "$header") ||
        fail "clang cannot preprocess $header for MSVC"
    grep -q '__attribute__' <<<"$msvc" && { echo "MSVC would meet: $(grep '__attribute__' <<<"$msvc")"; failures=$((failures + 1)); }
    grep -q 'int __stdcall getmove' <<<"$msvc" || { echo "MSVC would not see getmove as __stdcall"; failures=$((failures + 1)); }
    [ $failures -eq 0 ] || fail "$failures header check(s)"
    echo "PASSED: $header compiles as C and C++ for GCC, MinGW and MSVC"
}

# Builds examples/host.c with the pkg-config file of an installed tree and has
# it play a move through the tree's library.
check_example_host() { # source, the tree's pkgconfig folder, the output folder
    local source=$1 pc_dir=$2 out=$3 flags libdir
    need_tool pkg-config "pkgconf"
    flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs tavrin) || return 1
    libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir tavrin) || return 1
    echo "cc host.c $flags"
    # shellcheck disable=SC2086 # the flags are words
    cc "$source/examples/host.c" $flags -o "$out/host" || return 1
    LD_LIBRARY_PATH=$libdir "$out/host" "$libdir/libtavrin.so" | tail -n 2
}

# A folder of the test's own, removed when the test ends.
scratch=""
make_scratch() {
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
}

install_tree() {
    local cmake=$1 build=$2 source=$3 prefix
    need_built "$build/libtavrin.so" "$build/tavrin"
    make_scratch
    prefix=$scratch
    run_step "$cmake" --install "$build" --prefix "$prefix"
    run_step check_example_host "$source" "$(dirname "$(find "$prefix" -name tavrin.pc)")" "$prefix"
    run_step "$prefix/bin/tavrin" --version
    [ $failures -eq 0 ] || fail "$failures install step(s)"
    echo "PASSED: the installed library, header, program and pkg-config file"
}

# Each archive's files, apart from the folder it unpacks into.
readonly LINUX_PACKAGE="bin/tavrin include/tavrin.h lib/libtavrin.so lib/pkgconfig/tavrin.pc share/doc/tavrin/README.md share/doc/tavrin/examples/host.c"
readonly WIN32_PACKAGE="README.md Tavrin.dll examples/host.c tavrin.exe tavrin.h"

check_listing() { # expected files, then the archive's listing on stdin
    local expected=$1 listing
    listing=$(grep -v '/$' | cut -d/ -f2- | sort | tr '\n' ' ' | sed 's/ $//')
    echo "$listing"
    [ "$listing" = "$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ' | sed 's/ $//')" ]
}

packages() {
    local cpack=$1 config=$2 source=$3 version=$4 out linux win32
    [ -f "$config" ] || fail "$config is missing: run the build first"
    need_tool unzip unzip
    make_scratch
    out=$scratch
    run_step "$cpack" --config "$config" -B "$out"
    linux=$out/tavrin-$version-linux-$(uname -m).tar.gz
    win32=$out/tavrin-$version-win32.zip
    run_step check_listing "$LINUX_PACKAGE" < <(tar tzf "$linux")
    if [ -n "$skip_reason" ]; then
        echo "no Windows package: the build skipped it: $skip_reason"
    else
        run_step check_listing "$WIN32_PACKAGE" < <(unzip -Z1 "$win32")
    fi
    mkdir -p "$out/unpacked"
    tar xzf "$linux" -C "$out/unpacked"
    run_step check_example_host "$source" "$out/unpacked/tavrin-$version-linux-$(uname -m)/lib/pkgconfig" "$out"
    [ $failures -eq 0 ] || fail "$failures package step(s)"
    echo "PASSED: tavrin-$version-linux-$(uname -m).tar.gz and tavrin-$version-win32.zip hold what they list"
}

case $kind in
    exports-so) exports_so "$@" ;;
    exports-dll) exports_dll "$@" ;;
    stdcall) stdcall "$@" ;;
    program32) program32 "$@" ;;
    wine) wine_checks "$@" ;;
    header) header "$@" ;;
    install) install_tree "$@" ;;
    packages) packages "$@" ;;
    *) fail "unknown platform test '$kind'" ;;
esac
