# Shared by the tests that need a private Wayland compositor with Xwayland:
# one of labwc, phoc, miral-shell, weston and cage, headless (wlroots'
# headless backend with the pixman renderer, Mir's virtual platform,
# weston's headless backend), run as an unprivileged user with a runtime
# folder of its own, as a session runs them. What a session gives its
# programs is left in WL_DISPLAY, WL_X_DISPLAY and WL_DESKTOP (the value of
# XDG_CURRENT_DESKTOP); wl_as_user runs a program in that session.
# Never touches the caller's own session.

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The compositors of each release that run headless, and what the tests use
# with them: foot (weston-terminal where there is no seat), an X terminal
# and X's tools, wayland-info to know a compositor answers, wtype for a
# keyboard, grim for screenshots, wlrctl for the toplevels (Debian 13).
WAYLAND_PACKAGES=(phoc weston foot xwayland xterm x11-utils x11-xserver-utils xdotool
    wayland-utils wtype dbus-daemon)
WAYLAND_DEBIAN13_PACKAGES=(labwc cage mir-demos mir-platform-graphics-virtual
    mir-platform-rendering-egl-generic mir-platform-input-evdev10 grim wlrctl imagemagick)

WL_PIDS=()

# wl_as_user COMMAND...: runs a program as the session's user, with the
# session's environment and what it gives its programs.
wl_as_user() {
    "${WL_SESSION[@]}" ${WL_DISPLAY:+WAYLAND_DISPLAY=$WL_DISPLAY} \
        ${WL_X_DISPLAY:+DISPLAY=$WL_X_DISPLAY} ${WL_DESKTOP:+XDG_CURRENT_DESKTOP=$WL_DESKTOP} "$@"
}

# wl_spawn COMMAND...: the same in the background, stopped with the rest.
wl_spawn() {
    spawn WL_PIDS "${WL_SESSION[@]}" ${WL_DISPLAY:+WAYLAND_DISPLAY=$WL_DISPLAY} \
        ${WL_X_DISPLAY:+DISPLAY=$WL_X_DISPLAY} ${WL_DESKTOP:+XDG_CURRENT_DESKTOP=$WL_DESKTOP} "$@" \
        >>"$WL_ROOT/clients.log" 2>&1
}

# wl_session: the user's session in WL_ROOT (user_session) and WL_SESSION,
# the command that runs a program there, with a session bus (a session has
# one; phoc 0.46 waits for ever on its own Xwayland to start one without it).
wl_session() {
    WL_ROOT=$(mktemp -d)
    user_session WL_SESSION "$WL_ROOT"
    WL_DISPLAY= WL_X_DISPLAY= WL_DESKTOP=
    wl_spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$WL_ROOT/run/bus"
    wait_until 5 test -S "$WL_ROOT/run/bus" || { echo "no session bus" >&2; return 1; }
    WL_SESSION+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$WL_ROOT/run/bus")
}

# The command a compositor starts, which writes the environment it got
# (WAYLAND_DISPLAY, DISPLAY) to a file in the runtime folder and waits:
# phoc and cage end with it.
WL_CHILD='env >"$0/child.new" && mv "$0/child.new" "$0/child.env" && exec sleep infinity'
wl_child_var() { sed -n "s/^$1=//p" "$WL_ROOT/run/child.env" 2>/dev/null; }
wl_child_ready() { [ -n "$(wl_child_var WAYLAND_DISPLAY)" ]; }

# wl_start NAME: starts the compositor and waits until it and its Xwayland
# answer; WL_COMPOSITOR_PID is the compositor. Outputs are 1280x800 but on
# cage (1280x720, the headless default).
wl_start() {
    WL_NAME=$1
    wl_session || return 1
    local log=$WL_ROOT/compositor.log
    case $1 in
    phoc)
        # Windows as Phosh keeps them when docked to a monitor: not all
        # maximized, as on a phone's screen (sm.puri.phoc auto-maximize).
        printf '[core]\nxwayland=true\n[output:HEADLESS-1]\nmode=1280x800\n' >"$WL_ROOT/phoc.ini"
        mkdir -p "$WL_ROOT/home/.config/glib-2.0/settings"
        printf '[sm/puri/phoc]\nauto-maximize=false\n' >"$WL_ROOT/home/.config/glib-2.0/settings/keyfile"
        chown -R "$SESSION_USER:$SESSION_GROUP" "$WL_ROOT/home/.config"
        wl_spawn "${WLR_HEADLESS[@]}" GSETTINGS_BACKEND=keyfile phoc -C "$WL_ROOT/phoc.ini" \
            -E "sh -c '$WL_CHILD' $WL_ROOT/run"
        WL_DESKTOP=Phosh:GNOME
        ;;
    cage)
        wl_spawn "${WLR_HEADLESS[@]}" cage -- sh -c "$WL_CHILD" "$WL_ROOT/run"
        ;;
    labwc)
        wl_spawn "${WLR_HEADLESS[@]}" labwc -s "sh -c '$WL_CHILD' $WL_ROOT/run"
        ;;
    weston)
        local backend=(--backend=headless --renderer=pixman)
        weston --help 2>&1 | grep -q -- --renderer || backend=(--backend=headless-backend.so --use-pixman)
        wl_spawn weston "${backend[@]}" --width=1280 --height=800 --socket=wayland-1 --xwayland \
            --idle-time=0 --log="$WL_ROOT/run/weston.log"
        log=$WL_ROOT/run/weston.log
        WL_DESKTOP=weston
        ;;
    mir)
        spawn WL_PIDS "${WL_SESSION[@]}" WAYLAND_DISPLAY=wayland-1 miral-shell \
            --platform-display-libs mir:virtual --virtual-output 1280x800 \
            --platform-rendering-libs mir:egl-generic --platform-input-lib mir:evdev-input \
            --console-provider none --enable-x11 1 --x11-displayfd 3 --add-wayland-extensions all \
            3>"$WL_ROOT/x11.display" >"$log" 2>&1
        ;;
    *) echo "unknown compositor $1" >&2 && return 1 ;;
    esac
    WL_COMPOSITOR_PID=$SPAWNED_PID
    case $1 in
    weston | mir) WL_DISPLAY=wayland-1 ;;
    *)
        wait_until 10 eval 'wl_child_ready || process_gone "$WL_COMPOSITOR_PID"'
        WL_DISPLAY=$(wl_child_var WAYLAND_DISPLAY)
        WL_X_DISPLAY=$(wl_child_var DISPLAY)
        [ "$1" != labwc ] || WL_DESKTOP=$(wl_child_var XDG_CURRENT_DESKTOP)
        ;;
    esac
    if [ -z "$WL_DISPLAY" ] || ! wait_until 20 wl_answers; then
        echo "$1 did not start; its log:" >&2
        tail -n 20 "$log" "$WL_ROOT/clients.log" 2>/dev/null >&2
        return 1
    fi
    # weston names its X display in its log, Mir on a descriptor, once
    # ready; wlroots starts Xwayland when the first X client connects.
    case $1 in
    weston) wait_until 10 eval 'WL_X_DISPLAY=$(sed -n "s/.*xserver listening on display \(:[0-9]*\).*/\1/p" "$log"); [ -n "$WL_X_DISPLAY" ]' ;;
    mir) wait_until 20 eval 'read -r WL_X_DISPLAY <"$WL_ROOT/x11.display" && [ -n "$WL_X_DISPLAY" ]' &&
        WL_X_DISPLAY=:${WL_X_DISPLAY#:} ;;
    esac
    if [ -z "$WL_X_DISPLAY" ] || ! wait_until 20 wl_as_user xdpyinfo >/dev/null 2>&1; then
        echo "$1's Xwayland did not start" >&2
        return 1
    fi
    # The test's own tools run as root: Xwayland lets in the session's user.
    wl_as_user xhost +si:localuser:root >/dev/null
    export DISPLAY=$WL_X_DISPLAY
}
wl_answers() { ! process_gone "$WL_COMPOSITOR_PID" && wl_as_user wayland-info >/dev/null 2>&1; }

wl_stop() {
    stop_pids "${WL_PIDS[@]}"
    WL_PIDS=()
    [ -z "${WL_ROOT:-}" ] || rm -rf "$WL_ROOT"
    WL_ROOT= WL_DISPLAY= WL_X_DISPLAY= WL_DESKTOP=
    unset DISPLAY
}
