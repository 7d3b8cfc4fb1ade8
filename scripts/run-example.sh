#!/usr/bin/env bash
# Builds the library and runs the example program. Arguments go to the
# example (--keep keeps its temporary directory, --help says more).
set -euo pipefail
cd "$(dirname "$0")/.."

# The example needs only the compiler and CMake: no tests are configured.
scripts/install-deps.sh --build-only
cmake -S . -B build-example -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUXELAB_BUILD_TESTS=OFF >/dev/null
cmake --build build-example -j "$(nproc)" --target ruxelab_example
# The example writes only into a temporary directory of its own.
build-example/examples/ruxelab_example "$@"
