#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer) and runs each for a bounded time. Fails when any target finds a
# crash, a leak, undefined behaviour, a timeout or runaway memory.
#
# Usage: scripts/fuzz.sh [seconds-per-target] [target ...]
#   seconds-per-target  default: 200 seconds shared by all targets
#   target              names from fuzz/<name>_fuzz.cpp; default: all
# Environment:
#   FUZZ_JOBS     targets run at the same time (default 1)
#   FUZZ_BUILD    build directory (default build-fuzz)
#   FUZZ_SUMMARY  file that receives one "target executions seconds" line
#                 per target
#
# The committed seed corpus is never changed: each run starts from a copy in
# a temporary directory. Findings are kept in $FUZZ_BUILD/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${FUZZ_BUILD:-build-fuzz}
# Findings go below the build directory, given from the root or absolute.
case $build in
    /*) build_abs=$build ;;
    *) build_abs=$root/$build ;;
esac
jobs=${FUZZ_JOBS:-1}

targets=()
if [ $# -ge 2 ]; then
    targets=("${@:2}")
else
    for src in fuzz/*_fuzz.cpp; do
        name=$(basename "$src" _fuzz.cpp)
        targets+=("$name")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets" >&2
    exit 1
fi
seconds=${1:-$((200 / ${#targets[@]}))}
if [ "$seconds" -lt 1 ]; then seconds=1; fi

# clang and its libFuzzer runtime, when this machine lacks them.
scripts/install-deps.sh clang libclang-rt-14-dev

echo "== building ${#targets[@]} fuzz targets in $build =="
CC=clang CXX=clang++ cmake -S . -B "$build" -DRUXELAB_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j "$(nproc)" --target "${build_targets[@]}"

# Scratch space in memory when the machine has it (the targets that go
# through files sync them at every save).
scratch_base=${TMPDIR:-/tmp}
if [ -w /dev/shm ]; then scratch_base=/dev/shm; fi
work=$(mktemp -d "$scratch_base/ruxelab-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The targets that touch files keep them in directories of their own under
# TMPDIR (libFuzzer ends without running destructors, so they are removed
# with the work directory); WINDIR keeps anything else they might reach away
# from the user's files.
export TMPDIR="$work/tmp"
export WINDIR="$work/windir"
mkdir -p "$TMPDIR" "$WINDIR"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local t=$1
    local corpus="$work/corpus/$t"
    local findings="$build_abs/findings/$t"
    mkdir -p "$corpus" "$findings"
    cp -r "fuzz/corpus/$t/." "$corpus/"
    local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$findings/")
    if [ -f "fuzz/$t.dict" ]; then args+=(-dict="fuzz/$t.dict"); fi
    # The settings target checks each input many times over (two code pages,
    # every lookup, the patch, the rewrites), so its time grows with the
    # size of the file (inputs of 8 KB and more take 18 times as long as
    # inputs under 1 KB): it is fed files of up to 4 KB. Its larger seeds
    # count cut to that; the corpus replay runs them whole.
    if [ "$t" = settings ]; then args+=(-max_len=4096); fi
    local log="$work/$t.log"
    local rc=0
    "$build/fuzz/fuzz_$t" "${args[@]}" "$corpus" >"$log" 2>&1 || rc=$?
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "$t ${execs:-0} $seconds" >"$work/$t.summary"
    if [ $rc -ne 0 ]; then
        echo "!! $t: finding (exit $rc); inputs in $findings" >&2
        grep -E "ERROR|runtime error|SUMMARY|deadly|Test unit written" "$log" | head -20 >&2 || true
        cp "$log" "$findings/fuzz.log"
        return 1
    fi
    echo "   $t: ${execs:-0} executions in ${seconds}s, no findings"
}

echo "== fuzzing ${#targets[@]} targets for ${seconds}s each (${jobs} at a time) =="
failed=0
running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done

echo "== executions per target =="
for t in "${targets[@]}"; do
    if [ -f "$work/$t.summary" ]; then cat "$work/$t.summary"; fi
done | tee "${FUZZ_SUMMARY:-/dev/null}" | awk '{printf "   %-16s %12d executions in %ss\n", $1, $2, $3}'
if [ $failed -ne 0 ]; then
    echo "fuzzing found problems" >&2
    exit 1
fi
echo "fuzzing found nothing"
