#!/usr/bin/env bash
# Installs, from Debian's packages, only what this machine lacks for building
# and testing ruxelab, and says what it installs.
# Usage: scripts/install-deps.sh [--build-only] [extra-package ...]
#   --build-only  only what building the library and the example needs
set -euo pipefail

if [ "${1:-}" = "--build-only" ]; then
    shift
    wanted=(cmake g++ make "$@")
else
    wanted=(cmake g++ make libgtest-dev libgmock-dev python3 python3-vobject valgrind pkg-config khard
        evolution-data-server libebook1.2-dev dbus-daemon "$@")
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
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
