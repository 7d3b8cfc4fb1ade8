#!/usr/bin/env bash
# Installs, from Debian's packages, only what this machine lacks for building
# and testing ruxelab, and says what it installs.
# Usage: scripts/install-deps.sh [--build-only | --deb | --win32] [extra-package ...]
#   --build-only  only what building the library, the example and the program needs
#   --deb         only what building the Debian packages needs (scripts/make-debs.sh)
#   --win32       adds the 32-bit Windows cross toolchain (both thread models),
#                 Wine and GoogleTest's sources (built with that toolchain), with
#                 the i386 architecture that Wine's 32-bit half needs, and
#                 llvm-dlltool, clang and lld-link for the MSVC import library
set -euo pipefail

win32=0
if [ "${1:-}" = "--build-only" ]; then
    shift
    wanted=(cmake g++ make nlohmann-json3-dev "$@")
elif [ "${1:-}" = "--deb" ]; then
    shift
    wanted=(cmake g++ make pkg-config python3 debhelper dpkg-dev libebook1.2-dev nlohmann-json3-dev "$@")
else
    if [ "${1:-}" = "--win32" ]; then
        win32=1
        shift
    fi
    wanted=(cmake g++ make nlohmann-json3-dev libgtest-dev libgmock-dev python3 python3-vobject valgrind pkg-config khard clang-format
        xvfb xdotool zenity imagemagick fonts-wqy-microhei evolution-data-server libebook1.2-dev dbus-daemon
        debhelper dpkg-dev lintian man-db
        "$@")
fi
if [ "$win32" -eq 1 ]; then
    wanted+=(g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386
             googletest clang lld llvm)
fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

if [ "$win32" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    "${sudo_cmd[@]}" apt-get update
fi
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "install-deps: installing ${missing[*]} (apt-get update, then apt-get install)"
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
