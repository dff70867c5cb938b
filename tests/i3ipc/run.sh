#!/usr/bin/env bash
# End-to-end tests of deskslim on i3 (on a private Xvfb display) and on sway
# (headless), each with two outputs side by side, 1280x1024 at 0,0 and
# 1920x1080 at 1280,0, workspace 1 on the first and 2 on the second; judged
# from the compositor's own tree (i3-msg, swaymsg). One compositor for each
# test. The clients are the test window on i3 and foot on sway, and each
# case runs its steps several times in a row: sway gives a floating window
# the size its client commits, when the client commits it.
#   run.sh i3|sway DESKSLIM TESTWINDOW [TEST...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
COMPOSITOR=$1
DESKSLIM=$2
TESTWINDOW=$3
shift 3
ONLY=("$@")
here=$(dirname "$0")
. "$here/../../scripts/i3.sh"
. "$here/../../scripts/sway.sh"
. "$here/../lib.sh"
unset DISPLAY WAYLAND_DISPLAY I3SOCK SWAYSOCK

# What each compositor does of its own accord (the README says more):
#   floating_strip  the width of a floating window narrowed to 70 px: sway
#                   keeps the whole window 75 px wide at least; i3 counts its
#                   minimum on the inside, which these tests set to 10 px
#   tiled_least     the least width it keeps a tiled container, neighbours too
#   restored_least  the least width of a tiled window restored beside one
#                   neighbour: i3 gives all but a pixel or so, sway all but
#                   the neighbour's 100 px
#   middle_least    the same between two neighbours
declare -A I3=([floating_strip]=70 [tiled_least]=1 [restored_least]=1270 [middle_least]=1270)
declare -A SWAY=([floating_strip]=75 [tiled_least]=100 [restored_least]=1180 [middle_least]=1078)
WORK=$(mktemp -d)
ROUNDS=3
BUSY_PIDS=()
case $COMPOSITOR in
i3)
    declare -n TABLE=I3
    msg() { i3-msg "$@"; }
    rect_of() { i3_rect "$1"; }
    focused() { i3_focused; }
    criteria() { echo "[title=\"^$1\$\"]"; }
    field_of() { # field_of NAME FIELD: a field of the window's node in the tree
        i3-msg -t get_tree | jq -r --arg n "$1" "first(.. | objects |
            select(.type == \"con\" and .name == \$n)) | .$2"
    }
    before_test() { i3_start "$WORK"; }
    after_test() { x11_stop; }
    # open NAME: a window of the test client with that title.
    open() { x11_run "$TESTWINDOW" "$1" 400 300 0 0 && i3_wait_window "$1"; }
    # The socket as a client without the compositor's variable finds it.
    socket() { xprop -root I3_SOCKET_PATH | sed -n 's/.*= "\(.*\)"$/\1/p'; }
    ;;
sway)
    declare -n TABLE=SWAY
    msg() { swaymsg "$@"; }
    rect_of() { sway_outer "$1"; }
    focused() { sway_focused; }
    criteria() { echo "[app_id=\"^$1\$\"]"; }
    field_of() {
        swaymsg -t get_tree | jq -r --arg n "$1" "first(.. | objects | select(.app_id == \$n)) | .$2"
    }
    before_test() { sway_start; }
    after_test() {
        sway_stop
        stop_pids "${BUSY_PIDS[@]}"
        BUSY_PIDS=()
        SWAY_CLIENT_PREFIX=()
    }
    open() { sway_open_window "$1"; }
    socket() { echo "$SWAYSOCK"; }
    ;;
*)
    echo "no such compositor: $COMPOSITOR" >&2
    exit 2
    ;;
esac
TILED_STRIP=${TABLE[tiled_least]}
[ "$TILED_STRIP" -gt 70 ] || TILED_STRIP=70 # a tiled window narrowed to 70 px

workspace() { msg "workspace $1" >/dev/null; }

# Waits until the compositor has settled every window: sway shows a new size
# only once the client has drawn at it, or after its 200 ms time-out.
AFTER_RUN=settle
settle() { wait_steady 0.25 all_rects; }
all_rects() {
    msg -t get_tree | jq -c '[.. | objects | select(.type == "con" or .type == "floating_con") | .rect]'
}

# open_window NAME [WIDTH HEIGHT X Y]: a window on the focused workspace; a
# floating one ("float..." names) is given that outer rect.
open_window() {
    open "$1" || return 1
    [ $# -gt 1 ] || return 0
    msg "$(criteria "$1") resize set $2 px $3 px, move absolute position $4 px $5 px" >/dev/null
    wait_settled "$1"
}

# A floating window narrowed to a size past the compositor's smallest (the
# 10 px step is kept wider, and the client answers that first), to the
# default strip, and widened back.
test_floating_window_on_each_output() {
    workspace 2
    open_window floatR 400 300 1500 200 || return 1
    local corner round
    corner=$(corner_of floatR) || return 1
    check "outer rect before" "1500 200 400 300" "$(rect_of floatR)" || return 1
    # Widened to the output's width, it moves left onto the output, its
    # bottom edge kept; from then on each round keeps that corner.
    local widened="1280 ${corner#* }"
    for ((round = 1; round <= ROUNDS; round++)); do
        run_deskslim /SIZE:120 && check "round $round: width with /SIZE:120" 120 "$(width_of floatR)" &&
            check "round $round: lower-left corner" "$corner" "$(corner_of floatR)" &&
            check "round $round: focused" floatR "$(focused)" || return 1
        run_deskslim && check "round $round: width" "${TABLE[floating_strip]}" "$(width_of floatR)" &&
            check "round $round: lower-left corner after narrowing" "$corner" "$(corner_of floatR)" ||
            return 1
        run_deskslim /RESTORE &&
            check "round $round: width of the second output" 1920 "$(width_of floatR)" &&
            check "round $round: lower-left corner after /RESTORE" "$widened" "$(corner_of floatR)" ||
            return 1
        corner=$widened
    done
    workspace 1
    open_window floatL 300 200 100 500 || return 1
    run_deskslim /RESTORE && check "width of the first output" 1280 "$(width_of floatL)" &&
        check "window on the second output" "1280 200 1920 300" "$(rect_of floatR)"
}

test_tiled_windows_share_the_width() {
    workspace 1
    open_window left || return 1
    open_window right || return 1
    local round width neighbour
    for ((round = 1; round <= ROUNDS; round++)); do
        run_deskslim && check "round $round: width" "$TILED_STRIP" "$(width_of right)" &&
            check "round $round: neighbour" $((1280 - TILED_STRIP)) "$(width_of left)" &&
            check "round $round: focused" right "$(focused)" || return 1
        run_deskslim /SIZE:300 && check "round $round: width with /SIZE:300" 300 "$(width_of right)" ||
            return 1
        run_deskslim /RESTORE || return 1
        width=$(width_of right) && neighbour=$(width_of left) || return 1
        # As wide as the output lets it be, beside a neighbour kept at its least.
        check "round $round: widths together" 1280 "$((width + neighbour))" &&
            check_range "round $round: width after /RESTORE" "${TABLE[restored_least]}" 1280 "$width" &&
            check_range "round $round: neighbour after /RESTORE" "${TABLE[tiled_least]}" 1280 \
                "$neighbour" || return 1
    done
}

test_tiled_window_between_two_neighbours() {
    workspace 1
    open_window left || return 1
    open_window middle || return 1
    open_window right || return 1
    msg focus left >/dev/null
    run_deskslim /RESTORE || return 1
    local a b c
    a=$(width_of left) && b=$(width_of middle) && c=$(width_of right) || return 1
    check "widths together" 1280 "$((a + b + c))" && check "focused" middle "$(focused)" &&
        check_range "left neighbour" "${TABLE[tiled_least]}" 1280 "$a" &&
        check_range "middle window" "${TABLE[middle_least]}" 1280 "$b" &&
        check_range "right neighbour" "${TABLE[tiled_least]}" 1280 "$c"
}

test_fullscreen_window_leaves_fullscreen() {
    workspace 1
    open_window left || return 1
    open_window right || return 1
    msg fullscreen enable >/dev/null
    wait_until 2 eval '[ "$(field_of right fullscreen_mode)" = 1 ]' ||
        check "fullscreen before" 1 "$(field_of right fullscreen_mode)" || return 1
    run_deskslim /SIZE:300 && check "width" 300 "$(width_of right)" &&
        check "fullscreen" 0 "$(field_of right fullscreen_mode)"
}

test_tiled_window_alone_keeps_its_width() {
    workspace 2
    open_window alone || return 1
    local before
    before=$(rect_of alone) || return 1
    run_deskslim && check "rect" "$before" "$(rect_of alone)" && check "focused" alone "$(focused)"
}

# A client that has no display and no compositor's variable of its own
# finds the socket through I3SOCK.
test_socket_named_by_i3sock() {
    workspace 2
    open_window floatE 400 300 1500 200 || return 1
    local socket round
    socket=$(socket)
    [ -n "$socket" ] || { echo "    no socket to name"; return 1; }
    for ((round = 1; round <= ROUNDS; round++)); do
        (unset DISPLAY SWAYSOCK && I3SOCK=$socket run_deskslim /SIZE:150) &&
            check "round $round: width" 150 "$(width_of floatE)" &&
            (unset DISPLAY SWAYSOCK && I3SOCK=$socket run_deskslim /RESTORE) &&
            check "round $round: width after /RESTORE" 1920 "$(width_of floatE)" || return 1
    done
}

# sway: foot slow to answer, as on a loaded machine. It shares a processor
# with a busy loop at a far higher priority (nice -10 and 5), and so commits
# each new size late: without deskslim's check before it ends, its answer to
# the 10 px step undoes the step after it in most rounds. The loop's
# priority is above that of whatever else the machine runs, so that such
# load takes little more from foot than the loop does, rather than slowing
# it past any wait (it runs alone all the same).
test_floating_window_with_a_slow_client() {
    local cpu corner round
    cpu=$(taskset -pc $$ | sed 's/.*: //; s/.*[-,]//') # the last processor this may use
    spawn BUSY_PIDS taskset -c "$cpu" nice -n -10 bash -c 'while :; do :; done'
    SWAY_CLIENT_PREFIX=(taskset -c "$cpu" nice -n 5)
    workspace 2
    open_window floatS 400 300 1500 200 || return 1
    corner=$(corner_of floatS) || return 1
    local widened="1280 ${corner#* }" # moved left onto the output by /RESTORE
    for ((round = 1; round <= 8; round++)); do
        run_deskslim /SIZE:150 && check "round $round: width with /SIZE:150" 150 "$(width_of floatS)" &&
            check "round $round: lower-left corner" "$corner" "$(corner_of floatS)" &&
            run_deskslim /RESTORE && check "round $round: width after /RESTORE" 1920 "$(width_of floatS)" &&
            check "round $round: lower-left corner after /RESTORE" "$widened" "$(corner_of floatS)" ||
            return 1
        corner=$widened
    done
}

tests=(
    test_floating_window_on_each_output
    test_tiled_windows_share_the_width
    test_tiled_window_between_two_neighbours
    test_fullscreen_window_leaves_fullscreen
    test_tiled_window_alone_keeps_its_width
    test_socket_named_by_i3sock
)
[ "$COMPOSITOR" != sway ] || tests+=(test_floating_window_with_a_slow_client)
run_tests "$COMPOSITOR" "${tests[@]}"
finish
