#!/usr/bin/env bash
# Builds everything and runs every test: the formatting check, the suite in
# a normal build and under AddressSanitizer and UndefinedBehaviorSanitizer,
# the C programs under valgrind, the Windows build under Wine, and the thread
# test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

echo "== clang-format =="
# Every C and C++ file of the project keeps clang-format's output.
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DRUXELAB_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

echo "== normal build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DRUXELAB_SANITIZE=ON
echo "== valgrind memcheck on the C programs =="
windir=$(mktemp -d)
for prog in build/tests/c_abi_test build/examples/ruxelab_example; do
    (cd "$windir" && WINDIR="$windir" TMPDIR="$windir" valgrind --quiet --error-exitcode=1 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect "$OLDPWD/$prog" >/dev/null)
done
rm -rf "$windir"
echo "== 32-bit Windows DLL (mingw-w64), suite under Wine =="
scripts/install-deps.sh --win32
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=Release -DRUXELAB_WERROR=ON >/dev/null
cmake --build build-win32 -j "$jobs"
ctest --test-dir build-win32 -j "$jobs" --output-on-failure
echo "== ThreadSanitizer on the thread test =="
# Only the library and the one test program, so that this build stays small.
cmake -S . -B build-tsan -DRUXELAB_WERROR=ON -DRUXELAB_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan -j "$jobs" --target test_threads
TSAN_OPTIONS=halt_on_error=1 timeout 300 build-tsan/test_threads
echo "all tests passed"
