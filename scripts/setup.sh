#!/usr/bin/env bash
# Installs what building and testing Tavrin needs on a Debian machine,
# skipping whatever is already there.
#
#   scripts/setup.sh          everything: the native build with GoogleTest and
#                             Google Benchmark, the MinGW cross compiler, the
#                             32-bit multilib compiler, qemu-user and 32-bit Wine,
#                             chromium for the browser test, Node for the page's
#                             unit test
#   scripts/setup.sh --base   only the native build (compiler, CMake, Ninja, the
#                             web server's header libraries)
#
# 32-bit Wine needs a kernel that runs 32-bit x86 programs. Where the kernel
# cannot, qemu-i386 is registered with binfmt_misc to run them, and it must be
# qemu 8 or later: older qemu-user neither honours MAP_FIXED_NOREPLACE nor
# reports page faults in the form Wine expects, and Wine fails to start.
# Debian 12 ships qemu 7.2, so there qemu-user comes from bookworm-backports.
set -euo pipefail

mode=${1:-all}
case $mode in
    all | --base) ;;
    *) echo "usage: $0 [--base]" >&2; exit 2 ;;
esac

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "setup: '$*' needs root" >&2
        return 1
    fi
}

installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# Major version of the qemu-i386 on the PATH, 0 when there is none.
qemu_major() {
    local version
    version=$(qemu-i386 --version 2>/dev/null | sed -n 's/.*version \([0-9]*\)\..*/\1/p' | head -n 1)
    echo "${version:-0}"
}

readonly QEMU_FOR_WINE=8

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

wanted=(cmake ninja-build g++)
if [ "$mode" = all ]; then
    wanted+=(libgtest-dev libbenchmark-dev g++-mingw-w64-i686 gcc-multilib g++-multilib wine wine32:i386
             clang clang-format libclang-rt-14-dev valgrind pkgconf unzip)
fi
# tavrin serve: its HTTP, WebSocket and JSON libraries, headers alone (the
# cross builds compile them too); for its browser test, Debian's chromium with
# the matching driver and Selenium; Node for the unit test of the page's move
# picker.
wanted+=(libboost-dev nlohmann-json3-dev)
if [ "$mode" = all ]; then
    wanted+=(chromium chromium-driver python3-selenium nodejs)
fi

missing=()
for package in "${wanted[@]}"; do
    installed "$package" || missing+=("$package")
done

qemu_from_backports=false
if [ "$mode" = all ] && [ "$(qemu_major)" -lt "$QEMU_FOR_WINE" ]; then
    if [ "$codename" = bookworm ]; then
        qemu_from_backports=true
    else
        missing+=(qemu-user)
    fi
fi

# The backports suite from the same archive as the machine's own Debian source.
add_backports() {
    local list=/etc/apt/sources.list.d/bookworm-backports.sources uri
    [ -f "$list" ] && return
    uri=$(grep -rhsE '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{ print $2 }' | grep -v security | head -n 1)
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    if [ -z "$uri" ]; then
        echo "setup: cannot find the Debian archive in the apt sources" >&2
        return 1
    fi
    as_root tee "$list" >/dev/null <<EOF
Types: deb
URIs: $uri
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
}

# apt's output goes to a log, shown only when a step fails.
apt_quietly() {
    local log
    log=$(mktemp)
    if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "setup: apt-get $* failed" >&2
        exit 1
    fi
    rm -f "$log"
}

if [ ${#missing[@]} -gt 0 ] || $qemu_from_backports; then
    if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
    fi
    $qemu_from_backports && add_backports
    apt_quietly update
    if [ ${#missing[@]} -gt 0 ]; then
        echo "setup: installing ${missing[*]}"
        apt_quietly install -y --no-install-recommends "${missing[@]}"
    fi
    if $qemu_from_backports; then
        qemu_packages=(qemu-user)
        installed qemu-user-binfmt && qemu_packages+=(qemu-user-binfmt)
        echo "setup: installing ${qemu_packages[*]} from bookworm-backports"
        apt_quietly install -y --no-install-recommends -t bookworm-backports "${qemu_packages[@]}"
    fi
fi

[ "$mode" = all ] || exit 0

# Lets the kernel hand 32-bit x86 programs to qemu-i386, unless it runs them
# itself. The magic and mask match 32-bit little-endian x86 executables and
# shared objects; flags O and C pass the open binary and keep its credentials.
register_qemu_i386() {
    local dir=/proc/sys/fs/binfmt_misc qemu probe
    qemu=$(command -v qemu-i386)
    if [ -f "$dir/qemu-i386" ] && grep -qx enabled "$dir/qemu-i386" &&
        grep -qx "interpreter $qemu" "$dir/qemu-i386"; then
        return
    fi
    probe=$(mktemp)
    if [ ! -f "$dir/qemu-i386" ] && echo 'int main() { return 0; }' | gcc -m32 -x c -o "$probe" - 2>/dev/null &&
        "$probe" 2>/dev/null; then
        rm -f "$probe"
        return
    fi
    rm -f "$probe"
    [ -f "$dir/register" ] || as_root mount -t binfmt_misc binfmt_misc "$dir"
    [ -f "$dir/qemu-i386" ] && { echo -1 | as_root tee "$dir/qemu-i386" >/dev/null; }
    local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf '%s' ":qemu-i386:M::$magic:$mask:$qemu:OC" | as_root tee "$dir/register" >/dev/null
    echo "setup: 32-bit x86 programs now run under $qemu"
}
register_qemu_i386
