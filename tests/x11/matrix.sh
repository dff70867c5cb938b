#!/usr/bin/env bash
# deskslim under one real window manager on a private Xvfb display, judged
# with xwininfo and xprop: narrow, /SIZE:n, /RESTORE, a maximized and a
# fullscreen window, two windows, the lower-left corner kept every time.
#   matrix.sh WM DESKSLIM TESTWINDOW
# WM is one of WM_NAMES (scripts/wm.sh). What the window manager itself does
# to a window (a state it keeps or lacks) is allowed as its limit
# below, and written in the README.
set -uo pipefail
WM=$1
DESKSLIM=$2
TESTWINDOW=$3
. "$(dirname "$0")/lib.sh"

# Each window manager's own limits, as words:
#   nostates        it knows no maximized or fullscreen state (no EWMH)
#   nomaximize      it has no maximized state (a tiling desktop)
#   keepsmaximized  a maximized window stays so whoever asks (wmctrl too)
#   abovetaskbar    a window's inside never goes below the work area
#                   (_NET_WORKAREA): a taller one is moved up
#   edgeinset=N     a window a few px wide, moved to the screen's left edge,
#                   is put N px in (deskslim's 10 px step leaving a state)
#   minwidth=N      a window is never narrower than N px (its floating
#                   windows' smallest size)
#   insideat=N      a position asked for is taken as the inside's, N px in
#                   from the frame: a window leaving fullscreen, which gets
#                   its border back, ends N px up and left (wmctrl's too)
limits_of() {
    case $1 in
    twm) echo nostates ;;
    i3) echo nomaximize minwidth=79 ;;
    cwm) echo insideat=1 ;;
    awesome) echo keepsmaximized ;;
    icewm) echo abovetaskbar ;;
    xfwm4) echo edgeinset=18 ;;
    *) echo ;;
    esac
}
LIMITS=" $(limits_of "$WM") "
has_limit() { [[ $LIMITS == *" $1 "* ]]; }
limit_value() { sed -n "s/.* $1=\([0-9]*\) .*/\1/p" <<<"$LIMITS"; }
# The width of a strip narrowed to 70 px, or to the window manager's least.
STRIP_WIDTH=$(limit_value minwidth)
[ "${STRIP_WIDTH:-0}" -gt 70 ] || STRIP_WIDTH=70
SCREEN_WIDTH=1024

test_narrow() { narrows_keeping_corner "$STRIP_WIDTH"; }

test_size() {
    local w corner
    open_window 400 300 120 150 || return 1
    w=$WIN
    corner=$(corner_of "$w") || return 1
    run_deskslim /SIZE:200 || return 1
    check "width after /SIZE:200" 200 "$(width_of "$w")" &&
        check "lower-left corner" "$corner" "$(corner_of "$w")" &&
        run_deskslim -s:130 &&
        check "width after -s:130" 130 "$(width_of "$w")" &&
        check "lower-left corner" "$corner" "$(corner_of "$w")"
}

test_restore() {
    local w corner height
    open_window 300 300 0 100 || return 1
    w=$WIN
    run_deskslim || return 1
    corner=$(corner_of "$w") && height=$(height_of "$w") || return 1
    run_deskslim /RESTORE || return 1
    check "width after /RESTORE" "$SCREEN_WIDTH" "$(width_of "$w")" &&
        check "lower-left corner" "$corner" "$(corner_of "$w")" &&
        check height "$height" "$(height_of "$w")"
}

# A window the window manager maximized, or made fullscreen, at the user's
# word (wmctrl): deskslim takes it out of that state and sizes it, keeping
# the corner it had in it.
sized_out_of_state() { # sized_out_of_state STATES WIDTH
    local w corner
    open_window 400 300 100 100 || return 1
    w=$WIN
    local extents # the decoration out of the state
    extents=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    wmctrl -i -r "$w" -b "add,$1" || return 1
    wait_state "$w" "$1" || return 1
    corner=$(corner_of "$w") || return 1
    has_limit abovetaskbar && corner=$(above_taskbar "$corner" "${extents##*, }")
    local inset offset
    inset=$(limit_value edgeinset)
    [ -n "$inset" ] && [ "${corner% *}" = 0 ] && corner="$inset ${corner#* }"
    offset=$(limit_value insideat)
    [ -n "$offset" ] && [ "$1" = fullscreen ] && corner="$((${corner% *} - offset)) $((${corner#* } - offset))"
    run_deskslim "/SIZE:$2" || return 1
    check width "$2" "$(width_of "$w")" &&
        check "lower-left corner" "$corner" "$(corner_of "$w")" &&
        check "state" "" "$(states_of "$w" | grep -oE 'MAXIMIZED_HORZ|FULLSCREEN')"
}

# The corner LEFT BOTTOM of a window whose bottom decoration is BOTTOM px,
# moved up as far as the window manager moves it to keep the window's inside
# above the work area's bottom edge.
above_taskbar() { # above_taskbar "LEFT BOTTOM" BOTTOM
    local left bottom top height
    read -r left bottom <<<"$1"
    read -r top height < <(xprop -root _NET_WORKAREA |
        sed -n 's/.*= [0-9]*, \([0-9]*\), [0-9]*, \([0-9]*\).*/\1 \2/p')
    local lowest=$((top + height + $2))
    [ "$bottom" -gt "$lowest" ] && bottom=$lowest
    echo "$left $bottom"
}

test_maximized() {
    has_limit nostates || has_limit nomaximize && return 0
    if has_limit keepsmaximized; then
        kept_in_state maximized_vert,maximized_horz
        return
    fi
    sized_out_of_state maximized_vert,maximized_horz 200
}

# Where the window manager keeps a window in its state, deskslim ends
# cleanly and the window stays as it was.
kept_in_state() { # kept_in_state STATES
    local w before
    open_window 400 300 100 100 || return 1
    w=$WIN
    wmctrl -i -r "$w" -b "add,$1" || return 1
    wait_state "$w" "$1" || return 1
    before=$(rect_of "$w") || return 1
    run_deskslim /SIZE:200 || return 1
    check geometry "$before" "$(rect_of "$w")"
}

test_fullscreen() {
    has_limit nostates && return 0
    sized_out_of_state fullscreen 300
}

# The user works in the older of two windows: that one is narrowed.
test_two_windows() {
    local first second secondWidth
    open_window 300 200 50 50 || return 1
    first=$WIN
    open_window 300 200 500 300 || return 1
    second=$WIN
    secondWidth=$(width_of "$second") || return 1
    make_active "$first" || return 1
    run_deskslim || return 1
    check "width of the active window" "$STRIP_WIDTH" "$(width_of "$first")" &&
        check "width of the other window" "$secondWidth" "$(width_of "$second")" &&
        check "active window" "$first" "$(active_window)"
}

# A terminal sizes itself in character cells (WM_NORMAL_HINTS increments),
# and the window manager rounds a new width to them: the width comes within
# one cell of the one asked for, the corner stays.
test_size_increments() {
    local w corner cell
    open_program matrix-xterm xterm -T matrix-xterm -fn fixed -geometry 40x10+100+100 || return 1
    w=$WIN
    corner=$(corner_of "$w") || return 1
    cell=$(xprop -id "$w" WM_NORMAL_HINTS | sed -n 's/.*resize increment: \([0-9]*\) by.*/\1/p')
    check "terminal's cell width" 6 "$cell" || return 1
    run_deskslim /SIZE:200 || return 1
    check_range "width within a cell of 200" $((200 - cell + 1)) $((200 + cell - 1)) "$(width_of "$w")" &&
        check "lower-left corner" "$corner" "$(corner_of "$w")"
}

cases=(test_narrow test_size test_restore test_maximized test_fullscreen test_two_windows
    test_size_increments)

on_exit stop_display
x11_start "${SCREEN_WIDTH}x768" && wm_start "$WM" || exit 1
after_test() { close_windows; }
run_tests "$WM" "${cases[@]}"
finish
