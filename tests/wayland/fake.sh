#!/usr/bin/env bash
# deskslim in a Wayland session, against a fake compositor that offers the
# wlr foreign-toplevel protocol, on Xvfb with no window manager: the
# compositor's word on the activated toplevel decides, and a compositor
# that is silent, speaks no Wayland or names thousands of toplevels, or a
# session without libwayland-client, leaves the X server's word alone,
# within the run's deadline. Also what the session's environment makes a
# Wayland session, where the topmost X window is never taken.
#   fake.sh DESKSLIM TESTWINDOW FAKECOMPOSITOR [TEST...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
DESKSLIM=$1
TESTWINDOW=$2
FAKECOMPOSITOR=$3
shift 3
ONLY=("$@")
. "$(dirname "$0")/../../scripts/x11.sh"
. "$(dirname "$0")/../lib.sh"

rect_of() { x11_geometry "$1"; }

# compositor MODE [APP_ID TITLE [active]]...: the fake compositor, named in
# WAYLAND_DISPLAY.
compositor() {
    local out
    out=$(mktemp)
    spawn X11_PIDS "$FAKECOMPOSITOR" wayland-fake "$@" >"$out" 2>/dev/null
    wait_until 10 grep -qx ready "$out" || { echo "    the fake compositor did not start"; return 1; }
    export WAYLAND_DISPLAY=wayland-fake
}

# The X window, focused: the X server names it, whoever the compositor names.
before_test() {
    x11_start 1280x800 || return 1
    x11_run "$TESTWINDOW" deskslim.t 400 300 100 100
    WIN=$(x11_window_named deskslim.t) || return 1
    xdotool windowfocus "$WIN"
    wait_until 5 prints "$((WIN))" xdotool getwindowfocus
}
after_test() {
    x11_stop
    unset WAYLAND_DISPLAY
}

kept() { # kept [ARGS...]: deskslim changes nothing
    local frame
    frame=$(rect_of "$WIN") || return 1
    run_deskslim "$@" && check frame "$frame" "$(rect_of "$WIN")"
}
narrowed() { run_deskslim && check width 70 "$(width_of "$WIN")"; }

test_another_toplevel_active_keeps_the_x_window() {
    compositor toplevels foot deskslim.w active testwindow deskslim.t || return 1
    kept && kept /RESTORE && run_told &&
        check_told 'target: none: the compositor names a Wayland window active ("foot", "deskslim.w"), which X11 cannot reach'
}

# The compositor names the X window by its WM_CLASS (either part) and title.
test_the_x_window_active_is_narrowed() {
    compositor toplevels foot deskslim.w testwindow deskslim.t active && narrowed
}

test_more_toplevels_than_kept_are_read_in_time() {
    compositor flood foot deskslim.w active testwindow deskslim.t && kept
}

# The X server's word alone, within the deadline, saying nothing.
test_silent_compositor_leaves_the_x_servers_word() {
    compositor silent && narrowed
}
test_compositor_speaking_no_wayland_leaves_the_x_servers_word() {
    compositor garbage && narrowed
}
test_without_libwayland_the_x_servers_word() {
    compositor toplevels foot deskslim.w active || return 1
    local rc=0
    told_without_library libwayland-client.so.0 || rc=$?
    [ "$rc" != 2 ] || return 0 # no mount namespace for it here
    [ "$rc" = 0 ] && check width 70 "$(width_of "$WIN")" &&
        check_told "target: window $WIN"
}

# With no X window focused or active, what makes a session a Wayland one,
# where the topmost X window is never taken, and what -v names as the way
# to the window in use; X11 keeps taking the topmost.
test_what_makes_a_wayland_session() {
    xdotool windowfocus "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')"
    local frame cases case session told
    frame=$(rect_of "$WIN") || return 1
    cases=("XDG_SESSION_TYPE=wayland|this compositor lets no program resize another's Wayland windows"
        "WAYLAND_DISPLAY=wayland-none XDG_CURRENT_DESKTOP=labwc:wlroots|labwc's own ResizeTo action"
        "WAYLAND_DISPLAY=wayland-none XDG_CURRENT_DESKTOP=Phosh:GNOME|Phosh lets no program")
    for case in "${cases[@]}"; do
        session=${case%%|*} told=${case#*|}
        # shellcheck disable=SC2086 # the session's variables, one word each
        env $session "$BASH" -c "$(declare -f run_told check check_told)
            DESKSLIM=$DESKSLIM && run_told && check_told 'target: none: no X window has the focus' \"\$1\"" \
            - "$told" || return 1
        check "frame in a session of $session" "$frame" "$(rect_of "$WIN")" || return 1
    done
    XDG_SESSION_TYPE=x11 run_deskslim && check "width on X11" 70 "$(width_of "$WIN")"
}

run_tests fake \
    test_another_toplevel_active_keeps_the_x_window \
    test_the_x_window_active_is_narrowed \
    test_more_toplevels_than_kept_are_read_in_time \
    test_silent_compositor_leaves_the_x_servers_word \
    test_compositor_speaking_no_wayland_leaves_the_x_servers_word \
    test_without_libwayland_the_x_servers_word \
    test_what_makes_a_wayland_session
finish
