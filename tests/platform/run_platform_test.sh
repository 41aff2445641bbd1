#!/usr/bin/env bash
# One platform test:  run_platform_test.sh KIND FILE...
#   exports-so  LIB        the library's dynamic symbols are exactly the three exports
#   exports-dll DLL        the DLL exports exactly the three plain names and
#                          imports nothing but system DLLs
#   stdcall     HOST LIB   the 32-bit Linux host calls the library under qemu-i386
#   wine        EXE DLL    the Windows host program calls the DLL under 32-bit Wine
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

# The Windows host program runs in a 32-bit Wine prefix of its own, kept
# between runs (creating one takes minutes under emulation).
wine_host() {
    local exe=$1 dll=$2 status
    need_tool wine "wine and wine32:i386"
    need_built "$exe" "$dll"
    wine --version >/dev/null 2>&1 ||
        skip "wine cannot start its 32-bit loader (register qemu-i386 for i386 ELF in binfmt_misc: see scripts/setup.sh)"
    export WINEPREFIX=${TAVRIN_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin/wine32}
    export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY
    mkdir -p "$(dirname "$WINEPREFIX")"
    cd "$(dirname "$exe")" || fail "cannot enter $(dirname "$exe")"
    wine "$(basename "$exe")" "$(basename "$dll")"
    status=$?
    # Wait for the Wine server, so that nothing outlives the test.
    wineserver -w
    return $status
}

case $kind in
    exports-so) exports_so "$@" ;;
    exports-dll) exports_dll "$@" ;;
    stdcall) stdcall "$@" ;;
    wine) wine_host "$@" ;;
    *) fail "unknown platform test '$kind'" ;;
esac
