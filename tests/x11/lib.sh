# Shared by the X11 end-to-end tests (sourced after scripts/x11.sh): opening
# test windows, and reading geometry with xwininfo. Uses DESKSLIM,
# TESTWINDOW and WM (a window manager's name, or empty).
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
AFTER_RUN="sleep 0.1" # let the window manager finish what was asked

# Opens a window of the test client; leaves its id in WIN, its pid in WIN_PID.
open_window() { # open_window WIDTH HEIGHT X Y [options...]
    local out
    out=$(mktemp)
    "$TESTWINDOW" test "$@" >"$out" 2>/dev/null &
    WIN_PID=$!
    X11_PIDS+=("$WIN_PID")
    local i
    WIN=
    for i in $(seq 100); do
        WIN=$(head -n1 "$out")
        [ -n "$WIN" ] && break
        sleep 0.02
    done
    rm -f "$out"
    [ -n "$WIN" ] && x11_wait_mapped "$WIN" || { echo "    the test window [$WIN] did not map"; return 1; }
    [ -z "$WM" ] || wait_frame "$WIN"
}

# Waits until openbox has framed the window and settled.
wait_frame() {
    local i
    for i in $(seq 100); do
        xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep '=' >/dev/null && break
        sleep 0.02
    done
    sleep 0.1
}

width_of() { x11_geometry "$1" | cut -d' ' -f3; }

# Left edge and bottom edge on screen, the corner deskslim keeps.
corner_of() {
    local left top width height
    read -r left top width height < <(x11_geometry "$1")
    echo "$left $((top + height))"
}


# The window's own inside, border and decoration left out, as
# "LEFT TOP WIDTH HEIGHT" on screen.
inner_of() {
    xwininfo -id "$1" 2>/dev/null | sed -n -e 's/.*Absolute upper-left [XY]: *//p' \
        -e 's/^ *Width: *//p' -e 's/^ *Height: *//p' | tr '\n' ' ' | sed 's/ $//'
}
