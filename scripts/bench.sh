#!/usr/bin/env bash
# Builds the library in Release with the benchmarks, runs them all and prints
# the table of figures and goals at the end. Installs what is missing first.
#
#   scripts/bench.sh             file work at N = 1,000 to 1,000,000, book
#                                operations at N = 1,000 to 100,000, card
#                                import, vCard directory of 10,000 and
#                                100,000 cards
#   scripts/bench.sh --full      book operations at N = 1,000,000 as well
#   scripts/bench.sh --quick     N = 1,000 and 10,000 only (also for the
#                                vCard directory)
#   scripts/bench.sh --callgrind instruction counts (valgrind's callgrind,
#                                counted inside the export only) of a load
#                                and a save (flags 1) of 100,000 addresses
#                                and of ruxelLoadVCard per card, and of the
#                                tight reader's load of the same file
#   scripts/bench.sh --win32     the 32-bit Windows DLL under Wine paired
#                                with the Linux build: a load of 100,000
#                                addresses and ruxelLoadVCard of 1,000 cards
# Further arguments go to ruxelab_bench (e.g. --rounds=11, --paired-only,
# --benchmark_filter=delete). Every ratio to an anchor (the tight reader, the
# same durable replacement by hand, the C vCard parsers, python3-vobject) is
# timed paired: both sides alternate round by round in one process.
# Scratch files go to $TMPDIR (default /tmp) and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=--sizes=1000,10000,100000,1000000
ops=--ops-sizes=1000,10000,100000
provider=--provider-sizes=10000,100000
mode=run
case "${1:-}" in
    --full) ops=--ops-sizes=1000,10000,100000,1000000; shift ;;
    --quick)
        sizes=--sizes=1000,10000; ops=--ops-sizes=1000,10000; provider=--provider-sizes=1000,10000
        shift ;;
    --callgrind) mode=callgrind; shift ;;
    --win32) mode=win32; shift ;;
esac

if [ "$mode" = win32 ]; then
    scripts/install-deps.sh --win32 libbenchmark-dev
else
    scripts/install-deps.sh libbenchmark-dev python3-vobject valgrind \
        libebook-contacts1.2-dev libvformat-dev libvc-dev
fi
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

if [ "$mode" = win32 ]; then
    cmake -S . -B build-win32-bench -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
        -DCMAKE_BUILD_TYPE=Release -DRUXELAB_BUILD_BENCH=ON -DRUXELAB_WERROR=ON >/dev/null
    cmake --build build-win32-bench -j "$jobs" --target ruxelab_crossbench
    cmake --build build-bench -j "$jobs" --target ruxelab_crossbench ruxelab_probe
    dir=$(mktemp -d "$scratch/ruxelab-win32-XXXXXX")
    trap 'rm -rf "$dir"' EXIT
    n=100000
    build-bench/bench/ruxelab_probe prepare "$dir" "$n" >/dev/null
    winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
    linux=(build-bench/bench/ruxelab_crossbench)
    wine=(cmake/wine-run.sh "$PWD/build-win32-bench/wine-prefix"
        build-win32-bench/bin/ruxelab_crossbench.exe)
    # Each side times inside its own process (medians of 3 loads and of 3
    # passes over the cards); the processes alternate, the first side
    # changing every round. One untimed run of each makes the Wine prefix
    # and puts the files in the page cache.
    side() {  # linux|wine, load|cards
        local -a run
        if [ "$1" = linux ]; then run=("${linux[@]}"); p() { printf '%s' "$1"; }
        else run=("${wine[@]}"); p() { winpath "$1"; }; fi
        if [ "$2" = load ]; then
            "${run[@]}" load "$(p "$dir/book.txt")" "$(p "$dir/settings.ini")" 3 | awk '{print $2}'
        else
            "${run[@]}" cards "$(p "$dir/cards")" 1000 3 | awk '{print $2}'
        fi
    }
    side linux load >/dev/null && side wine load >/dev/null
    rounds=9
    for r in $(seq "$rounds"); do
        if [ $((r % 2)) -eq 1 ]; then
            ll=$(side linux load); wl=$(side wine load); lc=$(side linux cards); wc=$(side wine cards)
        else
            wl=$(side wine load); ll=$(side linux load); wc=$(side wine cards); lc=$(side linux cards)
        fi
        echo "$ll $wl $lc $wc"
    done >"$dir/rounds"
    echo
    echo "== The Windows DLL (i686, SSE2) under Wine against the Linux build, paired, $rounds rounds =="
    awk '
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
                t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
            }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { n++; ll[n] = $1; wl[n] = $2; lc[n] = $3; wc[n] = $4; rl[n] = $1 / $2; rc[n] = $3 / $4 }
        END {
            printf "  load of 100,000 addresses (init + load + exit): Linux %.1f ms, DLL under Wine %.1f ms; Wine speed / Linux speed %.3f\n",
                median(ll, n) * 1e3, median(wl, n) * 1e3, median(rl, n)
            printf "  ruxelLoadVCard of 1,000 cards: Linux %.2f us, DLL under Wine %.2f us per card; Wine speed / Linux speed %.3f\n",
                median(lc, n) * 1e6, median(wc, n) * 1e6, median(rc, n)
        }' "$dir/rounds"
    exit 0
fi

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
    tight=$(count 'ruxel::bench::TightLoad*' tight)
    echo
    echo "== Instruction counts (valgrind --tool=callgrind --toggle-collect=<export>) =="
    awk -v n="$n" -v lines="$lines" -v load="$load" -v save="$save" -v vcard="$vcard" \
        -v tight="$tight" 'BEGIN {
        printf "  %-44s %8.1f M  (%.0f per address, %.0f per line; %d lines)\n",
            "ruxelLoadAddrBook, N=" n, load / 1e6, load / n, load / lines, lines
        printf "  %-44s %8.1f M  (%.0f per address)\n",
            "ruxelSaveAddrBookEx flags 1, N=" n, save / 1e6, save / n
        printf "  %-44s %8.0f per card (1000 cards: %.1f M)\n",
            "ruxelLoadVCard", vcard / 1000, vcard / 1e6
        printf "  %-44s %8.1f M  (%.0f per line)\n",
            "tight reader, the same file", tight / 1e6, tight / lines
    }'
    exit 0
fi

cmake --build build-bench -j "$jobs" --target ruxelab_bench
start=$(date +%s)
build-bench/bench/ruxelab_bench "$sizes" "$ops" "$provider" --benchmark_color=false "$@"
echo "scripts/bench.sh: benchmarks ran in $(($(date +%s) - start)) s"
