#!/usr/bin/env bash
# End-to-end tests of deskslim on i3, on a private Xvfb display with two
# monitors, judged from i3's own tree (i3-msg).
#   run.sh DESKSLIM TESTWINDOW [TEST...]
set -uo pipefail
DESKSLIM=$1
TESTWINDOW=$2
shift 2
ONLY=("$@")
here=$(dirname "$0")
. "$here/../../scripts/x11.sh"
. "$here/../../scripts/i3.sh"
. "$here/../lib.sh"

WORK=$(mktemp -d)
trap 'x11_stop; rm -rf "$WORK"' EXIT

# open_window NAME [WIDTH HEIGHT X Y]: a test window on the focused
# workspace; a floating one ("float..." titles) is given that outer rect.
open_window() {
    "$TESTWINDOW" "$1" 400 300 0 0 >/dev/null 2>&1 &
    X11_PIDS+=($!)
    i3_wait_window "$1" || return 1
    if [ $# -gt 1 ]; then
        i3-msg "[title=\"^$1\$\"] resize set $2 px $3 px, move absolute position $4 px $5 px" \
            >/dev/null
    fi
}

workspace() { i3-msg "workspace $1" >/dev/null; }

rect_of() { i3_rect "$1"; }
width_of() { i3_rect "$1" | cut -d' ' -f3; }
corner_of() { # left and bottom edges: the corner a floating window keeps
    local x y h
    read -r x y _ h < <(i3_rect "$1")
    echo "$x $((y + h))"
}

test_floating_window_on_each_output() {
    workspace 2
    open_window floatR 400 300 1500 200 || return 1
    local corner
    corner=$(corner_of floatR)
    run_deskslim || return 1
    check "width" 70 "$(width_of floatR)" && check "lower-left corner" "$corner" \
        "$(corner_of floatR)" && check "focused" floatR "$(i3_focused)" || return 1
    run_deskslim /SIZE:120 && check "width with /SIZE:120" 120 "$(width_of floatR)" || return 1
    run_deskslim /RESTORE && check "width of R" 1920 "$(width_of floatR)" &&
        check "lower-left corner after /RESTORE" "$corner" "$(corner_of floatR)" || return 1
    workspace 1
    open_window floatL 300 200 100 500 || return 1
    run_deskslim /RESTORE && check "width of L" 1280 "$(width_of floatL)" &&
        check "window on R" "1500 200 1920 300" "$(rect_of floatR)"
}

test_tiled_windows_share_the_width() {
    workspace 1
    open_window left || return 1
    open_window right || return 1
    run_deskslim || return 1
    check "width" 70 "$(width_of right)" && check "neighbour" 1210 "$(width_of left)" &&
        check "focused" right "$(i3_focused)" || return 1
    run_deskslim /SIZE:300 && check "width with /SIZE:300" 300 "$(width_of right)" || return 1
    run_deskslim /RESTORE || return 1
    local width neighbour
    width=$(width_of right)
    neighbour=$(width_of left)
    # As wide as L lets it be, beside a neighbour i3 keeps a few pixels wide.
    check "widths together" 1280 "$((width + neighbour))" &&
        { [ "$width" -ge 1270 ] || check "width after /RESTORE" "1270 or more" "$width"; }
}

test_tiled_window_between_two_neighbours() {
    workspace 1
    open_window left || return 1
    open_window middle || return 1
    open_window right || return 1
    i3-msg focus left >/dev/null
    run_deskslim /RESTORE || return 1
    local a b c
    a=$(width_of left)
    b=$(width_of middle)
    c=$(width_of right)
    # All neighbours of the split give the width alike, down to a pixel or so.
    check "widths together" 1280 "$((a + b + c))" && check "focused" middle "$(i3_focused)" &&
        { [ "$a" -ge 1 ] && [ "$c" -ge 1 ] && [ "$b" -ge 1270 ] ||
            check "widths after /RESTORE" "1 or more, 1270 or more, 1 or more" "$a, $b, $c"; }
}

test_tiled_window_alone_keeps_its_width() {
    workspace 2
    open_window alone || return 1
    local before
    before=$(rect_of alone)
    run_deskslim && check "rect" "$before" "$(rect_of alone)" && check "focused" alone \
        "$(i3_focused)"
}

test_socket_named_by_i3sock() {
    workspace 2
    open_window floatE 400 300 1500 200 || return 1
    local socket
    socket=$(xprop -root I3_SOCKET_PATH | sed -n 's/.*= "\(.*\)"$/\1/p')
    (unset DISPLAY; I3SOCK=$socket run_deskslim /SIZE:150) &&
        check "width" 150 "$(width_of floatE)"
}

tests=(
    test_floating_window_on_each_output
    test_tiled_windows_share_the_width
    test_tiled_window_between_two_neighbours
    test_tiled_window_alone_keeps_its_width
    test_socket_named_by_i3sock
)
for t in "${tests[@]}"; do
    selected "$t" || continue
    i3_start "$WORK" || exit 1
    run_test "$t" i3
    x11_stop
done
finish
