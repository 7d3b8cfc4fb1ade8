#!/usr/bin/env bash
# Builds the Debian packages of ruxelab (debian/, with dpkg-buildpackage)
# from a copy of this tree in a temporary directory, so that the tree stays
# clean, and puts the .deb files (with the -dbgsym .ddeb files, the
# .buildinfo and the .changes) into OUT_DIR. The test suite is not run.
#
# Usage: scripts/make-debs.sh [--no-deps] [OUT_DIR]   (default: build-deb)
#   --no-deps  do not install the build dependencies first
#   JOBS=N     parallel build jobs (default: the number of processors, at most 4)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--no-deps" ]; then
    shift
else
    "$source_dir/scripts/install-deps.sh" --deb
fi
out=${1:-$source_dir/build-deb}
jobs=${JOBS:-$(nproc)}
[ "$jobs" -le 4 ] || jobs=4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/ruxelab
mkdir -p "$copy"
# The files of the tree as they are now, changed and new ones included,
# without build directories and other ignored files.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c 'test -e "{}" && printf "%s\0" "{}"' |
    tar --null -T - -cf -) | tar -xf - -C "$copy"

(cd "$copy" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || {
    tail -n 60 "$work/build.log" >&2
    echo "make-debs: dpkg-buildpackage failed" >&2
    exit 1
}
mkdir -p "$out"
find "$work" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.ddeb' -o -name '*.buildinfo' \
    -o -name '*.changes' \) -exec mv -f {} "$out"/ \;
cp "$work/build.log" "$out/build.log"
ls "$out"/*.deb
