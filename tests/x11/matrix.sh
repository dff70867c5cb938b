#!/usr/bin/env bash
# deskslim under one real window manager on a private Xvfb display, judged
# with xwininfo, xprop and xdotool: narrow, /SIZE:n, /RESTORE, a maximized
# and a fullscreen window, two windows (the active one, and the one given
# the focus alone), a window with static gravity, a terminal, the lower-left
# corner kept every time; and with no window open, none of the window
# manager's own taken for one.
#   matrix.sh WM DESKSLIM TESTWINDOW
# WM is one of WM_NAMES (scripts/wm.sh). What the window manager itself does
# to a window (a state it keeps or lacks) is allowed as its limit
# below, and written in the README.
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
WM=$1
DESKSLIM=$2
TESTWINDOW=$3
. "$(dirname "$0")/lib.sh"

# Each window manager's own limits, as words:
#   nostates        it knows no maximized or fullscreen state (no EWMH)
#   nomaximize      it has no maximized state (a tiling desktop)
#   nominimize      a tool cannot minimize a window (xdotool windowminimize)
#   keepsmaximized  a maximized window stays so whoever asks (wmctrl too)
#   abovetaskbar    a window's inside never goes below the work area
#                   (_NET_WORKAREA): a taller one is moved up
#   edgeinset=N     a window a few px wide, moved to the screen's left edge,
#                   is put N px in (deskslim's 10 px step leaving a state)
#   minwidth=N      a window is never narrower than N px (its floating
#                   windows' smallest size)
#   insideat=N      a position asked for is taken as the inside's, up to N px
#                   in from the frame: a window that deskslim moves (leaving
#                   a state, or widened past the screen's edge) ends up to N
#                   px up and left of where asked (wmctrl's and xdotool's
#                   too), and so, each time it is placed, does one of static
#                   gravity, whose every request names its position
#   focusrefused    a window given the focus by another program (xdotool)
#                   does not keep it
#   pointerfocus    the focus follows the pointer, and a tool's request to
#                   activate a window (wmctrl) is ignored: a window is made
#                   active by moving the pointer over it
#   activaterefused a tool's request to activate a window (wmctrl) is
#                   answered with a notification that the window is ready:
#                   a window is made active by giving it the focus (xdotool)
limits_of() {
    case $1 in
    twm) echo nostates insideat=4 ;;
    i3) echo nomaximize minwidth=79 nominimize ;;
    cwm) echo insideat=1 ;;
    evilwm) echo insideat=1 pointerfocus nominimize ;;
    kwin) echo focusrefused ;;
    awesome) echo keepsmaximized ;;
    icewm) echo abovetaskbar ;;
    xfwm4) echo edgeinset=18 ;;
    gnome-shell) echo activaterefused ;;
    *) echo ;;
    esac
}
LIMITS=" $(limits_of "$WM") "
has_limit() { [[ $LIMITS == *" $1 "* ]]; }
! has_limit pointerfocus || POINTER_FOCUS=1
! has_limit activaterefused || ACTIVATE_REFUSED=1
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

# Widened to the screen's width, a window 100 px in is moved to its left
# edge; its bottom edge stays.
test_restore() {
    local w corner height
    open_window 300 300 100 100 || return 1
    w=$WIN
    run_deskslim || return 1
    corner=$(corner_of "$w") && height=$(height_of "$w") || return 1
    run_deskslim /RESTORE || return 1
    check "width after /RESTORE" "$SCREEN_WIDTH" "$(width_of "$w")" &&
        check_moved "0 ${corner#* }" "$(corner_of "$w")" &&
        check height "$height" "$(height_of "$w")"
}

# check_moved "LEFT BOTTOM" ACTUAL [PLACINGS]: the lower-left corner of a
# window deskslim moved there, in PLACINGS requests (1), as the window
# manager puts it (insideat).
check_moved() {
    local offset left bottom actualLeft actualBottom
    offset=$(limit_value insideat)
    [ -n "$offset" ] || { check "lower-left corner" "$1" "$2"; return; }
    offset=$((offset * ${3:-1}))
    read -r left bottom <<<"$1"
    read -r actualLeft actualBottom <<<"$2"
    check_range "left edge" $((left - offset)) "$left" "$actualLeft" &&
        check_range "bottom edge" $((bottom - offset)) "$bottom" "$actualBottom"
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
    local inset
    inset=$(limit_value edgeinset)
    [ -n "$inset" ] && [ "${corner% *}" = 0 ] && corner="$inset ${corner#* }"
    run_deskslim "/SIZE:$2" || return 1
    check width "$2" "$(width_of "$w")" &&
        check_moved "$corner" "$(corner_of "$w")" &&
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
test_two_windows() { narrows_the_older_of_two "$STRIP_WIDTH" make_active; }

# The user gave one of two terminals the focus (xdotool), and the other
# stays on top: the one with the focus is narrowed. Where the window manager
# takes such a focus back, in its own time, there is nothing to judge: the
# focus may move before deskslim reads it or after.
test_focus_only() {
    has_limit focusrefused && return 0
    local a b bWidth
    open_program matrix-focus-a xterm -T matrix-focus-a -fn fixed -geometry 40x10+50+50 || return 1
    a=$WIN
    open_program matrix-focus-b xterm -T matrix-focus-b -fn fixed -geometry 40x10+400+300 || return 1
    b=$WIN
    bWidth=$(width_of "$b") || return 1
    xdotool windowfocus "$a" 2>/dev/null
    if ! wait_until 2 has_focus "$a"; then
        check "focus" "$a" "$(printf '0x%x' "$(xdotool getwindowfocus 2>/dev/null)")"
        return 1
    fi
    run_deskslim || return 1
    check_range "width of the focused terminal" $((STRIP_WIDTH - 5)) $((STRIP_WIDTH + 5)) "$(width_of "$a")" &&
        check "width of the other terminal" "$bWidth" "$(width_of "$b")"
}

# Qt sets static gravity (win_gravity in its size hints): the corner stays.
test_static_gravity() {
    local w corner
    open_window 400 300 120 150 gravity=10 || return 1
    w=$WIN
    corner=$(corner_of "$w") || return 1
    run_deskslim /SIZE:200 || return 1
    check "width after /SIZE:200" 200 "$(width_of "$w")" &&
        check_moved "$corner" "$(corner_of "$w")" 2 &&
        run_deskslim && check "width after narrowing" "$STRIP_WIDTH" "$(width_of "$w")" &&
        check_moved "$corner" "$(corner_of "$w")" 4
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

# With no window open, and with the only one minimized, there is no target:
# a window of the window manager's own is none, though it may carry
# WM_STATE and hold the focus (Enlightenment's canvas does).
test_no_window() {
    run_told && check_told "target: none" || return 1
    has_limit nostates || has_limit nominimize && return 0
    open_window 400 300 100 100 || return 1
    local w=$WIN
    xdotool windowminimize "$w" && wait_until 5 minimized "$w" ||
        { echo "    the window was not minimized"; return 1; }
    run_told && check_told "target: none"
}
minimized() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q Iconic; }

cases=(test_narrow test_size test_restore test_maximized test_fullscreen test_two_windows
    test_focus_only test_static_gravity test_size_increments test_no_window)

x11_start "${SCREEN_WIDTH}x768" && wm_start "$WM" || exit 1
# The pointer starts in the middle of the screen, where a window that opens
# under it gets the focus from a window manager whose focus follows it
# (awesome's, evilwm's): it waits in a corner no test window covers.
xdotool mousemove $((SCREEN_WIDTH - 1)) 767
after_test() { close_windows; }
run_tests "$WM" "${cases[@]}"
finish
