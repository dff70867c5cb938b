#!/usr/bin/env bash
# End-to-end tests of deskslim on sway, headless with two outputs, judged
# from sway's own tree (swaymsg -t get_tree).
#   run.sh DESKSLIM [TEST...]
set -uo pipefail
DESKSLIM=$1
shift
ONLY=("$@")
here=$(dirname "$0")
. "$here/../../scripts/sway.sh"
. "$here/../lib.sh"
unset DISPLAY WAYLAND_DISPLAY I3SOCK
trap sway_stop EXIT

workspace() { swaymsg "workspace $1" >/dev/null; }

# open_window APP_ID [WIDTH HEIGHT X Y]: a window on the focused workspace;
# a floating one ("float..." ids) is given that outer rect.
open_window() {
    sway_open_window "$1" || return 1
    if [ $# -gt 1 ]; then
        swaymsg "[app_id=\"^$1\$\"] resize set $2 px $3 px, move absolute position $4 px $5 px" \
            >/dev/null
    fi
}

width_of() { sway_outer "$1" | cut -d' ' -f3; }
corner_of() { # left and bottom edges: the corner a floating window keeps
    local x y h
    read -r x y _ h < <(sway_outer "$1")
    echo "$x $((y + h))"
}

test_floating_window_on_each_output() {
    workspace 2
    open_window floatR 400 300 1500 200 || return 1
    local corner
    corner=$(corner_of floatR)
    check "outer rect before" "1500 200 400 300" "$(sway_outer floatR)" || return 1
    # sway keeps a floating window 75 px wide at least.
    run_deskslim && check "width" 75 "$(width_of floatR)" &&
        check "lower-left corner" "$corner" "$(corner_of floatR)" &&
        check "focused" floatR "$(sway_focused)" || return 1
    run_deskslim /SIZE:120 && check "width with /SIZE:120" 120 "$(width_of floatR)" || return 1
    run_deskslim /RESTORE && check "width of HEADLESS-2" 1920 "$(width_of floatR)" &&
        check "lower-left corner after /RESTORE" "$corner" "$(corner_of floatR)" || return 1
    workspace 1
    open_window floatL 300 200 100 500 || return 1
    run_deskslim /RESTORE && check "width of HEADLESS-1" 1280 "$(width_of floatL)" &&
        check "window on HEADLESS-2" "1500 200 1920 300" "$(sway_outer floatR)"
}

test_tiled_windows_share_the_width() {
    workspace 1
    open_window left || return 1
    open_window right || return 1
    # sway keeps a tiled container 100 px wide at least, its neighbours too.
    run_deskslim && check "width" 100 "$(width_of right)" &&
        check "neighbour" 1180 "$(width_of left)" && check "focused" right "$(sway_focused)" ||
        return 1
    run_deskslim /SIZE:300 && check "width with /SIZE:300" 300 "$(width_of right)" || return 1
    run_deskslim /RESTORE && check "width after /RESTORE" 1180 "$(width_of right)" &&
        check "neighbour after /RESTORE" 100 "$(width_of left)"
}

test_tiled_window_between_two_neighbours() {
    workspace 1
    open_window left || return 1
    open_window middle || return 1
    open_window right || return 1
    swaymsg focus left >/dev/null
    run_deskslim /RESTORE || return 1
    local a b c
    a=$(width_of left)
    b=$(width_of middle)
    c=$(width_of right)
    # Both neighbours give the width, down to 100 px each.
    check "widths together" 1280 "$((a + b + c))" && check "focused" middle "$(sway_focused)" &&
        { [ "$a" -ge 100 ] && [ "$c" -ge 100 ] && [ "$b" -ge 1078 ] ||
            check "widths after /RESTORE" "100 or so, 1078 or more, 100 or so" "$a, $b, $c"; }
}

test_fullscreen_window_leaves_fullscreen() {
    workspace 1
    open_window left || return 1
    open_window right || return 1
    swaymsg fullscreen enable >/dev/null
    run_deskslim /SIZE:300 && check "width" 300 "$(width_of right)" &&
        check "fullscreen" 0 "$(swaymsg -t get_tree |
            jq 'first(.. | objects | select(.app_id == "right")) | .fullscreen_mode')"
}

test_tiled_window_alone_keeps_its_width() {
    workspace 2
    open_window alone || return 1
    local before
    before=$(sway_outer alone)
    run_deskslim && check "rect" "$before" "$(sway_outer alone)"
}

tests=(
    test_floating_window_on_each_output
    test_tiled_windows_share_the_width
    test_tiled_window_between_two_neighbours
    test_fullscreen_window_leaves_fullscreen
    test_tiled_window_alone_keeps_its_width
)
for t in "${tests[@]}"; do
    selected "$t" || continue
    sway_start || exit 1
    run_test "$t" sway
    sway_stop
done
finish
