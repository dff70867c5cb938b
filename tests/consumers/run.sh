#!/usr/bin/env bash
# Builds two programs outside the source tree against an installed deskslim,
# each with the shared and with the static library: C through pkg-config,
# C++ through find_package. Either installs a build tree into a staging
# prefix first, or uses what is installed on the system.
#   run.sh BUILD_DIR WORK_DIR
#   run.sh --installed WORK_DIR
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh" # CMake reads a package registry in the home
here=$(cd "$(dirname "$0")" && pwd)
build=$1
work=$2
# Emptied, not removed: a folder named under /tmp is the sandbox's mount of
# the caller's.
mkdir -p "$work"
find "$work" -mindepth 1 -delete
cmake_args=()
if [ "$build" != --installed ]; then
    cmake --install "$build" --prefix "$work/stage" >/dev/null
    pcfile=$(find "$work/stage" -name deskslim.pc)
    export PKG_CONFIG_PATH
    PKG_CONFIG_PATH=$(dirname "$pcfile")
    export LD_LIBRARY_PATH
    LD_LIBRARY_PATH=$(cd "$(dirname "$pcfile")/.." && pwd)
    cmake_args=(-DCMAKE_PREFIX_PATH="$work/stage")
fi

# links NEEDS PROGRAM: fails unless the program needs libdeskslim.so.0 at
# run time exactly when NEEDS is "shared".
links() {
    local needed=static
    readelf -d "$2" | grep -F '[libdeskslim.so.0]' >/dev/null && needed=shared
    [ "$needed" = "$1" ] || { echo "$2: linked $needed, wanted $1"; return 1; }
}

# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/c-consumer" "$here/consumer.c" \
    $(pkg-config --cflags --libs deskslim)
links shared "$work/c-consumer"
"$work/c-consumer"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/c-consumer-static" "$here/consumer.c" \
    $(pkg-config --cflags deskslim) -Wl,-Bstatic $(pkg-config --static --libs deskslim) -Wl,-Bdynamic
links static "$work/c-consumer-static"
"$work/c-consumer-static"

cmake -S "$here" -B "$work/cpp" "${cmake_args[@]}" >/dev/null
cmake --build "$work/cpp" >/dev/null
links shared "$work/cpp/consumer"
"$work/cpp/consumer"
links static "$work/cpp/consumer_static"
"$work/cpp/consumer_static"
echo "4 passed, 0 failed"
