# Shared by the scripts and tests that need a private X desktop: a virtual
# display on a free number, an optional window manager, and a clean-up that
# stops everything started here. Never touches the caller's own display.

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# xrandr (x11-xserver-utils) names the monitors of the tests with two.
X11_PACKAGES=(xvfb openbox x11-utils x11-xserver-utils x11-apps xdotool imagemagick dbus-daemon wmctrl xterm)

X11_PIDS=()

# x11_start [WIDTHxHEIGHT [XVFB_OPTION...]]: starts Xvfb on a display number
# the server picks itself (-displayfd), so that runs side by side never share
# one, and exports DISPLAY for it; X11_SERVER_PID is the server. -noreset
# keeps the server's state (its monitors) when its last client leaves.
# Such a server takes no lock file: once it has ended, the next server to
# start may take its number, so a script must not speak to DISPLAY after it.
x11_start() {
    local size=${1:-1024x768}
    shift $(($# > 0 ? 1 : 0))
    local numberFile
    numberFile=$(mktemp)
    spawn X11_PIDS Xvfb -displayfd 3 -screen 0 "${size}x24" "$@" -nolisten tcp -noreset \
        3>"$numberFile" >/dev/null 2>&1
    X11_SERVER_PID=$SPAWNED_PID
    local number=
    # A whole line: the server is ready.
    wait_until 10 eval 'read -r number <"$numberFile" || process_gone "$X11_SERVER_PID"'
    rm -f "$numberFile"
    if [ -z "$number" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
}

# x11_run COMMAND...: starts a client in the background, stopped with the
# rest; SPAWNED_PID is its id.
x11_run() {
    spawn X11_PIDS "$@" >/dev/null 2>&1
}

# x11_named NAME: true when a window of that name is there; leaves its id
# in X11_WINDOW: of the windows of that name, the client a window manager
# manages (WM_STATE set), not a frame that carries the client's name too
# (mutter 48's frames window, a child of the root listed before the client
# inside it); the first when none is managed (no window manager runs).
x11_named() {
    local windows window
    windows=$(xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\".*/\1/p")
    X11_WINDOW=
    for window in $windows; do
        if xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state'; then
            X11_WINDOW=$window
            break
        fi
    done
    X11_WINDOW=${X11_WINDOW:-$(head -n1 <<<"$windows")}
    [ -n "$X11_WINDOW" ]
}

# x11_managed NAME: true when a window of that name is there and its window
# manager manages it (WM_STATE), its id in X11_WINDOW: where the window
# manager gives no frame extents, nor a frame of its own.
x11_managed() {
    x11_named "$1" && xprop -id "$X11_WINDOW" WM_STATE 2>/dev/null | grep -q 'window state'
}

# x11_framed NAME: true when a window of that name is there (x11_named), and
# framed when a window manager runs.
x11_framed() {
    x11_named "$1" && { ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        xprop -id "$X11_WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
}

# x11_window_named NAME: waits (at most 10 s) for x11_framed; prints the id.
x11_window_named() {
    if ! wait_until 10 x11_framed "$1"; then
        echo "no window named $1 appeared" >&2
        return 1
    fi
    echo "$X11_WINDOW"
}

x11_stop() {
    stop_pids "${X11_PIDS[@]}"
    X11_PIDS=()
}

# x11_frame WINDOW: the window's ancestor just below the root: the window
# manager's frame, or the window itself when nothing reparented it.
x11_frame() {
    local window=$1 parent root
    root=$(xwininfo -root 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    for _ in $(seq 10); do
        parent=$(xwininfo -id "$window" -children 2>/dev/null |
            sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [ -z "$parent" ] || [ "$parent" = "$root" ] && break
        window=$parent
    done
    echo "$window"
}

# x11_geometry WINDOW: the outer geometry on screen as "LEFT TOP WIDTH
# HEIGHT": the visible frame, from the client and the _NET_FRAME_EXTENTS of
# the window manager where it publishes them, else the reparenting frame,
# border included. Fails, printing nothing, when the window cannot be read.
x11_geometry() {
    local window=$1 left=0 right=0 top=0 bottom=0 extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
    if [ -n "$extents" ]; then
        read -r left right top bottom <<<"$extents"
    else
        window=$(x11_frame "$1")
    fi
    local info x y w h border
    info=$(xwininfo -id "$window" 2>/dev/null) || return 1
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    border=$(sed -n 's/.*Border width: *//p' <<<"$info")
    echo "$((x - left - border)) $((y - top - border)) $((w + left + right + 2 * border))" \
        "$((h + top + bottom + 2 * border))"
}
