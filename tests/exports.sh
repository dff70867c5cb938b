#!/usr/bin/env bash
# Checks that a shared library exports exactly the routines and tables its
# public headers declare, no more (nothing internal, no C++ names) and no
# less, that it carries its SONAME, and that it never ends the process of
# the program that links it (it calls no exit or _exit).
#   exports.sh LIBRARY SONAME HEADER...
set -euo pipefail
. "$(dirname "$0")/../scripts/sandbox.sh"
library=$1
soname=$2
shift 2

declared=$(grep -hvE '^(typedef|static) ' "$@" |
    sed -E -n 's/^(extern const )?[A-Za-z_][A-Za-z0-9_ ]*[ *]+([A-Za-z_][A-Za-z0-9_]*)[[(].*/\2/p' |
    sort -u)
exported=$(nm -D --defined-only "$library" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' |
    sort -u)
status=0
if [ "$declared" != "$exported" ]; then
    echo "exported but not declared:" $(comm -13 <(echo "$declared") <(echo "$exported"))
    echo "declared but not exported:" $(comm -23 <(echo "$declared") <(echo "$exported"))
    status=1
fi
[ "$(echo "$declared" | wc -l)" -gt 20 ] || { echo "too few declarations found: $declared"; status=1; }
if ! readelf -d "$library" | grep -F "Library soname: [$soname]" >/dev/null; then
    echo "no SONAME $soname"
    status=1
fi
ends=$(nm -D --undefined-only "$library" | awk '{ sub(/@.*/, "", $2); print $2 }' |
    grep -xE '_?exit|_Exit|abort|quick_exit' || true)
if [ -n "$ends" ]; then
    echo "calls what ends its caller's process:" $ends
    status=1
fi
[ "$status" -eq 0 ] && echo "$(echo "$exported" | wc -l) symbols exported, as declared"
exit "$status"
