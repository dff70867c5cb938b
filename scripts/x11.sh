# Shared by the scripts and tests that need a private X desktop: a virtual
# display on a free number, an optional window manager, and a clean-up that
# stops everything started here. Never touches the caller's own display.

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# xrandr (x11-xserver-utils) names the monitors of the tests with two.
X11_PACKAGES=(xvfb openbox x11-utils x11-xserver-utils x11-apps xdotool imagemagick dbus-daemon)

X11_PIDS=()

# x11_start [WIDTHxHEIGHT [XVFB_OPTION...]]: starts Xvfb on a display number
# the server picks itself (-displayfd), so that runs side by side never share
# one, and exports DISPLAY for it. -noreset keeps the server's state (its
# monitors) when its last client leaves.
x11_start() {
    local size=${1:-1024x768}
    shift $(($# > 0 ? 1 : 0))
    local numberFile
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" "$@" -nolisten tcp -noreset 3>"$numberFile" \
        >/dev/null 2>&1 &
    X11_PIDS+=($!)
    X11_SERVER_PID=$!
    local i number=
    for i in $(seq 200); do
        read -r number <"$numberFile" && break # a whole line: the server is ready
        kill -0 "$X11_SERVER_PID" 2>/dev/null || break
        sleep 0.02
    done
    rm -f "$numberFile"
    if [ -z "$number" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
}

# x11_run COMMAND...: starts a client in the background, stopped with the rest.
x11_run() {
    "$@" >/dev/null 2>&1 &
    X11_PIDS+=($!)
}

# x11_wait_mapped WINDOW: waits until the window is viewable.
x11_wait_mapped() {
    local i
    for i in $(seq 100); do
        xwininfo -id "$1" 2>/dev/null | grep 'IsViewable' >/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# x11_window_named NAME: waits until a window of that name is there, and
# framed when a window manager runs; prints its id.
x11_window_named() {
    local i window
    for i in $(seq 100); do
        window=$(xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\".*/\1/p" |
            head -n1)
        if [ -n "$window" ] && { ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
            grep 'window id' >/dev/null || xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
            grep '=' >/dev/null; }; then
            echo "$window"
            return 0
        fi
        sleep 0.05
    done
    echo "no window named $1 appeared" >&2
    return 1
}

x11_stop() {
    stop_pids "${X11_PIDS[@]}"
    X11_PIDS=()
}

# x11_geometry WINDOW: the outer geometry on screen, decoration included, as
# "LEFT TOP WIDTH HEIGHT".
x11_geometry() {
    local info extents left=0 right=0 top=0 bottom=0
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
    [ -n "$extents" ] && read -r left right top bottom <<<"$extents"
    local x y w h border
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    border=$(sed -n 's/.*Border width: *//p' <<<"$info")
    echo "$((x - left - border)) $((y - top - border)) $((w + left + right + 2 * border))" \
        "$((h + top + bottom + 2 * border))"
}
