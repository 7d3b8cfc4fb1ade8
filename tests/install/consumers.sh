# Builds the C consumer against an installed ruxelab under a prefix, twice:
# with find_package(ruxelab) and with pkg-config, and runs both. Each prints
# the version of the headers it was built with, which must be that of the
# pkg-config file. Sourced by the install checks; needs $work, $cc, $cflags,
# $consumer and a function fail.
#
# build_consumers PREFIX TAG
build_consumers() {
    local prefix=$1 tag=$2
    cmake -S "$consumer" -B "$work/$tag-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" >/dev/null
    cmake --build "$work/$tag-cmake" >/dev/null
    local from_cmake
    from_cmake=$("$work/$tag-cmake/consumer") || fail "$tag: the find_package consumer failed"

    local pcdir libdir version
    pcdir=$(dirname "$(find "$prefix" -name ruxelab.pc | head -1)")
    [ -d "$pcdir" ] || fail "$tag: no ruxelab.pc"
    libdir=$(dirname "$pcdir")
    # shellcheck disable=SC2046,SC2086
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror $cflags "$consumer/consumer.c" \
        $(PKG_CONFIG_PATH="$pcdir" pkg-config --define-variable=prefix="$prefix" --cflags --libs ruxelab) \
        -o "$work/$tag-pc"
    local from_pc
    from_pc=$(LD_LIBRARY_PATH="$libdir" "$work/$tag-pc") || fail "$tag: the pkg-config consumer failed"
    version=$(PKG_CONFIG_PATH="$pcdir" pkg-config --modversion ruxelab)
    for out in "$from_cmake" "$from_pc"; do
        grep -qx "consumer: 1 address, status RUXEL_E_ADDR_INDEX_GET, headers $version" <<<"$out" ||
            fail "$tag: the consumer says '$out' (ruxelab.pc has version $version)"
    done
}
