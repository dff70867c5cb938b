# What the window-manager and monitor tests share: windows of the test
# client, deskslim's runs, and geometry as xwininfo and xprop report it.
# Needs TESTWINDOW and DESKSLIM set, scripts/x11.sh sourced.

WINDOW_PIDS=()
WINDOW_IDS=()

. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
LIMIT_MS=3000
AFTER_RUN=settle_windows

root_window() { xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p'; }

# The window's ancestor just below the root: the window manager's frame, or
# the window itself when nothing reparented it.
frame_of() {
    local window=$1 parent root
    root=$(root_window)
    for _ in $(seq 10); do
        parent=$(xwininfo -id "$window" -children 2>/dev/null |
            sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [ -z "$parent" ] || [ "$parent" = "$root" ] && break
        window=$parent
    done
    echo "$window"
}

# The outer geometry on screen as "LEFT TOP WIDTH HEIGHT": the visible frame,
# from the client and the _NET_FRAME_EXTENTS of the window manager where it
# publishes them, else the reparenting frame (border included).
outer_of() {
    if xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
        x11_geometry "$1"
        return
    fi
    local info x y w h border
    info=$(xwininfo -id "$(frame_of "$1")" 2>/dev/null) || return 1
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    border=$(sed -n 's/.*Border width: *//p' <<<"$info")
    echo "$((x - border)) $((y - border)) $((w + 2 * border)) $((h + 2 * border))"
}

width_of() { outer_of "$1" | cut -d' ' -f3; }
height_of() { outer_of "$1" | cut -d' ' -f4; }

# Left edge and bottom edge on screen: the corner deskslim keeps.
corner_of() {
    local left top width height
    read -r left top width height < <(outer_of "$1")
    echo "$left $((top + height))"
}

states_of() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= //p'; }

# Waits until the window's geometry reads the same twice in a row, 50 ms
# apart: the window manager has done what it was asked.
wait_settled() {
    local before now
    before=$(outer_of "$1")
    for _ in $(seq 40); do
        sleep 0.05
        now=$(outer_of "$1")
        [ "$now" = "$before" ] && return 0
        before=$now
    done
    return 1
}

# The window manager's active window (_NET_ACTIVE_WINDOW), or the input
# focus where it names none.
active_window() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] && [ "$id" != 0x0 ] || id=$(xdotool getwindowfocus 2>/dev/null)
    printf '0x%x\n' "${id:-0}"
}

# Opens a window of the test client and waits until the window manager
# manages it (WM_STATE, and its extents where it publishes them) and has
# placed it; leaves its id in WIN. Without a window manager (WM empty), it
# waits until the window is viewable.
open_window() { # open_window WIDTH HEIGHT X Y [options...]
    local out
    out=$(mktemp)
    "$TESTWINDOW" matrix-window "$@" >"$out" 2>/dev/null &
    WINDOW_PIDS+=($!)
    X11_PIDS+=($!)
    WIN=
    for _ in $(seq 100); do
        WIN=$(head -n1 "$out")
        [ -n "$WIN" ] && break
        sleep 0.02
    done
    rm -f "$out"
    [ -n "$WIN" ] || { echo "    the test window did not start"; return 1; }
    wait_managed
}

# Starts another X program whose window has the title NAME, and waits for
# it as open_window does.
open_program() { # open_program NAME COMMAND...
    local name=$1
    shift
    "$@" >/dev/null 2>&1 &
    WINDOW_PIDS+=($!)
    X11_PIDS+=($!)
    WIN=
    for _ in $(seq 100); do
        WIN=$(xwininfo -root -tree 2>/dev/null |
            sed -n "s/^ *\(0x[0-9a-f]*\) \"$name\".*/\1/p" | head -n1)
        [ -n "$WIN" ] && break
        sleep 0.02
    done
    [ -n "$WIN" ] || { echo "    $1 did not open its window"; return 1; }
    wait_managed
}

wait_managed() {
    WINDOW_IDS+=("$WIN")
    local extents= managed=
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_FRAME_EXTENTS && extents=1
    [ -n "${WM:-}" ] && managed=1
    for _ in $(seq 100); do
        if { [ -z "$managed" ] || xprop -id "$WIN" WM_STATE 2>/dev/null | grep -q Normal; } &&
            xwininfo -id "$WIN" 2>/dev/null | grep -q IsViewable &&
            { [ -z "$extents" ] || xprop -id "$WIN" _NET_FRAME_EXTENTS 2>/dev/null |
                grep -q '='; }; then
            wait_settled "$WIN"
            return 0
        fi
        sleep 0.02
    done
    echo "    the window manager did not manage the window"
    return 1
}

close_windows() {
    local pid
    for pid in "${WINDOW_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    WINDOW_PIDS=()
WINDOW_IDS=()
}

# Waits until the window is in each of the states (wmctrl's names) and has
# settled there.
wait_state() { # wait_state WINDOW STATE[,STATE]
    local wanted state all
    wanted=$(tr a-z, A-Z' ' <<<"$2")
    for _ in $(seq 100); do
        all=1
        for state in $wanted; do
            states_of "$1" | grep -q "_NET_WM_STATE_$state" || all=
        done
        if [ -n "$all" ]; then
            wait_settled "$1"
            return 0
        fi
        sleep 0.02
    done
    echo "    the window did not become $2"
    return 1
}

# Makes the window the one the user works in: active and on top.
make_active() {
    if xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; then
        wmctrl -i -a "$1"
    else
        xdotool windowraise "$1" windowfocus "$1"
    fi
    for _ in $(seq 100); do
        [ "$(active_window)" = "$1" ] && return 0
        sleep 0.02
    done
    echo "    the window did not become active"
    return 1
}

# Waits until the window manager has settled every test window.
settle_windows() {
    local window
    for window in "${WINDOW_IDS[@]}"; do
        wait_settled "$window"
    done
}
