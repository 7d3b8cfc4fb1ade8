#!/usr/bin/env bash
# Configures ruxelab as a subproject of another project on a machine
# without GoogleTest: it must configure, with the library and the program but
# without tests, fuzz replays or the example.
#
# Usage: check_subproject.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$source/tests/install/parent" -B "$work/build" -DRUXELAB_SOURCE="$source" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; echo "check_subproject: configure failed" >&2; exit 1; }
targets=$(cmake --build "$work/build" --target help)
for wanted in ruxelab ruxelab_cli consumer; do
    grep -qx "\.\.\. $wanted" <<<"$targets" || { echo "check_subproject: no target $wanted" >&2; exit 1; }
done
for unwanted in test_book ruxelab_example replay_vcard; do
    if grep -qx "\.\.\. $unwanted" <<<"$targets"; then
        echo "check_subproject: a subproject build has $unwanted" >&2
        exit 1
    fi
done
echo "check_subproject: a subproject build configures the library alone"
