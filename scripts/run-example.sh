#!/usr/bin/env bash
# Builds the library and runs the example program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ruxelab_example
# The example keeps its files in a directory of its own.
export WINDIR=${WINDIR:-$PWD/build/example-windir}
mkdir -p "$WINDIR"
cd build && ./examples/ruxelab_example
