#!/usr/bin/env bash
# End-to-end tests of deskslim on KWin (kwin_wayland on a virtual output)
# with weston-terminal windows, on a private session bus, judged with
# KWin's own scripting.
#   run.sh DESKSLIM [TEST...]   (runs again under dbus-run-session)
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
. "$(dirname "$0")/../../scripts/kwin.sh"
. "$(dirname "$0")/../lib.sh"
on_private_bus "$@"
DESKSLIM=$1
shift
ONLY=("$@")

WORK=$(mktemp -d)

# The window of a process: "X Y WIDTH HEIGHT ACTIVE".
window_of() { kwin_windows | sed -n "s/^$1 //p"; }
rect_of() {
    local rect
    rect=$(window_of "$1" | cut -d' ' -f1-4) && [ -n "$rect" ] && echo "$rect"
}

# weston-terminal sizes itself in whole character cells: a width asked for
# comes out within one cell (9 px, or as given) of it: Debian 12's rounds
# down to whole cells, Debian 13's to the nearest.
check_width_near() { # check_width_near DESCRIPTION ASKED ACTUAL [CELL]
    local cell=${4:-9}
    check_range "$1" $(($2 - cell + 1)) $(($2 + cell - 1)) "$3"
}

open_terminal() {
    kwin_run weston-terminal
    TERM_PID=$SPAWNED_PID
    kwin_wait_window "$TERM_PID"
}

test_narrow_size_and_restore_keep_the_corner() {
    local t before corner
    open_terminal || return 1
    t=$TERM_PID
    before=$(width_of "$t") && corner=$(corner_of "$t") || return 1
    run_deskslim /SIZE:400 || return 1
    check_width_near "width after /SIZE:400" 400 "$(width_of "$t")" &&
        check "corner after /SIZE:400" "$corner" "$(corner_of "$t")" || return 1
    # The default 70 px is below the terminal's smallest width: it takes that.
    run_deskslim || return 1
    check_range "width after narrowing" 1 399 "$(width_of "$t")" || return 1
    check "corner after narrowing" "$corner" "$(corner_of "$t")" || return 1
    # Widened to the work area's width, it moves to its left edge.
    run_deskslim /RESTORE || return 1
    check_width_near "width after /RESTORE" 1024 "$(width_of "$t")" &&
        check "corner after /RESTORE" "0 ${corner#* }" "$(corner_of "$t")" &&
        check "window active" 1 "$(window_of "$t" | cut -d' ' -f5)" &&
        [ "$before" != "$(width_of "$t")" ]
}

test_the_active_window_is_the_target() {
    local first second secondShape
    open_terminal || return 1
    first=$TERM_PID
    open_terminal || return 1
    second=$TERM_PID
    kwin_eval "windows().forEach(function (c) { if (c.pid == $first) activate(c); });" >/dev/null
    check "first window active" 1 "$(window_of "$first" | cut -d' ' -f5)" || return 1
    secondShape=$(rect_of "$second") || return 1
    run_deskslim /SIZE:300 || return 1
    check_width_near "width of the active window" 300 "$(width_of "$first")" &&
        check "the other window" "$secondShape" "$(rect_of "$second")" &&
        check "first window still active" 1 "$(window_of "$first" | cut -d' ' -f5)"
}

# An X program on KWin's Xwayland: xterm, whose smallest width is below
# 70 px, comes within one of its character cells (6 px) of each width:
# KWin 5 keeps Debian 12's xterm to the cells its size hints name (67 px
# for 70), Debian 13's names none and gets 70.
test_xwayland_xterm_narrow_size_and_restore() {
    local t corner
    kwin_run env DISPLAY="$KWIN_X_DISPLAY" xterm -geometry 80x24
    t=$SPAWNED_PID
    kwin_wait_window "$t" || return 1
    corner=$(corner_of "$t") || return 1
    run_deskslim && check_width_near "width after narrowing" 70 "$(width_of "$t")" 6 &&
        check "corner after narrowing" "$corner" "$(corner_of "$t")" || return 1
    run_deskslim /SIZE:200 && check_width_near "width after /SIZE:200" 200 "$(width_of "$t")" 6 ||
        return 1
    run_deskslim /RESTORE && check_width_near "width after /RESTORE" 1024 "$(width_of "$t")" 6 &&
        check "corner after /RESTORE" "0 ${corner#* }" "$(corner_of "$t")" &&
        check "window active" 1 "$(window_of "$t" | cut -d' ' -f5)"
}

# Two outputs side by side, 1920 and 1280 px wide (kwin_start
# --two-outputs): /RESTORE gives the work area of the window's own output,
# on each of them, the lower-left corner kept at the output's left edge.
test_restore_on_each_output() {
    local t output left width corner
    open_terminal || return 1
    t=$TERM_PID
    for output in 0 1; do
        left=$((output * 1920))
        width=$((output == 0 ? 1920 : 1280))
        kwin_eval "windows().forEach(function (c) {
            if (c.pid != $t) return;
            var g = c.frameGeometry;
            c.frameGeometry = {x: $left, y: 200, width: g.width, height: g.height}; });" >/dev/null
        check_soon "left edge before output $output's test" "$left" left_of "$t" || return 1
        run_deskslim /SIZE:300 && check_width_near "width on output $output" 300 "$(width_of "$t")" ||
            return 1
        corner=$(corner_of "$t") || return 1
        run_deskslim /RESTORE &&
            check_width_near "width after /RESTORE on output $output" "$width" "$(width_of "$t")" &&
            check "corner after /RESTORE on output $output" "$corner" "$(corner_of "$t")" || return 1
    done
}

# tests_on DIR KWIN_START_OPTION TEST...: one KWin for those of the tests
# asked for, each test on its own clients.
tests_on() {
    local dir=$1 option=$2 test chosen=()
    shift 2
    for test in "$@"; do
        selected "$test" && chosen+=("$test")
    done
    [ ${#chosen[@]} -gt 0 ] || return 0
    if [ -z "${LIST_TESTS:-}" ]; then
        mkdir "$dir" && kwin_start "$dir" ${option:+"$option"} || exit 1
    fi
    run_tests "" "${chosen[@]}"
    kwin_stop
}
after_test() { kwin_close; }
tests_on "$WORK/one" "" test_narrow_size_and_restore_keep_the_corner \
    test_the_active_window_is_the_target test_xwayland_xterm_narrow_size_and_restore
tests_on "$WORK/two" --two-outputs test_restore_on_each_output
finish
