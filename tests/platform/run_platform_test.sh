#!/usr/bin/env bash
# One platform test:  run_platform_test.sh KIND FILE...
#   exports-so  LIB        the library's dynamic symbols are exactly the three exports
#   exports-dll DLL        the DLL exports exactly the three plain names and
#                          imports nothing but system DLLs
#   stdcall     HOST LIB   the 32-bit Linux host calls the library under qemu-i386
#   program32   PROGRAM NATIVE SIGNATURE VERSION GAMES
#                          the 32-bit Linux tavrin under qemu-i386 prints the
#                          version and the bench signature (its baseline code
#                          too), analyses and
#                          annotates the PDN file GAMES as the native program
#                          NATIVE does and serves its page
#   wine        DIR NATIVE QUICK_SIGNATURE VERSION GAMES CLIENT
#                          everything Windows in one Wine session, in the
#                          Windows build DIR: the test host calls Tavrin.dll
#                          (a move stopped from another thread included), the
#                          example host plays a move, tavrin.exe prints the
#                          version and the quick bench signature (its baseline
#                          code too), analyses and
#                          annotates GAMES (in worker processes) as NATIVE does,
#                          from a file and folder of Cyrillic names and from
#                          standard input too, writes NUL as the device,
#                          plays a match in game processes (its openings from
#                          standard input too), says in words why a
#                          library does not load, imports only system DLLs, and
#                          serves its board: the native web client CLIENT plays
#                          a game through the API and headless chromium plays
#                          one on the page
#   header      HEADER     the public header compiles as C (C89 on) and C++ with
#                          GCC and MinGW, and as MSVC reads it (clang in MSVC
#                          mode), where it must use __stdcall and no GCC syntax
#   install     CMAKE BUILD SOURCE
#                          `cmake --install` into a fresh prefix, then the
#                          example host built there with pkg-config plays
#   serve-terminal TAVRIN CLIENT
#                          tavrin serve as its terminal shows it: the address,
#                          games started and ended, no engine lines unless
#                          --verbose (then tagged by game); a second server on
#                          a taken port refused; Ctrl-C ending the server
#                          within a second while an analysis runs; CLIENT is
#                          the native web client
#   packages    CPACK CONFIG SOURCE VERSION
#                          the two archives hold what they list, stripped,
#                          their READMEs' links lead to files they hold, the
#                          example host builds and plays from the unpacked
#                          Linux one, whose programs need the C library alone
#                          and run from it, `tavrin serve` included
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

# An objdump that reads 32-bit Windows files, or nothing.
pe_objdump() { # file
    local objdump
    for objdump in objdump i686-w64-mingw32-objdump; do
        command -v "$objdump" >/dev/null 2>&1 || continue
        "$objdump" -p "$1" 2>/dev/null | grep -q 'file format pei-i386' && { echo "$objdump"; return 0; }
    done
    return 1
}

# Only DLLs that every Windows has; no MinGW runtime DLL (libgcc, libstdc++,
# winpthread).
check_system_imports() { # file, its objdump -p output on stdin
    local file=$1 imports
    imports=$(awk '/DLL Name:/ { print $NF }')
    echo "imports: $(tr '\n' ' ' <<<"$imports")"
    while read -r name; do
        case ${name,,} in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll | ws2_32.dll | mswsock.dll | shell32.dll) ;;
            *) echo "$file imports $name, which is not a system DLL"; return 1 ;;
        esac
    done <<<"$imports"
}

exports_dll() {
    local dll=$1 objdump dump table
    need_built "$dll"
    objdump=$(pe_objdump "$dll") || skip "no objdump that reads pei-i386 (install binutils or binutils-mingw-w64-i686)"
    dump=$("$objdump" -p "$dll")
    # The export name table lists one "[ n] name" line per export.
    table=$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
                 table && NF == 0 { table = 0 }
                 table { print }' <<<"$dump")
    echo "$table"
    check_export_names <<<"$(awk '{ print $NF }' <<<"$table")"
    check_system_imports "$dll" <<<"$dump" || fail "$dll needs more than the system"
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

# The address that a starting `tavrin serve` prints into FILE, waited for as
# long as the process PID lives (a minute at most: Wine starts slowly).
wait_for_url() { # file, pid
    local file=$1 pid=$2 url
    for _ in $(seq 600); do
        url=$(grep -o 'http://[^ ]*/' "$file" | head -n 1)
        [ -n "$url" ] && { echo "$url"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The status of one HTTP request, sent through bash's own /dev/tcp.
http_status() { # port, method, path
    local port=$1 method=$2 path=$3 status
    exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}' \
        "$method" "$path" "$port" >&3
    status=$(head -n 1 <&3 | tr -d '\r' | cut -d ' ' -f 2)
    exec 3<&-
    echo "$status"
}

# A games file of the scratch folder's, so that no test writes the user's
# own; under Wine, named as Windows sees the folder.
games_file() { # the runner or program
    local file=$scratch/games-$RANDOM.pdn
    if [ "$1" = wine ]; then echo "Z:${file//\//\\}"; else echo "$file"; fi
}

# A `tavrin serve` started in the background: its process, address, port and
# output.
serve_pid=""
serve_url=""
serve_port=""
serve_out=""
start_serve() { # the program with its runner, then serve's options after "--"
    local out=$scratch/serve-$RANDOM.out program=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        program+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    serve_out=$out
    "${program[@]}" serve --port 0 --games "$(games_file "${program[0]}")" "$@" >"$out" 2>&1 &
    serve_pid=$!
    serve_url=$(wait_for_url "$out" "$serve_pid") || { cat "$out"; return 1; }
    serve_port=${serve_url##*:}
    serve_port=${serve_port%/}
    echo "serving at $serve_url"
}

check_page_served() {
    local page created
    page=$(http_status "$serve_port" GET /)
    created=$(http_status "$serve_port" POST /api/sessions)
    echo "GET / $page, POST /api/sessions $created"
    [ "$page" = 200 ] && [ "$created" = 201 ]
}

# Ctrl-C: the server stops the engine and the pages, and ends with status 0.
stop_serve() {
    local status
    kill -INT "$serve_pid"
    for _ in $(seq 100); do
        kill -0 "$serve_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$serve_pid" 2>/dev/null; then
        kill -KILL "$serve_pid"
        echo "the server did not stop on Ctrl-C"
        return 1
    fi
    wait "$serve_pid"
    status=$?
    echo "stopped with status $status"
    [ $status -eq 0 ]
}

check_serve() { # the program with its runner
    start_serve "$@" && check_page_served && stop_serve
}

# A game played by the web client on a server started with OPTIONS; the
# server's output is left in $serve_out.
serve_a_game() { # tavrin, client, options...
    local tavrin=$1 client=$2
    shift 2
    start_serve "$tavrin" -- "$@" && "$client" "$serve_port" play && stop_serve
}

check_quiet_terminal() { # tavrin, client
    serve_a_game "$1" "$2" || return 1
    cat "$serve_out"
    grep -q "serves its board at http://127.0.0.1:$serve_port/" "$serve_out" &&
        grep -Eq '^game [0-9a-f]{6}: started$' "$serve_out" &&
        grep -Eq '^game [0-9a-f]{6}: ended (1-0|0-1|1/2-1/2), ' "$serve_out" &&
        grep -q '^Stopped\.$' "$serve_out" &&
        ! grep -Eq '\[(thinking|done|interrupted)\]' "$serve_out"
}

check_verbose_terminal() { # tavrin, client
    serve_a_game "$1" "$2" --verbose || return 1
    grep -E '^game [0-9a-f]{6}: \[done\]' "$serve_out" | tail -n 2
    grep -Eq '^game [0-9a-f]{6}: \[done\] \[depth [0-9]+\]' "$serve_out" &&
        grep -Eq '^game [0-9a-f]{6}: ended ' "$serve_out"
}

check_port_taken() { # tavrin
    local status
    start_serve "$1" || return 1
    timeout 30 "$1" serve --port "$serve_port" --games "$(games_file "$1")" >"$scratch/second.out" 2>&1
    status=$?
    cat "$scratch/second.out"
    stop_serve || return 1
    [ $status -ne 0 ] && [ $status -ne 124 ] &&
        grep -q "port $serve_port is in use: try --port 0" "$scratch/second.out"
}

check_stop_during_analysis() { # tavrin, client
    local client_pid started elapsed
    start_serve "$1" || return 1
    "$2" "$serve_port" analyse >"$scratch/client.out" 2>&1 &
    client_pid=$!
    for _ in $(seq 300); do
        grep -q analysing "$scratch/client.out" && break
        sleep 0.1
    done
    grep -q analysing "$scratch/client.out" || { echo "no analysis started"; kill "$client_pid" "$serve_pid"; return 1; }
    started=$(date +%s%N)
    stop_serve || return 1
    elapsed=$((($(date +%s%N) - started) / 1000000))
    wait "$client_pid"
    echo "the server ended $elapsed ms after Ctrl-C"
    [ $elapsed -lt 1000 ]
}

serve_terminal() {
    local tavrin=$1 client=$2
    need_built "$tavrin" "$client"
    make_scratch
    run_step check_quiet_terminal "$tavrin" "$client"
    run_step check_verbose_terminal "$tavrin" "$client"
    run_step check_port_taken "$tavrin"
    run_step check_stop_during_analysis "$tavrin" "$client"
    [ $failures -eq 0 ] || fail "$failures serve step(s)"
    echo "PASSED: tavrin serve on its terminal"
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

# Names in any letters reach the program and its worker processes whole: a
# file and folder of Cyrillic names (one with a blank), and the games from
# standard input, which the workers get as theirs, annotate to the native
# program's bytes; a missing file is named in UTF-8; NUL is written as the
# device, no file of that name made; play --pdn keeps the games already in
# such a file. Wine turns the UTF-8 arguments into UTF-16 in a UTF-8 locale.
check_names_in_any_letters() { # games file, native program, then the other program with its runner
    local games=$1 native=$2 folder=Партии ok=0 out message
    shift 2
    mkdir -p "$folder" && cp "$games" "$folder/Чемпионат.pdn" || return 1
    # Status 1: the file holds a broken game, which is skipped.
    "$native" annotate "$folder/Чемпионат.pdn" --depth 3 --jobs 2 --quiet --out annotate-native.pdn 2>/dev/null
    LC_ALL=C.UTF-8 "$@" annotate "$folder/Чемпионат.pdn" --depth 3 --jobs 2 --quiet \
        --out "$folder/Аннотация.pdn" 2>/dev/null
    LC_ALL=C.UTF-8 "$@" annotate - --depth 3 --jobs 2 --quiet --out "$folder/Из потока.pdn" \
        <"$folder/Чемпионат.pdn" 2>/dev/null
    for out in "Аннотация.pdn" "Из потока.pdn"; do
        if [ -s annotate-native.pdn ] && cmp annotate-native.pdn "$folder/$out"; then
            echo "$folder/$out: $(grep -c '^\[Event' "$folder/$out") games annotated alike"
        else
            ok=1
        fi
    done
    message=$(LC_ALL=C.UTF-8 "$@" annotate "$folder/Нет.pdn" 2>&1 | tr -d '\r')
    echo "$message"
    grep -q "cannot read '$folder/Нет.pdn'" <<<"$message" || ok=1
    LC_ALL=C.UTF-8 "$@" annotate "$folder/Чемпионат.pdn" --game 1 --depth 3 --quiet --out NUL ||
        { echo "--out NUL exits $?"; ok=1; }
    if compgen -G 'NUL*' >/dev/null || compgen -G 'nul*' >/dev/null; then
        echo "--out NUL made a file: $(ls -d NUL* nul* 2>/dev/null)"
        ok=1
    fi
    # The games already in a PDN file of such a name are never written over.
    printf '[Event "Kept"]\n1. 22-18 *\n' >"$folder/Партия.pdn"
    LC_ALL=C.UTF-8 "$@" play --white engine --black engine --time 0.01 --max-moves 2 --pdn "$folder/Партия.pdn" \
        </dev/null >/dev/null 2>&1
    grep -q '^\[Event "Kept"\]' "$folder/Партия.pdn" || { echo "play --pdn lost the game in $folder/Партия.pdn"; ok=1; }
    rm -rf "$folder" annotate-native.pdn
    return $ok
}

program32() {
    local program=$1 native=$2 signature=$3 version=$4 games=$5
    need_tool qemu-i386 qemu-user
    need_built "$program" "$native"
    run_step check_version "$version" qemu-i386 -L / "$program"
    run_step check_bench "$signature" qemu-i386 -L / "$program" bench
    # The engine's baseline code, which qemu's processor (it has POPCNT and
    # BMI) runs only when asked (src/board/cpu_path.h).
    run_step check_bench "$signature" env TAVRIN_CPU=baseline qemu-i386 -L / "$program" bench
    run_step check_analysis "$native" qemu-i386 -L / "$program"
    run_step check_annotation "$games" "$native" qemu-i386 -L / "$program"
    make_scratch
    run_step check_serve qemu-i386 -L / "$program"
    [ $failures -eq 0 ] || fail "$failures step(s) of the 32-bit Linux program"
    echo "PASSED: the 32-bit Linux tavrin gives the native signature, analysis and annotation and serves its page"
}

# A short match: every game runs in a process of its own (CreateProcess).
check_match() {
    local output
    output=$("$@" match --games 2 --time 0.01 | tr -d '\r') || { echo "$output"; return 1; }
    echo "$output" | tail -n 3
    grep -q '^games 2/2 ' <<<"$output" && ! grep -q 'gave no result' <<<"$output"
}

# The openings from standard input, which each game process gets as its own.
check_match_openings_piped() {
    local output
    output=$(printf 'W:W21,22,23:B1,2,3\nB:W21,22,23:B1,2,3\n' |
        "$@" match --openings - --time 0.01 --concurrency 2 | tr -d '\r') || { echo "$output"; return 1; }
    echo "$output" | tail -n 3
    grep -q '^games 4/4 ' <<<"$output" && ! grep -q 'gave no result' <<<"$output"
}

# Everything Windows in one 32-bit Wine prefix of its own, kept between runs
# (creating one takes minutes under emulation), and one Wine server session.
# A library that does not load is explained in the system's words, not by
# the number of its error.
check_load_error_words() { # runner and program
    local output
    echo "no library at all" >"$scratch/not-a-library.dll"
    output=$("$@" command --engine "$scratch/not-a-library.dll" name 2>&1 | tr -d '\r')
    echo "$output"
    grep -q "not-a-library.dll" <<<"$output" && grep -Eq "': [A-Za-z][^(]+ \(Windows error [0-9]+\)" <<<"$output"
}

# examples/host.c given a file that is no library: Windows' message names
# the file where its text has "%1".
check_example_host_error() { # runner and program
    local output
    echo "no library at all" >"$scratch/not-a-library.dll"
    output=$("$@" "$scratch/not-a-library.dll" 2>&1 | tr -d '\r')
    echo "$output"
    grep -q "^cannot load .*not-a-library.dll: .*not-a-library.dll" <<<"$output" && ! grep -q "%1" <<<"$output"
}

check_exe_imports() { # tavrin.exe
    local objdump
    objdump=$(pe_objdump "$1") || { echo "no objdump that reads pei-i386"; return 1; }
    "$objdump" -p "$1" | check_system_imports "$1"
}

# tavrin.exe serve under Wine: the native client plays a game through the
# API, then chromium plays one on the page. Wine hands the Unix Ctrl-C to the
# program as the console's.
check_wine_serve() { # the native web client, the Windows build folder
    local client=$1 dir=$2 status=0
    start_serve wine tavrin.exe || return 1
    check_page_served || status=1
    echo "-- the native client plays a game"
    "$client" "$serve_port" play || status=1
    echo "-- headless chromium plays a game on the page"
    bash "$(dirname "$0")/../web/run_browser_test.sh" --url "$serve_url" "$dir" || status=1
    stop_serve || status=1
    tr -d '\r' <"$serve_out"
    return $status
}

wine_checks() {
    local dir=$1 native=$2 signature=$3 version=$4 games=$5 client=${6:-}
    need_tool wine "wine and wine32:i386"
    need_built "$dir/tavrin_windows_host.exe" "$dir/Tavrin.dll" "$dir/tavrin.exe" \
        "$dir/tavrin_example_host.exe" "$native" ${client:+"$client"}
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
    run_step check_bench "$signature" env TAVRIN_CPU=baseline wine tavrin.exe bench --quick
    run_step check_analysis "$native" wine tavrin.exe
    run_step check_annotation "$games" "$native" wine tavrin.exe
    run_step check_names_in_any_letters "$games" "$native" wine tavrin.exe
    run_step check_match wine tavrin.exe
    run_step check_match_openings_piped wine tavrin.exe
    make_scratch
    run_step check_load_error_words wine tavrin.exe
    run_step check_example_host_error wine tavrin_example_host.exe
    run_step check_exe_imports tavrin.exe
    if [ -n "$client" ]; then
        run_step check_wine_serve "$client" "$dir"
    else
        echo "no native web client (built without the web server): tavrin.exe serve is not played on"
    fi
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

# examples/host.c builds from the unpacked zip with the README's command,
# tavrin.h found at the top of the folder.
check_zip_example_builds() { # unpacked zip folder
    command -v i686-w64-mingw32-gcc >/dev/null 2>&1 || { echo "no MinGW compiler: the zip's example is not built"; return 0; }
    grep -q "i686-w64-mingw32-gcc -I. examples/host.c -o host.exe" "$1/README.md" ||
        { echo "the zip's README does not give the command"; return 1; }
    (cd "$1" && i686-w64-mingw32-gcc -Wall -Wextra -Werror -I. examples/host.c -o host.exe) && [ -f "$1/host.exe" ] &&
        rm -f "$1/host.exe"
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
readonly LINUX_PACKAGE="bin/tavrin include/tavrin.h lib/libtavrin.so lib/pkgconfig/tavrin.pc
    share/doc/tavrin/README.md share/doc/tavrin/LICENSE share/doc/tavrin/screenshot.png
    share/doc/tavrin/screenshot-analysis.png share/doc/tavrin/examples/host.c
    share/doc/tavrin/docs/board.md share/doc/tavrin/docs/command-line.md share/doc/tavrin/docs/c-interface.md"
readonly WIN32_PACKAGE="README.md LICENSE screenshot.png screenshot-analysis.png Tavrin.dll examples/host.c tavrin.exe tavrin.h
    docs/board.md docs/command-line.md docs/c-interface.md"

check_listing() { # expected files, then the archive's listing on stdin
    local expected=$1 listing
    listing=$(grep -v '/$' | cut -d/ -f2- | sort | tr '\n' ' ' | sed 's/ $//')
    echo "$listing"
    [ "$listing" = "$(tr -s ' \n' '\n' <<<"$expected" | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//')" ]
}

# Every link of the README to a file leads to a file beside it in the package.
check_readme_links() { # README
    local readme=$1 target missing=0
    while read -r target; do
        [ -f "$(dirname "$readme")/$target" ] || { echo "the README links to $target, which the package lacks"; missing=1; }
    done < <(grep -o '](\([^)]*\))' "$readme" | sed 's/^](\(.*\))$/\1/' | grep -Ev '^(https?:|mailto:|#)' | sort -u)
    [ $missing -eq 0 ] && echo "every link of $(basename "$readme") leads to a file of the package"
}

# What a program needs of the system: only the C library's own files, of a
# version no later than that of Ubuntu 22.04 (Debian 12 has 2.36).
readonly GLIBC_FILES="libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 librt.so.1 ld-linux-x86-64.so.2"
readonly GLIBC_AT_MOST=2.35
check_glibc_only() { # programs
    local program needed name latest status=0
    for program in "$@"; do
        needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
        latest=$(objdump -T "$program" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
        echo "$(basename "$program") needs: $(tr '\n' ' ' <<<"$needed")(glibc $latest)"
        for name in $needed; do
            [[ " $GLIBC_FILES " == *" $name "* ]] || { echo "$program needs $name"; status=1; }
        done
        [ "$(printf '%s\n' "$latest" "$GLIBC_AT_MOST" | sort -V | tail -n 1)" = "$GLIBC_AT_MOST" ] ||
            { echo "$program needs glibc $latest, later than $GLIBC_AT_MOST"; status=1; }
    done
    return $status
}

check_elf_stripped() { # files
    local file status=0
    for file in "$@"; do
        readelf -S "$file" | grep -q '\.symtab' && { echo "$file keeps its symbol table"; status=1; }
    done
    [ $status -eq 0 ] && echo "stripped: $*"
    return $status
}

check_pe_stripped() { # files
    local file objdump status=0
    for file in "$@"; do
        objdump=$(pe_objdump "$file") || { echo "no objdump that reads pei-i386"; return 1; }
        "$objdump" -t "$file" | grep -q '^\[' && { echo "$file keeps its symbol table"; status=1; }
    done
    [ $status -eq 0 ] && echo "stripped: $*"
    return $status
}

# The unpacked tarball's program runs with no library path of its own: it
# prints its version and serves its page.
check_runs_alone() { # unpacked folder
    LD_LIBRARY_PATH= "$1/bin/tavrin" --version && check_serve env LD_LIBRARY_PATH= "$1/bin/tavrin"
}

packages() {
    local cpack=$1 config=$2 source=$3 version=$4 out linux win32 unpacked
    [ -f "$config" ] || fail "$config is missing: run the build first"
    need_tool unzip unzip
    need_tool readelf binutils
    make_scratch
    out=$scratch
    run_step "$cpack" --config "$config" -B "$out"
    linux=$out/tavrin-$version-linux-$(uname -m).tar.gz
    win32=$out/tavrin-$version-win32.zip
    run_step check_listing "$LINUX_PACKAGE" < <(tar tzf "$linux")
    mkdir -p "$out/unpacked"
    tar xzf "$linux" -C "$out/unpacked"
    unpacked=$out/unpacked/tavrin-$version-linux-$(uname -m)
    run_step check_readme_links "$unpacked/share/doc/tavrin/README.md"
    for page in "$unpacked"/share/doc/tavrin/docs/*.md; do run_step check_readme_links "$page"; done
    run_step check_glibc_only "$unpacked/bin/tavrin"
    run_step check_elf_stripped "$unpacked/bin/tavrin" "$unpacked/lib/libtavrin.so"
    run_step check_runs_alone "$unpacked"
    run_step check_example_host "$source" "$unpacked/lib/pkgconfig" "$out"
    if [ -n "$skip_reason" ]; then
        echo "no Windows package: the build skipped it: $skip_reason"
    else
        run_step check_listing "$WIN32_PACKAGE" < <(unzip -Z1 "$win32")
        mkdir -p "$out/win32"
        unzip -q "$win32" -d "$out/win32"
        run_step check_readme_links "$out/win32/tavrin-$version-win32/README.md"
        for page in "$out/win32/tavrin-$version-win32"/docs/*.md; do run_step check_readme_links "$page"; done
        run_step check_pe_stripped "$out/win32/tavrin-$version-win32/Tavrin.dll" "$out/win32/tavrin-$version-win32/tavrin.exe"
        run_step check_zip_example_builds "$out/win32/tavrin-$version-win32"
    fi
    [ $failures -eq 0 ] || fail "$failures package step(s)"
    echo "PASSED: tavrin-$version-linux-$(uname -m).tar.gz and tavrin-$version-win32.zip hold what they list"
}

case $kind in
    exports-so) exports_so "$@" ;;
    exports-dll) exports_dll "$@" ;;
    stdcall) stdcall "$@" ;;
    program32) program32 "$@" ;;
    wine) wine_checks "$@" ;;
    serve-terminal) serve_terminal "$@" ;;
    header) header "$@" ;;
    install) install_tree "$@" ;;
    packages) packages "$@" ;;
    *) fail "unknown platform test '$kind'" ;;
esac
