#!/usr/bin/env bash
# A deskslim built without any desktop: --version says so, and under -v,
# each desktop's session is told that its support was not built in, rather
# than passed over as if it were some other session.
#   notbuilt.sh DESKSLIM
set -euo pipefail
. "$(dirname "$0")/../scripts/sandbox.sh"
deskslim=$1
status=0

# expect TEXT ENV...: deskslim -v, with only those variables set, tells TEXT.
expect() {
    local text=$1 told rc=0
    shift
    told=$(env -i "$@" "$deskslim" -v 2>&1 >/dev/null) || rc=$?
    if [ "$rc" -ne 1 ] || [[ $told != *"$text"* ]]; then
        printf 'FAIL %s\n    expected: %s\n    told (exit %s):\n%s\n' "$*" "$text" "$rc" "$told"
        status=1
    fi
}

version=$("$deskslim" --version)
[ "$(sed -n 2p <<<"$version")" = "desktops: none" ] ||
    { echo "FAIL --version gives: $version"; status=1; }

expect 'i3: passed over: $SWAYSOCK is set, but this deskslim was built without i3/sway support' \
    SWAYSOCK=/run/user/1000/sway-ipc.sock
expect 'i3: passed over: $I3SOCK is set, but this deskslim was built without i3/sway support' \
    I3SOCK=/tmp/i3-ipc.sock
expect 'gnome: passed over: $XDG_CURRENT_DESKTOP names GNOME, but this deskslim was built without GNOME support' \
    XDG_CURRENT_DESKTOP=ubuntu:GNOME
expect 'kwin: passed over: $XDG_CURRENT_DESKTOP names KDE on Wayland, but this deskslim was built without KWin support' \
    XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=wayland-0
expect 'kwin: passed over: this deskslim was built without KWin support' XDG_CURRENT_DESKTOP=KDE
expect 'x11: passed over: $DISPLAY is set, but this deskslim was built without X11 support' DISPLAY=:99
expect 'i3: passed over: this deskslim was built without i3/sway support' DESKSLIM_DESKTOP=i3
expect 'no desktop could be reached: nothing is changed'
[ "$status" -eq 0 ] && echo "ok: every desktop not built in says so"
exit "$status"
