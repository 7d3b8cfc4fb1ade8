#!/usr/bin/env bash
# Builds the library in Release with the benchmarks, runs them all and prints
# the table of figures and goals at the end. Installs what is missing first.
#
#   scripts/bench.sh             file work at N = 1,000 to 1,000,000, book
#                                operations at N = 1,000 to 100,000
#   scripts/bench.sh --full      book operations at N = 1,000,000 as well
#   scripts/bench.sh --quick     N = 1,000 and 10,000 only
#   scripts/bench.sh --callgrind instruction counts (valgrind's callgrind,
#                                counted inside the export only) of a load
#                                and a save (flags 1) of 100,000 addresses
#                                and of ruxelLoadVCard per card
# Further arguments go to ruxelab_bench (e.g. --rounds=11, --paired-only,
# --benchmark_filter=delete). Every ratio to a limit or to python3-vobject is
# timed paired: both sides alternate round by round in one process.
# Scratch files go to $TMPDIR (default /tmp) and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=--sizes=1000,10000,100000,1000000
ops=--ops-sizes=1000,10000,100000
mode=run
case "${1:-}" in
    --full) ops=--ops-sizes=1000,10000,100000,1000000; shift ;;
    --quick) sizes=--sizes=1000,10000; ops=--ops-sizes=1000,10000; shift ;;
    --callgrind) mode=callgrind; shift ;;
esac

scripts/install-deps.sh libbenchmark-dev python3-vobject valgrind \
    libebook-contacts1.2-dev libvformat-dev libvc-dev
# -Wno-restrict: g++ 12 warns wrongly on std::string code at -O3 (GCC bug
# 105651), also in the provider the benchmark loads.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRUXELAB_BUILD_BENCH=ON \
    -DRUXELAB_BUILD_TESTS=OFF -DRUXELAB_WERROR=ON -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

scratch=${TMPDIR:-/tmp}
echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs," \
    "$(free -g | awk '/^Mem:/ {print $2}') GB RAM, Linux $(uname -r)," \
    "scratch on $(findmnt -n -o FSTYPE -T "$scratch") ($scratch)"

if [ "$mode" = callgrind ]; then
    cmake --build build-bench -j "$jobs" --target ruxelab_probe
    dir=$(mktemp -d "$scratch/ruxelab-callgrind-XXXXXX")
    trap 'rm -rf "$dir"' EXIT
    probe=build-bench/bench/ruxelab_probe
    n=100000
    "$probe" prepare "$dir" "$n" >/dev/null
    lines=$(wc -l <"$dir/book.txt")
    # Instructions counted while the named export runs (its callees included).
    count() {  # export, probe mode
        valgrind --tool=callgrind --toggle-collect="$1" \
            --callgrind-out-file="$dir/callgrind.$1" "$probe" "$2" "$dir" >/dev/null 2>&1
        sed -n 's/^totals: *//p' "$dir/callgrind.$1" | head -1
    }
    load=$(count ruxelLoadAddrBook load)
    save=$(count ruxelSaveAddrBookEx save)
    vcard=$(count ruxelLoadVCard vcard)
    echo
    echo "== Instruction counts (valgrind --tool=callgrind --toggle-collect=<export>) =="
    awk -v n="$n" -v lines="$lines" -v load="$load" -v save="$save" -v vcard="$vcard" 'BEGIN {
        printf "  %-44s %8.1f M  (%.0f per address, %.0f per line; %d lines)\n",
            "ruxelLoadAddrBook, N=" n, load / 1e6, load / n, load / lines, lines
        printf "  %-44s %8.1f M  (%.0f per address)\n",
            "ruxelSaveAddrBookEx flags 1, N=" n, save / 1e6, save / n
        printf "  %-44s %8.0f per card (1000 cards: %.1f M)\n",
            "ruxelLoadVCard", vcard / 1000, vcard / 1e6
    }'
    exit 0
fi

cmake --build build-bench -j "$jobs" --target ruxelab_bench
start=$(date +%s)
build-bench/bench/ruxelab_bench "$sizes" "$ops" --benchmark_color=false "$@"
echo "scripts/bench.sh: benchmarks ran in $(($(date +%s) - start)) s"
