#!/usr/bin/env bash
# Installs the build into a temporary prefix and makes Debian packages of
# it; against each, builds and runs a small C program twice: with
# find_package(ruxelab) and with pkg-config.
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

# find_package and pkg-config against the tree under $1 (a prefix).
build_consumers() {
    local prefix=$1 tag=$2
    cmake -S "$consumer" -B "$work/$tag-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" >/dev/null
    cmake --build "$work/$tag-cmake" >/dev/null
    "$work/$tag-cmake/consumer" || fail "$tag: the find_package consumer failed"

    local pcdir libdir
    pcdir=$(dirname "$(find "$prefix" -name ruxelab.pc | head -1)")
    [ -d "$pcdir" ] || fail "$tag: no ruxelab.pc"
    libdir=$(dirname "$pcdir")
    # shellcheck disable=SC2046,SC2086
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror $cflags "$consumer/consumer.c" \
        $(PKG_CONFIG_PATH="$pcdir" pkg-config --define-prefix --cflags --libs ruxelab) \
        -o "$work/$tag-pc"
    LD_LIBRARY_PATH="$libdir" "$work/$tag-pc" || fail "$tag: the pkg-config consumer failed"
}

# ---- cmake --install --------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for header in ruxelab.h ruxelab_status.h ruxelab_provider.h; do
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

# ---- cpack -G DEB -------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
root=$work/root
for package in libruxelab1 libruxelab-dev ruxelab; do
    deb=$(find "$work/deb" -maxdepth 1 -name "${package}_*.deb" | head -1)
    [ -n "$deb" ] || fail "cpack made no package $package"
    [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb is not $package"
    dpkg-deb -x "$deb" "$root"
done
dpkg-deb -f "$(find "$work/deb" -maxdepth 1 -name 'libruxelab-dev_*.deb')" Depends | grep -q libruxelab1 ||
    fail "libruxelab-dev does not depend on libruxelab1"
dpkg-deb -c "$(find "$work/deb" -maxdepth 1 -name 'libruxelab1_*.deb')" | grep -q 'include/' &&
    fail "the runtime package holds headers"
grep -q '^prefix=/usr$' "$(find "$root" -name ruxelab.pc)" || fail "the packaged ruxelab.pc is not for /usr"
build_consumers "$root/usr" deb
echo "check_install: install tree and Debian packages both serve find_package and pkg-config"
