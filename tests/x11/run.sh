#!/usr/bin/env bash
# End-to-end tests of deskslim on private Xvfb displays, with openbox or with
# no window manager, one display for each test, judged with standard X
# clients.
#   run.sh openbox|bare DESKSLIM TESTWINDOW [TEST...]
set -uo pipefail
. "$(dirname "$0")/lib.sh"
display_form "$1"
DESKSLIM=$2
TESTWINDOW=$3
shift 3
ONLY=("$@")

WORK=$(mktemp -d) # logs of the windows' events
on_exit 'stop_display; rm -rf "$WORK"'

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

# With a window manager the target is its active window, even when another
# is on top; without one, the topmost window.
test_targets_the_active_window_else_the_topmost() {
    local low high lowWidth highWidth target other otherWidth
    open_window 300 200 50 50 || return 1
    low=$WIN
    open_window 300 200 500 300 || return 1
    high=$WIN
    lowWidth=$(width_of "$low") && highWidth=$(width_of "$high") || return 1
    xdotool windowfocus "$low" 2>/dev/null
    wait_until 2 is_active "$low" || check "active window before" "$low" "$(active_window)" ||
        return 1
    if [ -n "$WM" ]; then
        target=$low other=$high otherWidth=$highWidth
    else
        target=$high other=$low otherWidth=$lowWidth
    fi
    run_deskslim || return 1
    check "target width" 70 "$(width_of "$target")" &&
        check "other width" "$otherWidth" "$(width_of "$other")" &&
        check "active window" "$target" "$(active_window)"
}

test_size_hints_limit_the_narrowing() {
    local w
    open_window 400 300 100 100 min=250x100 || return 1
    w=$WIN
    run_deskslim || return 1
    check_range "width with min 250" 250 260 "$(width_of "$w")"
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
    test_targets_the_active_window_else_the_topmost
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
