#!/usr/bin/env bash
# deskslim on two RandR monitors side by side, L 1280x1024 at 0,0 and R
# 1920x1080 at 1280,0, on one 3200x1080 screen (and the other way round,
# 1920 and 1280): "/RESTORE" gives the width of the window's own monitor,
# the one that holds most of it, less the docks on it, and the window lies
# within it, moved off the monitor beside it or out from under a dock.
#   monitors.sh WM DESKSLIM TESTWINDOW
# WM: a name of scripts/wm.sh, none, or xinerama (no window manager, and
# Xinerama heads instead of RandR monitors).
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
WM=$1
LABEL=$1
DESKSLIM=$2
TESTWINDOW=$3
[ "$WM" = none ] && WM=
. "$(dirname "$0")/lib.sh"

# A window WIDTH wide at LEFT gets the EXPECTED width from /RESTORE, and
# keeps its bottom edge; its left edge is ENDS_LEFT (moved onto the part of
# its monitor the docks leave, where it would reach past either side).
restore_case() { # restore_case DESCRIPTION LEFT WIDTH EXPECTED ENDS_LEFT
    local w corner
    open_window "$3" 300 "$2" 200 || return 1
    w=$WIN
    corner=$(corner_of "$w") || return 1
    run_deskslim /RESTORE || return 1
    check "$1: width" "$4" "$(width_of "$w")" &&
        check "$1: lower-left corner" "$5 ${corner#* }" "$(corner_of "$w")"
}

test_restore_on_each_monitor() {
    restore_case "on L" 0 400 1280 0 && close_windows &&
        restore_case "on R" 1280 400 1920 1280 && close_windows &&
        restore_case "mostly on L" 1000 400 1280 0 && close_windows &&
        restore_case "mostly on R" 1100 400 1920 1280 || return 1
    # Equal parts: the monitor that holds the lower-left corner. Only the
    # bare window's frame is known to the pixel.
    [ -n "$WM" ] || { close_windows && restore_case "an equal part on each" 1180 200 1280 0; }
}

# A dock on each monitor's outer edge takes its width off that monitor
# alone, and a window partly under one comes out from under it. A dock on R's left edge, in the middle of the screen, reserves a
# strut from the screen's left edge to its own right edge, and one on L's
# right edge from the screen's right edge: each takes its width off its own
# monitor alone too. (openbox confines its windows to a work area of its
# own making there, so that case runs without it.)
test_restore_stops_at_the_docks_on_its_monitor() {
    open_window 40 1024 0 0 type=_NET_WM_WINDOW_TYPE_DOCK \
        strut-partial=40,0,0,0,0,1023,0,0,0,0,0,0 || return 1
    open_window 40 1080 3160 0 type=_NET_WM_WINDOW_TYPE_DOCK \
        strut-partial=0,40,0,0,0,0,0,1079,0,0,0,0 || return 1
    restore_case "on L beside its dock" 100 400 1240 40 && close_windows_but_docks &&
        restore_case "on L, partly under its dock" 5 400 1240 40 && close_windows_but_docks &&
        restore_case "on R beside its dock" 1500 400 1880 1280 || return 1
    [ -z "$WM" ] || return 0
    close_windows
    open_window 40 1080 1280 0 type=_NET_WM_WINDOW_TYPE_DOCK \
        strut-partial=1320,0,0,0,0,1079,0,0,0,0,0,0 || return 1
    open_window 30 1024 1250 0 type=_NET_WM_WINDOW_TYPE_DOCK \
        strut-partial=0,1950,0,0,0,0,0,1023,0,0,0,0 || return 1
    restore_case "on R beside a dock on its left edge" 1500 400 1880 1320 &&
        close_windows_but_docks &&
        restore_case "on L beside a dock on its right edge" 100 400 1250 0
}
close_windows_but_docks() {
    stop_some X11_PIDS "${WINDOW_PIDS[@]:2}"
    WINDOW_PIDS=("${WINDOW_PIDS[@]:0:2}")
}

# Narrowed on its monitor, a window comes back to that monitor's width,
# moved left onto the monitor rather than 20 px past its right edge.
test_narrow_then_restore() {
    local w corner
    open_window 400 300 1300 400 || return 1
    w=$WIN
    corner=$(corner_of "$w") || return 1
    run_deskslim || return 1
    check "narrowed width" 70 "$(width_of "$w")" &&
        check "lower-left corner" "$corner" "$(corner_of "$w")" &&
        run_deskslim /RESTORE && check "restored width" 1920 "$(width_of "$w")" &&
        check "lower-left corner" "1280 ${corner#* }" "$(corner_of "$w")"
}

# The other way round, L 1920 and R 1280 wide: a window mostly on R, a
# part of it on L, comes out on R alone; then the monitors are laid out as
# before.
test_restore_off_the_monitor_beside() {
    lay_out_monitors 1920x1080 1280x1080 || return 1
    restore_case "760 px at 1700" 1700 760 1280 1920 && close_windows &&
        restore_case "760 px at 1500, mostly on L" 1500 760 1920 0
    local result=$?
    lay_out_monitors 1280x1024 1920x1080 && return "$result"
}

# lay_out_monitors LxH LxH: the RandR monitors L and R side by side from the
# screen's left edge, at 96 dpi, in place of any before.
lay_out_monitors() {
    local left=$1 right=$2 width=${1%x*}
    xrandr --listmonitors | grep -q ' L ' && xrandr --delmonitor L >/dev/null
    xrandr --listmonitors | grep -q ' R ' && xrandr --delmonitor R >/dev/null
    xrandr --setmonitor L "${left%x*}/$((${left%x*} * 254 / 960))x${left#*x}/$((${left#*x} * 254 / 960))+0+0" \
        screen >/dev/null &&
        xrandr --setmonitor R "${right%x*}/$((${right%x*} * 254 / 960))x${right#*x}/$((${right#*x} * 254 / 960))+$width+0" \
            none >/dev/null
}

# Without RandR, the heads of Xinerama: Xvfb lays its two screens over each
# other at 0,0, 1280x1024 and 1920x1080. A window within both gets the first
# one's width; one past the first one's right edge gets the second's.
test_xinerama_heads() {
    restore_case "on both heads" 100 400 1280 0 && close_windows &&
        restore_case "on the second head only" 1300 400 1920 0
}

if [ "$WM" = xinerama ]; then
    WM=
    cases=(test_xinerama_heads)
    x11_start 1280x1024 -screen 1 1920x1080x24 +xinerama -extension RANDR || exit 1
else
    cases=(test_restore_on_each_monitor test_restore_stops_at_the_docks_on_its_monitor
        test_narrow_then_restore test_restore_off_the_monitor_beside)
    x11_start 3200x1080 || exit 1
    lay_out_monitors 1280x1024 1920x1080 || exit 1
    [ -z "$WM" ] || wm_start "$WM" || exit 1
fi
after_test() { close_windows; }
run_tests "$LABEL" "${cases[@]}"
finish
