#!/usr/bin/env bash
# Installs the build into a temporary prefix and, against it, builds and runs
# a small C program twice: with find_package(ruxelab) and with pkg-config.
#
# Usage: check_install.sh BUILD_DIR SOURCE_DIR C_COMPILER [C_FLAGS]
set -euo pipefail
build=$1
source=$2
cc=$3
cflags=${4:-}
consumer=$source/tests/install/consumer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check_install: $*" >&2
    exit 1
}

# shellcheck source=tests/install/consumers.sh
source "$source/tests/install/consumers.sh"

# ---- cmake --install --------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for header in ruxelab.h ruxelab_status.h ruxelab_provider.h ruxelab_version.h; do
    [ -f "$prefix/include/$header" ] || fail "include/$header is not installed"
done
lib=$(find "$prefix" -name 'libruxelab.so.1.*' -type f | head -1)
[ -n "$lib" ] || fail "libruxelab.so.1.x.y is not installed"
libdir=$(dirname "$lib")
[ "$(readlink "$libdir/libruxelab.so.1")" = "$(basename "$lib")" ] || fail "no libruxelab.so.1 link"
[ "$(readlink "$libdir/libruxelab.so")" = libruxelab.so.1 ] || fail "no libruxelab.so link"
objdump -p "$lib" | grep -q 'SONAME *libruxelab.so.1$' || fail "the SONAME is not libruxelab.so.1"
for f in ruxelabConfig.cmake ruxelabConfigVersion.cmake ruxelabTargets.cmake; do
    [ -f "$libdir/cmake/ruxelab/$f" ] || fail "$f is not installed"
done
grep -q "^prefix=$prefix\$" "$libdir/pkgconfig/ruxelab.pc" || fail "ruxelab.pc names another prefix"
"$prefix/bin/ruxelab" --version | grep -q '^ruxelab ' || fail "the installed program does not run"
build_consumers "$prefix" install

echo "check_install: the install tree serves find_package and pkg-config"
