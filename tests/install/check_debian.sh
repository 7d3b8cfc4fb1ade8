#!/usr/bin/env bash
# Builds the Debian packages with scripts/make-debs.sh, extracts them into a
# scratch root and checks them as a Debian user would meet them: where each
# file lands, the versions (package, changelog, headers, program), the
# dependencies the binaries give, the symbols file, the ldconfig trigger,
# stripped binaries with -dbgsym packages, hardening, provider packages that
# configure nothing, a C consumer built against the -dev package with
# find_package and with pkg-config, and lintian without errors or warnings.
#
# Usage: check_debian.sh SOURCE_DIR C_COMPILER [C_FLAGS]
set -euo pipefail
source=$1
cc=$2
cflags=${3:-}
consumer=$source/tests/install/consumer
packages=(libruxelab1 libruxelab-dev ruxelab ruxelab-provider-vcard-dir ruxelab-provider-eds)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check_debian: $*" >&2
    exit 1
}
# shellcheck source=tests/install/consumers.sh
source "$source/tests/install/consumers.sh"

debs=$work/debs
JOBS=${JOBS:-2} "$source/scripts/make-debs.sh" --no-deps "$debs" >/dev/null
deb_of() {
    local deb
    deb=$(find "$debs" -maxdepth 1 -name "$1_*.deb" | head -1)
    [ -n "$deb" ] || fail "no package $1"
    echo "$deb"
}
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$ma

# The compilers said nothing, and built with the hardening flags.
if grep -E '(warning|error): ' "$debs/build.log" | grep -v '^CMake' >&2; then
    fail "the package build gives compiler warnings"
fi
grep -q -- '-D_FORTIFY_SOURCE=2' "$debs/build.log" || fail "the build does not fortify"

# ---- contents -----------------------------------------------------------------
root=$work/root
for package in "${packages[@]}"; do
    deb=$(deb_of "$package")
    [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb is not $package"
    dpkg-deb -x "$deb" "$root"
    [ -f "$root/usr/share/doc/$package/copyright" ] || fail "$package has no copyright file"
    # Nothing under /etc and no maintainer scripts: installing a package
    # never chooses the provider (the administrator's /etc/ruxelab/wabpath.cfg).
    ! dpkg-deb -c "$deb" | grep -q ' \./etc/' || fail "$package ships files in /etc"
    dpkg-deb -e "$deb" "$work/control-$package"
    for script in preinst postinst prerm postrm config; do
        [ ! -e "$work/control-$package/$script" ] || fail "$package has a $script script"
    done
    [ -f "$(find "$debs" -maxdepth 1 -name "${package}-dbgsym_*" | head -1)" ] ||
        [ "$package" = libruxelab-dev ] || fail "no -dbgsym package for $package"
done
expect_file() {
    [ -e "$root/$1" ] || fail "/$1 is in no package"
}
lib=$root/$libdir/libruxelab.so.1.0.0
expect_file "$libdir/libruxelab.so.1"
expect_file "$libdir/libruxelab.so"
expect_file "$libdir/pkgconfig/ruxelab.pc"
expect_file "$libdir/cmake/ruxelab/ruxelabConfig.cmake"
expect_file usr/include/ruxelab_version.h
expect_file usr/bin/ruxelab
expect_file usr/share/man/man1/ruxelab.1.gz
expect_file usr/share/bash-completion/completions/ruxelab
expect_file "$libdir/ruxelab/libruxelab-vcard-dir.so"
expect_file "$libdir/ruxelab/libruxelab-eds.so"
for so in "$lib" "$root/usr/bin/ruxelab" "$root/$libdir"/ruxelab/*.so; do
    readelf -S "$so" | grep -q '\.debug_info' && fail "$so is not stripped"
    readelf -d "$so" | grep -q 'FLAGS.*BIND_NOW' || fail "$so is not linked with -z now"
    readelf -d "$so" | grep -qE 'RPATH|RUNPATH' && fail "$so carries a run path"
done

# ---- versions -------------------------------------------------------------------
changelog_version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
header_version=$(sed -n 's/^#define RUXELAB_VERSION_STRING "\(.*\)"$/\1/p' "$root/usr/include/ruxelab_version.h")
[ "$header_version" = "${changelog_version%-*}" ] ||
    fail "the headers say $header_version, debian/changelog $changelog_version"
for package in "${packages[@]}"; do
    [ "$(dpkg-deb -f "$(deb_of "$package")" Version)" = "$changelog_version" ] ||
        fail "$package does not have the version $changelog_version"
done
[ "$(LD_LIBRARY_PATH="$root/$libdir" "$root/usr/bin/ruxelab" --version)" = "ruxelab $header_version" ] ||
    fail "ruxelab --version does not say $header_version"

# ---- dependencies and the symbols file ------------------------------------------------
depends() { dpkg-deb -f "$(deb_of "$1")" Depends; }
grep -qE 'libc6 \(>= [0-9.]+\)' <<<"$(depends libruxelab1)" || fail "libruxelab1: no versioned libc6"
grep -qE 'libstdc\+\+6 \(>= [0-9.]+\)' <<<"$(depends libruxelab1)" || fail "libruxelab1: no versioned libstdc++6"
grep -q ebook <<<"$(depends libruxelab1)" && fail "libruxelab1 depends on the desktop's address book"
grep -q 'libruxelab1 (>= 1.0)' <<<"$(depends ruxelab)" || fail "ruxelab: not libruxelab1 (>= 1.0) from the symbols"
grep -q 'libebook' <<<"$(depends ruxelab-provider-eds)" || fail "ruxelab-provider-eds: no libebook"
grep -q "libruxelab1 (= $changelog_version)" <<<"$(depends libruxelab-dev)" || fail "libruxelab-dev: not this libruxelab1"
grep -qx 'activate-noawait ldconfig' "$work/control-libruxelab1/triggers" || fail "libruxelab1 has no ldconfig trigger"
# The symbols file names every versioned export of the library, at 1.0.
# nm writes "name@@NODE" for a default version and the node itself as "NODE";
# the symbols file writes both as "name@NODE".
exports=$(nm -D --defined-only "$lib" | awk '{n = $3; if (n !~ /@/) n = n "@" n; sub(/@@/, "@", n); print n}' | sort)
listed=$(awk '/^ / {print $1}' "$work/control-libruxelab1/symbols" | sort)
[ "$exports" = "$listed" ] || fail "the symbols file and the exports differ: $(diff <(echo "$exports") <(echo "$listed") | tr '\n' ' ')"
[ "$(grep -c '^ ruxel.*@RUXELAB_1 1.0$' "$work/control-libruxelab1/symbols")" -eq 47 ] ||
    fail "the symbols file does not list the 47 functions at version 1.0"

# ---- a consumer of the -dev package ------------------------------------------------------
grep -q '^prefix=/usr$' "$root/$libdir/pkgconfig/ruxelab.pc" || fail "ruxelab.pc is not for /usr"
build_consumers "$root/usr" deb

# ---- lintian ------------------------------------------------------------------------------
lintian_out=$(lintian --tag-display-limit 0 "$debs"/*.deb 2>&1 | grep -v 'running with root privileges' || true)
if grep -E '^[EW]: ' <<<"$lintian_out" >&2; then
    fail "lintian reports errors or warnings"
fi
echo "check_debian: ${#packages[@]} packages install into a scratch root, serve a consumer and pass lintian"
