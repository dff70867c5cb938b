#!/usr/bin/env bash
# End-to-end tests of deskslim on KWin (kwin_wayland on a virtual output)
# with weston-terminal windows, on a private session bus, judged with
# KWin's own scripting.
#   run.sh DESKSLIM [TEST...]   (re-runs itself under dbus-run-session)
set -uo pipefail
if [ -z "${KWIN_TEST_BUS:-}" ]; then
    # The bus daemon may not raise its file limit in a container, and says so.
    KWIN_TEST_BUS=1 dbus-run-session -- "$0" "$@" 2>&1 | grep -v 'Failed to set fd limit'
    exit "${PIPESTATUS[0]}"
fi
DESKSLIM=$1
shift
ONLY=("$@")
. "$(dirname "$0")/../../scripts/kwin.sh"
. "$(dirname "$0")/../lib.sh"

WORK=$(mktemp -d)
on_exit 'kwin_stop; rm -rf "$WORK"'

# The window of a process: "X Y WIDTH HEIGHT ACTIVE".
window_of() { kwin_windows | sed -n "s/^$1 //p"; }
rect_of() {
    local rect
    rect=$(window_of "$1" | cut -d' ' -f1-4) && [ -n "$rect" ] && echo "$rect"
}

# weston-terminal sizes itself in whole character cells: a width asked for
# comes out at most one cell (9 px) narrower.
check_width_near() { # check_width_near DESCRIPTION ASKED ACTUAL
    check_range "$1" $(($2 - 8)) "$2" "$3"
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
    run_deskslim /RESTORE || return 1
    check_width_near "width after /RESTORE" 1024 "$(width_of "$t")" &&
        check "corner after /RESTORE" "$corner" "$(corner_of "$t")" &&
        check "window active" 1 "$(window_of "$t" | cut -d' ' -f5)" &&
        [ "$before" != "$(width_of "$t")" ]
}

test_the_active_window_is_the_target() {
    local first second secondShape
    open_terminal || return 1
    first=$TERM_PID
    open_terminal || return 1
    second=$TERM_PID
    kwin_eval "workspace.clientList().forEach(function (c) {
        if (c.pid == $first) workspace.activeClient = c; });" >/dev/null
    check "first window active" 1 "$(window_of "$first" | cut -d' ' -f5)" || return 1
    secondShape=$(rect_of "$second") || return 1
    run_deskslim /SIZE:300 || return 1
    check_width_near "width of the active window" 300 "$(width_of "$first")" &&
        check "the other window" "$secondShape" "$(rect_of "$second")" &&
        check "first window still active" 1 "$(window_of "$first" | cut -d' ' -f5)"
}

kwin_start "$WORK" || exit 1
after_test() { kwin_close; }
run_tests "" test_narrow_size_and_restore_keep_the_corner test_the_active_window_is_the_target
finish
