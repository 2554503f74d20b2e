# shellcheck shell=bash
# Sourced, not run, from the top of the repository: the build folders the scripts share,
# each configured the same way by every script that uses it, so that none reconfigures
# another's folder differently.
#
#   native_build_targets DIR TARGET...  the native build as scripts/build configures it;
#                                       only the targets named are built
#   windows_build_configure DIR NATIVE  the cross build with its tests, as
#                                       scripts/windows-check runs them; the checks take
#                                       make_dsf from the native build in NATIVE
#   cache_value DIR NAME                a value of the build's CMake cache

native_build_targets() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$dir" --target "$@"
}

windows_build_configure() {
    local dir=$1 native=$2 real_data
    real_data=$(realpath -m "$PWD/../shared/testdata/real")
    mkdir -p "$dir"
    cmake -S . -B "$dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release \
        -DHUSHTAIL_BUILD_GUI=OFF \
        -DHUSHTAIL_GTEST_SOURCE_DIR=/usr/src/googletest \
        -DHUSHTAIL_REAL_DATA_DIR="Z:$real_data" \
        -DHUSHTAIL_HOST_MAKE_DSF="$native/bench/make_dsf" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log" >&2; return 1; }
}

cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}
