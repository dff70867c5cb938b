#!/usr/bin/env bash
# Installs a build tree into a staging prefix and builds two programs outside
# the source tree against it: C through pkg-config, C++ through find_package.
#   run.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/stage" >/dev/null

pcdir=$(dirname "$(find "$work/stage" -name deskslim.pc)")
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/c-consumer" "$here/consumer.c" \
    $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs deskslim)
"$work/c-consumer"

cmake -S "$here" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$work/stage" >/dev/null
cmake --build "$work/cpp" >/dev/null
"$work/cpp/consumer"
echo "2 passed, 0 failed"
