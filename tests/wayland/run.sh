#!/usr/bin/env bash
# End-to-end tests of deskslim in Wayland sessions it reaches only through
# Xwayland: on a private headless compositor, one for each test, an X
# terminal (xterm) and a Wayland one (foot, or weston-terminal where foot
# finds no seat), deskslim run as the session's user with what a session
# gives its programs (DISPLAY, WAYLAND_DISPLAY, XDG_CURRENT_DESKTOP). With
# the Wayland window focused nothing changes and -v says why; with the
# xterm focused it is narrowed and widened, its corner and height kept.
# Judged with X's tools, the Wayland terminal's own focus reports, and
# where the compositor has them its toplevels (wlrctl) and screenshots
# (grim).
#   run.sh COMPOSITOR DESKSLIM [TEST...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
COMPOSITOR=$1
PROGRAM=$2
shift 2
ONLY=("$@")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/x11.sh"
. "$HERE/../../scripts/wayland.sh"
. "$HERE/../lib.sh"

# What each compositor allows a headless test: a keyboard (the virtual
# keyboard protocol, for the terminals' focus reports), its toplevels to
# wlrctl where it is installed (the foreign-toplevel protocol, version 3), the xterm focused (by
# mapping it last), a new width for an X window; what it draws around an
# X window without telling X (left right top bottom); and how far off a
# position it puts a window that is moved (Mir takes a position asked for as
# the inside's, 1 px in: wmctrl's too).
case $COMPOSITOR in
labwc) KEYBOARD=1 TOPLEVELS=1 FOCUS=1 RESIZE=1 DRAWN="1 1 27 1" OFF=0 ;;
phoc) KEYBOARD=1 TOPLEVELS=1 FOCUS=1 RESIZE=1 DRAWN="0 0 0 0" OFF=0 ;;
mir) KEYBOARD=1 TOPLEVELS= FOCUS=1 RESIZE=1 DRAWN="0 0 24 0" OFF=1 ;;
cage) KEYBOARD= TOPLEVELS= FOCUS=1 RESIZE= DRAWN="0 0 0 0" OFF=0 ;;
weston) KEYBOARD= TOPLEVELS= FOCUS= RESIZE= DRAWN="0 0 0 0" OFF=0 ;;
*) echo "unknown compositor $COMPOSITOR" >&2 && exit 2 ;;
esac
read -r DRAWN_LEFT DRAWN_RIGHT DRAWN_TOP DRAWN_BOTTOM <<<"$DRAWN"
OUTPUT=1280 # the output's width

# The xterm's visible frame: as X's tools give it (x11_geometry), with what
# the compositor draws around it.
rect_of() {
    local rect
    rect=$(x11_geometry "$1") || return 1
    read -r -a rect <<<"$rect"
    echo "$((rect[0] - DRAWN_LEFT)) $((rect[1] - DRAWN_TOP))" \
        "$((rect[2] + DRAWN_LEFT + DRAWN_RIGHT)) $((rect[3] + DRAWN_TOP + DRAWN_BOTTOM))"
}

# X's focus and active window, as xdotool and xprop read them.
x_focus() {
    echo "focus $(xdotool getwindowfocus 2>/dev/null || echo none)" \
        "active $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //')"
}

# xterm_window: an xterm, deskslim.x; its client window in XTERM.
xterm_window() {
    wl_spawn xterm -class deskslim.x -title deskslim.x -geometry 80x24
    wait_until 10 x11_managed deskslim.x || { echo "    no xterm appeared"; return 1; }
    XTERM=$X11_WINDOW
    wait_settled "$XTERM"
}

# wayland_window: the Wayland terminal, deskslim.w, running the focus probe
# (its reports in $WL_ROOT/run/focus).
wayland_window() {
    local probe=$WL_ROOT/run/focus
    if [ "$COMPOSITOR" = weston ]; then
        printf '#!/bin/sh\nexec %q %q\n' "$HERE/focusprobe" "$probe" >"$WL_ROOT/probe"
        chmod 0755 "$WL_ROOT/probe"
        wl_spawn weston-terminal --shell="$WL_ROOT/probe"
    else
        # shellcheck disable=SC2046 # one word, or none
        wl_spawn foot $(foot_any_size) --app-id=deskslim.w --title=deskslim.w \
            --window-size-pixels=700x500 "$HERE/focusprobe" "$probe"
    fi
    wait_until 10 test -s "$probe" || { echo "    the Wayland terminal did not start"; return 1; }
    [ -n "$KEYBOARD" ] || return 0
    # The seat's keyboard comes once the probe listens, so that the focus
    # it brings is reported: wtype's virtual keyboard, kept for ten minutes
    # before it types a key.
    wl_spawn wtype -s 600000 -k Shift_L
    wait_until 10 grep -qx in "$probe" || { echo "    the Wayland terminal got no focus"; return 1; }
}
wayland_focus() { cat "$WL_ROOT/run/focus" 2>/dev/null; }

# check_still_in_use: the Wayland terminal kept the focus, as its reports
# and, where it names it, the compositor say.
check_still_in_use() {
    [ -z "$KEYBOARD" ] || check "the Wayland terminal's focus" in "$(wayland_focus)" || return 1
    if [ -n "$TOPLEVELS" ] && command -v wlrctl >/dev/null; then
        wl_as_user wlrctl toplevel find app_id:deskslim.w state:active ||
            { echo "    the compositor names deskslim.w no longer active"; return 1; }
    fi
}

# The xterm gets the focus by being mapped after the Wayland terminal. Under
# load phoc and Mir now and then manage a new X window but leave the focus
# where it was, for good: then that xterm is closed and another started, a
# few times at most. (Unmapped and mapped again instead, the window is no
# longer one a user has: Mir then adds its decoration to the window's size
# at each change of it.)
xterm_in_use() {
    local tries=1
    wayland_window && xterm_window || return 1
    until wait_until 5 xterm_focused; do
        [ "$tries" -lt 3 ] || { echo "    the xterm got no focus: $(x_focus)"; return 1; }
        tries=$((tries + 1))
        xdotool windowkill "$XTERM" && wait_until 5 window_gone "$XTERM" && xterm_window || return 1
    done
    [ -z "$KEYBOARD" ] || wait_until 5 grep -qx out "$WL_ROOT/run/focus" ||
        { echo "    the Wayland terminal kept the focus"; return 1; }
}
window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }
xterm_focused() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((XTERM))" ] ||
        xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -q "# $XTERM\$"
}

# check_width WIDTH: the visible frame as wide as asked, within one of the
# xterm's character cells (6 px), which the compositor rounds to (labwc to
# the nearest, the others down).
check_width() {
    check_range "width" $(($1 - 5)) $(($1 + 5)) "$(width_of "$XTERM")"
}

# --- the Wayland window in use ---

# The X server names no focus, a window of the compositor's own, or the
# xterm that had it last (phoc): the xterm keeps its frame, the Wayland
# terminal its focus, and -v names a Wayland window as the reason.
test_wayland_window_in_use_is_left_alone() {
    local frame focus
    xterm_window && wayland_window || return 1
    frame=$(rect_of "$XTERM") && focus=$(x_focus) || return 1
    run_deskslim && run_deskslim /RESTORE || return 1
    wait_settled "$XTERM" && check "the xterm's frame" "$frame" "$(rect_of "$XTERM")" &&
        check "X's focus" "$focus" "$(x_focus)" && check_still_in_use || return 1
    run_told && check_told "target: none: " "Wayland window" && check_still_in_use
}

# --- the xterm in use ---

# Narrowed to 70 px, then 200, widened to the output (its whole frame
# within it), and toggled back; its height and lower-left corner kept.
test_xterm_in_use_is_narrowed_and_widened() {
    local corner height
    xterm_in_use || return 1
    corner=$(corner_of "$XTERM") && height=$(height_of "$XTERM") || return 1
    run_deskslim && wait_settled "$XTERM" && check_width 70 &&
        check "lower-left corner" "$corner" "$(corner_of "$XTERM")" &&
        check height "$height" "$(height_of "$XTERM")" || return 1
    run_deskslim /SIZE:200 && wait_settled "$XTERM" && check_width 200 || return 1
    run_deskslim /RESTORE && wait_settled "$XTERM" &&
        read_rect "$XTERM" && check_range "width" $((OUTPUT - 6)) "$OUTPUT" "${RECT[2]}" &&
        check_range "left edge" $((-OFF)) "$OUTPUT" "${RECT[0]}" &&
        check_range "right edge" 0 "$OUTPUT" "$((RECT[0] + RECT[2]))" &&
        check "bottom edge" "${corner#* }" "$((RECT[1] + RECT[3]))" || return 1
    run_deskslim /TOGGLE && wait_settled "$XTERM" && check_width 70 &&
        run_deskslim /TOGGLE && wait_settled "$XTERM" && check_width "$OUTPUT"
}

# --- labwc: its decoration, and its own route for Wayland windows ---

# pixel X Y: the colour on screen at that point, as grim takes it ("AAAAAA").
pixel() {
    wl_as_user grim -t ppm -g "$1,$2 1x1" - | convert ppm:- -format '%[hex:p{0,0}]' info:-
}

# labwc draws a border around an X window that X is not told of: after
# /RESTORE both its sides show on screen, in the same colour, unlike the
# xterm's inside.
test_restore_keeps_labwcs_border_on_screen() {
    xterm_in_use && run_deskslim /RESTORE && wait_settled "$XTERM" || return 1
    local x y w h left right inside
    read -r x y w h <<<"$(x11_geometry "$XTERM")"
    check_range "the border's left column" 0 $((OUTPUT - 1)) $((x - 1)) &&
        check_range "the border's right column" 0 $((OUTPUT - 1)) $((x + w)) || return 1
    left=$(pixel $((x - 1)) $((y + h / 2))) && right=$(pixel $((x + w)) $((y + h / 2))) &&
        inside=$(pixel $((x + 1)) $((y + h / 2))) || return 1
    check "the border's colour on the right" "$left" "$right" || return 1
    [ "$left" != "$inside" ] || { echo "    no border beside the xterm: $left"; return 1; }
}

# The width of the Wayland terminal's inside, on the screen's middle row:
# how many pixels show its background.
foot_width() {
    local background
    background=$(sed -n 's/^background=//p' "$WL_ROOT/home/.config/foot/foot.ini")
    wl_as_user grim -t ppm -g "0,400 $OUTPUT"x1 - | convert ppm:- -format %c histogram:info:- |
        awk -v colour="#${background^^}" 'toupper($0) ~ colour { sum += $1 } END { print sum + 0 }'
}

# press KEYS...: the keys pressed together, as wtype's virtual keyboard
# gives them: modifiers down, the key, modifiers up.
press() {
    local key=${*: -1} modifiers=("${@:1:$#-1}") args=() m
    for m in "${modifiers[@]}"; do args+=(-M "$m"); done
    args+=(-k "$key")
    for m in "${modifiers[@]}"; do args+=(-m "$m"); done
    wl_as_user wtype "${args[@]}"
}

# The recipe of docs/hotkeys.md, applied in the running session: Super+Ctrl+S
# narrows the Wayland terminal to 120 px, Super+Ctrl+R widens it to the
# output (its border inside) and back.
test_labwc_recipe_narrows_and_widens_a_wayland_window() {
    local commands
    commands=$(recipe labwc)
    [ -n "$commands" ] || { echo "    docs/hotkeys.md has no recipe labwc"; return 1; }
    wl_as_user LABWC_PID="$(wl_child_var LABWC_PID)" bash -e -c "$commands" ||
        { echo "    the labwc recipe failed"; return 1; }
    mkdir -p "$WL_ROOT/home/.config/foot"
    printf '[colors]\nbackground=123456\n' >"$WL_ROOT/home/.config/foot/foot.ini"
    chown -R "$SESSION_USER:$SESSION_GROUP" "$WL_ROOT/home/.config/foot"
    wayland_window || return 1
    check_soon "the terminal's width at first" 700 foot_width || return 1
    press logo ctrl s && check_soon "width after Super+Ctrl+S" 120 foot_width &&
        press logo ctrl r && check_soon "width after Super+Ctrl+R" $((OUTPUT - 2)) foot_width &&
        press logo ctrl r && check_soon "width after Super+Ctrl+R again" 120 foot_width
}

# cage shows every window full screen and refuses every other size: the
# focused xterm keeps it, deskslim ends as always and -v says so.
test_xterm_in_use_keeps_the_kiosks_size() {
    local frame
    xterm_in_use || return 1
    frame=$(rect_of "$XTERM") || return 1
    run_deskslim && wait_settled "$XTERM" && check frame "$frame" "$(rect_of "$XTERM")" &&
        run_told /SIZE:200 && check_told "target: window $XTERM" "frame: the desktop made it"
}

before_test() {
    wl_start "$COMPOSITOR" || return 1
    # deskslim as a hotkey of the session runs it.
    DESKSLIM=$WL_ROOT/deskslim
    {
        printf '#!/bin/sh\nexec'
        printf ' %q' "${WL_SESSION[@]}" WAYLAND_DISPLAY="$WL_DISPLAY" DISPLAY="$WL_X_DISPLAY" \
            ${WL_DESKTOP:+XDG_CURRENT_DESKTOP=$WL_DESKTOP} "$PROGRAM"
        printf ' "$@"\n'
    } >"$DESKSLIM"
    chmod 0755 "$DESKSLIM"
}
after_test() { wl_stop; }

tests=(test_wayland_window_in_use_is_left_alone)
[ -z "$FOCUS" ] || [ -z "$RESIZE" ] || tests+=(test_xterm_in_use_is_narrowed_and_widened)
[ -z "$FOCUS" ] || [ -n "$RESIZE" ] || tests+=(test_xterm_in_use_keeps_the_kiosks_size)
[ "$COMPOSITOR" != labwc ] ||
    tests+=(test_restore_keeps_labwcs_border_on_screen test_labwc_recipe_narrows_and_widens_a_wayland_window)
run_tests "$COMPOSITOR" "${tests[@]}"
finish
