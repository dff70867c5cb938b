#!/usr/bin/env bash
# End-to-end tests of deskslim on private Xvfb displays, with openbox or with
# no window manager, one display for each test, judged with standard X
# clients.
#   run.sh openbox|bare DESKSLIM TESTWINDOW [TEST...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
. "$(dirname "$0")/lib.sh"
display_form "$@"
shift 3
ONLY=("$@")

WORK=$(mktemp -d) # logs of the windows' events

# The inner widths the window went through, from its ConfigureNotify events.
# xev is listening once it reports a property the test sets.
record_widths() { # record_widths WINDOW FILE
    spawn X11_PIDS xev -id "$1" -event structure -event property >"$2" 2>/dev/null
    wait_until 5 xev_listening "$1" "$2" || { echo "    xev did not listen"; return 1; }
}
xev_listening() {
    xprop -id "$1" -f _DESKSLIM_TEST_PROBE 8s -set _DESKSLIM_TEST_PROBE 1 2>/dev/null
    grep -q _DESKSLIM_TEST_PROBE "$2"
}
widths_seen() { grep -ao ', width [0-9]*' "$1" | cut -d' ' -f3 | tr '\n' ' ' | sed 's/ $//'; }

# --- tests with openbox and with no window manager ---

test_narrows_to_70_keeping_the_corner() { narrows_keeping_corner 70; }

test_size_option_in_its_forms() {
    local w form
    open_window 400 300 100 100 || return 1
    w=$WIN
    for form in /SIZE:120 -size:130 /s:140 "-S:  150"; do
        run_deskslim "$form" || return 1
        check "width after $form" "${form//[^0-9]/}" "$(width_of "$w")" || return 1
    done
}

test_restore_widens_to_the_desktop() {
    local w
    open_window 70 300 0 100 || return 1
    w=$WIN
    run_deskslim /RESTORE || return 1
    check width 1024 "$(width_of "$w")" &&
        run_deskslim /SIZE:90 /R && check "width with /SIZE before /R" 1024 "$(width_of "$w")"
}

test_narrow_mode_passes_through_10px() {
    local w log decoration
    open_window 400 300 100 100 || return 1
    w=$WIN
    decoration=$(width_of "$w") || return 1
    decoration=$((decoration - 400)) # what the frame adds to the inner width
    log=$WORK/widths.log
    record_widths "$w" "$log" || return 1
    run_deskslim /SIZE:200 || return 1
    check "inner widths" "$((10 - decoration)) $((200 - decoration))" "$(widths_seen "$log")" ||
        return 1
    : >"$log"
    run_deskslim /RESTORE || return 1
    check "inner widths in restore mode" "$((1024 - decoration))" "$(widths_seen "$log")"
}

# The window with the keyboard focus is the target, with or without a
# window manager, even when another is on top.
test_targets_the_focused_window() { narrows_the_older_of_two 70 focus_only; }
focus_only() {
    xdotool windowfocus "$1" 2>/dev/null
    wait_until 2 is_active "$1" || check "focused window before" "$1" "$(active_window)"
}

# Qt sets static gravity: a size keeps the lower-left corner all the same,
# and so does a window widened past the screen's right edge, moved left
# just enough. A table: the win_gravity of a window 400x300 at 500,100.
test_gravity_keeps_the_corner() {
    local gravity w corner height
    for gravity in 10 1 3 7; do
        open_window 400 300 500 100 "gravity=$gravity" || return 1
        w=$WIN
        corner=$(corner_of "$w") && height=$(height_of "$w") || return 1
        run_deskslim /SIZE:300 && check "gravity $gravity: /SIZE:300" "$corner 300" "$(corner_of "$w") $(width_of "$w")" &&
            run_deskslim && check "gravity $gravity: narrowed" "$corner 70" "$(corner_of "$w") $(width_of "$w")" &&
            run_deskslim /SIZE:800 && check "gravity $gravity: /SIZE:800 past the right edge" \
                "224 ${corner#* } 800 $height" "$(corner_of "$w") $(width_of "$w") $(height_of "$w")" ||
            return 1
        close_windows
    done
}

# /RESTORE stops at the docks along the monitor's sides: the window gets the
# monitor's width less their struts, and lies within what is left, moved
# just enough (out from under a dock on the left, too). A table: the dock's
# left edge and strut, the window's left edge, and the restored window's
# left edge and width.
test_restore_stops_at_the_docks() {
    local dockLeft strut from left width w bottom
    while read -r dockLeft strut from left width; do
        open_window 400 300 "$from" 100 || return 1
        w=$WIN
        open_window 30 768 "$dockLeft" 0 type=_NET_WM_WINDOW_TYPE_DOCK "$strut" || return 1
        make_active "$w" || return 1
        bottom=$(corner_of "$w") || return 1
        bottom=${bottom#* }
        run_told /RESTORE && settle_windows &&
            check "restored beside the dock ($strut)" "$left $bottom $width" \
                "$(corner_of "$w") $(width_of "$w")" &&
            check_told "the monitor less the docks' struts" || return 1
        close_windows
    done <<'TABLE'
994 strut-partial=0,30,0,0,0,0,0,767,0,0,0,0  100 0  994
0   strut-partial=30,0,0,0,0,767,0,0,0,0,0,0  100 30 994
0   strut-partial=30,0,0,0,0,767,0,0,0,0,0,0  5   30 994
994 strut=0,30,0,0                            100 0  994
994 strut-partial=0,30,0,0,0,0,0,383,0,0,0,0  100 0  994
0   strut-partial=0,0,30,0,0,0,0,0,0,1023,0,0 100 0  1024
TABLE
}

# --verbose names the window's own minimum as what held it.
test_size_hints_limit_the_narrowing() {
    local w
    open_window 400 300 100 100 min=250x100 || return 1
    w=$WIN
    run_told && settle_windows || return 1
    check_range "width with min 250" 250 260 "$(width_of "$w")" &&
        check_told "the window's own minimum width is 250 (WM_NORMAL_HINTS)"
}

test_odd_widths_end_cleanly() {
    local w width
    open_window 400 300 100 100 || return 1
    w=$WIN
    for width in 0 -5 -2147483648 99999999999 4294967366; do
        run_deskslim "/SIZE:$width" || return 1
        [ "$RUN_MS" -lt 1000 ] || check "time for /SIZE:$width" "under 1000 ms" "$RUN_MS ms" ||
            return 1
        xwininfo -id "$w" >/dev/null 2>&1 || check "window after /SIZE:$width" alive gone ||
            return 1
    done
    run_deskslim /SIZE:4294967366 && check "width for 2^32 + 70" 70 "$(width_of "$w")"
}

test_target_destroyed_while_running() {
    local i w pid
    for i in 0 1 2 3 4 5 6 7; do
        open_window 400 300 100 100 || return 1
        pid=$WIN_PID
        spawn X11_PIDS sh -c "sleep 0.00$i; exec kill $pid"
        local killer=$SPAWNED_PID
        run_deskslim /SIZE:120 || return 1
        [ "$RUN_MS" -lt 1000 ] || check "time" "under 1000 ms" "$RUN_MS ms" || return 1
        stop_some X11_PIDS "$killer"
    done
}

test_target_gone_between_steps() {
    open_window 400 300 100 100 exit-on-resize || return 1
    local w=$WIN
    run_deskslim || return 1
    [ "$RUN_MS" -lt 1000 ] || check time "under 1000 ms" "$RUN_MS ms" || return 1
    ! xwininfo -id "$w" >/dev/null 2>&1 || check "window after its first resize" gone alive
}

# The server ends in the middle of the run. Its display number may go at
# once to the next test's server (a -displayfd server takes no lock file),
# so the server is judged by its process, and nothing speaks to the display
# after the run.
test_server_killed_while_running() {
    open_window 400 300 100 100 "kill-on-resize=$X11_SERVER_PID" || return 1
    AFTER_RUN='' run_deskslim /SIZE:120
    local result=$?
    unset DISPLAY
    [ "$result" = 0 ] || return 1
    [ "$RUN_MS" -lt 1000 ] || check time "under 1000 ms" "$RUN_MS ms" || return 1
    # A loaded window manager may pass the resize on after deskslim's bound.
    wait_until 5 process_gone "$X11_SERVER_PID" || check "X server after the first resize" gone running
}

# --- openbox only ---

test_maximized_window_is_narrowed() {
    local w
    open_window 400 300 100 100 state=_NET_WM_STATE_MAXIMIZED_HORZ \
        state=_NET_WM_STATE_MAXIMIZED_VERT || return 1
    w=$WIN
    check "maximized width" 1024 "$(width_of "$w")" || return 1
    run_deskslim /SIZE:120 || return 1
    check width 120 "$(width_of "$w")" && check "left edge" 0 "$(left_of "$w")"
}

test_fullscreen_window_is_narrowed() {
    local w
    open_window 400 300 100 100 state=_NET_WM_STATE_FULLSCREEN || return 1
    w=$WIN
    run_deskslim /SIZE:300 || return 1
    # Measured again once the window manager has put the decoration back:
    # the frame keeps the fullscreen window's lower-left corner and height.
    check geometry "0 0 300 768" "$(rect_of "$w")" &&
        ! xprop -id "$w" _NET_WM_STATE | grep FULLSCREEN >/dev/null
}

# Leaving the maximized state rounds a terminal's height to its rows: the
# window is placed from the height it gets, so its bottom edge stays.
test_maximized_terminal_keeps_its_bottom_edge() {
    local w
    open_program deskslim-xterm xterm -T deskslim-xterm -fn fixed -geometry 40x10+100+100 || return 1
    w=$WIN
    wmctrl -i -r "$w" -b add,maximized_vert,maximized_horz && wait_state "$w" maximized_vert,maximized_horz ||
        return 1
    check "maximized" "0 0 1024 768" "$(rect_of "$w")" || return 1
    run_deskslim || return 1
    check "lower-left corner" "0 768" "$(corner_of "$w")" &&
        check_range "width within a cell of 70" 65 75 "$(width_of "$w")"
}

test_docks_are_passed_over() {
    local w dock
    open_window 400 300 100 100 || return 1
    w=$WIN
    open_window 1024 30 0 0 type=_NET_WM_WINDOW_TYPE_DOCK || return 1
    dock=$WIN
    run_deskslim || return 1
    check "window width" 70 "$(width_of "$w")" && check "dock width" 1024 "$(width_of "$dock")"
}

# --verbose tells each step on standard error, and the work is the same.
test_verbose_tells_each_step() {
    local w
    open_window 400 300 100 100 || return 1
    w=$WIN
    run_told /SIZE:120 || return 1
    check width 120 "$(width_of "$w")" &&
        check_told "x11: chosen: X11" "target: window $(printf '0x%x' "$w"), class \"" \
            "frame: asked 10x" "frame: asked 120x" "frame: confirmed 120x" "activated"
}

test_verbose_tells_there_is_no_window() {
    run_told && check_told "x11: chosen" "target: none: no normal window shows"
}

# --- no display ---

test_no_display_ends_at_once() {
    local free=65535 # a display number no test server takes
    DISPLAY=":$free" run_told &&
        check_told "x11: passed over: no X server answers on :$free" \
            "no desktop could be reached: nothing is changed" &&
        DISPLAY='' run_told && check_told 'x11: passed over: $DISPLAY is unset' &&
        DISPLAY='' run_deskslim && [ "$RUN_MS" -lt 1000 ] &&
        (unset DISPLAY; run_deskslim) &&
        DISPLAY=":$free" run_deskslim && [ "$RUN_MS" -lt 1000 ] &&
        DISPLAY="no:such:display" run_deskslim && [ "$RUN_MS" -lt 1000 ] &&
        DISPLAY=":99999999999999" run_deskslim && [ "$RUN_MS" -lt 1000 ]
}

common_tests=(
    test_narrows_to_70_keeping_the_corner
    test_size_option_in_its_forms
    test_restore_widens_to_the_desktop
    test_narrow_mode_passes_through_10px
    test_targets_the_focused_window
    test_gravity_keeps_the_corner
    test_restore_stops_at_the_docks
    test_size_hints_limit_the_narrowing
    test_odd_widths_end_cleanly
    test_target_destroyed_while_running
    test_target_gone_between_steps
    test_server_killed_while_running
    test_verbose_tells_each_step
    test_verbose_tells_there_is_no_window
)
wm_tests=(
    test_maximized_window_is_narrowed
    test_fullscreen_window_is_narrowed
    test_maximized_terminal_keeps_its_bottom_edge
    test_docks_are_passed_over
)

before_test() { start_display; }
after_test() { stop_display; }
if [ -n "$WM" ]; then
    run_tests "$LABEL" "${common_tests[@]}" "${wm_tests[@]}"
else
    run_tests "$LABEL" "${common_tests[@]}"
    # No display of its own at all.
    unset -f before_test after_test
    run_tests "$LABEL" test_no_display_ends_at_once
fi
finish
