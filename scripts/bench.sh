#!/usr/bin/env bash
# Builds the library in Release with the benchmarks, runs them all and prints
# the table of figures and goals at the end. Installs what is missing first.
#
#   scripts/bench.sh            file work at N = 1,000 to 1,000,000, book
#                               operations at N = 1,000 to 100,000
#   scripts/bench.sh --full     book operations at N = 1,000,000 as well
#   scripts/bench.sh --quick    N = 1,000 and 10,000 only
# Further arguments go to ruxelab_bench (e.g. --benchmark_filter=load).
# Scratch files go to $TMPDIR (default /tmp) and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=--sizes=1000,10000,100000,1000000
ops=--ops-sizes=1000,10000,100000
case "${1:-}" in
    --full) ops=--ops-sizes=1000,10000,100000,1000000; shift ;;
    --quick) sizes=--sizes=1000,10000; ops=--ops-sizes=1000,10000; shift ;;
esac

scripts/install-deps.sh libbenchmark-dev python3-vobject
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRUXELAB_BUILD_BENCH=ON \
    -DRUXELAB_BUILD_TESTS=OFF -DRUXELAB_WERROR=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target ruxelab_bench

scratch=${TMPDIR:-/tmp}
echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs," \
    "$(free -g | awk '/^Mem:/ {print $2}') GB RAM, Linux $(uname -r)," \
    "scratch on $(findmnt -n -o FSTYPE -T "$scratch") ($scratch)"
start=$(date +%s)
build-bench/bench/ruxelab_bench "$sizes" "$ops" --benchmark_color=false "$@"
echo "scripts/bench.sh: benchmarks ran in $(($(date +%s) - start)) s"
