#!/usr/bin/env bash
# deskslim's GNOME desktop against a private session bus with no shell on
# it: the extension absent, silent, answering with the wrong types or with
# frames out of range, a bus that never speaks, and a stand-in that logs
# the calls of a whole run.
#   fake.sh DESKSLIM FAKESHELL [TEST...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
DESKSLIM=$1
FAKESHELL=$2
shift 2
ONLY=("$@")
. "$(dirname "$0")/../../scripts/gnome.sh"
. "$(dirname "$0")/../lib.sh"
LIMIT_MS=1000

# Starts the stand-in; its calls go to FAKE_LOG; FAKE_PID is its process.
start_fake() {
    FAKE_LOG=$GNOME_ROOT/calls
    spawn GNOME_PIDS "$FAKESHELL" "$@" >"$FAKE_LOG" 2>&1
    FAKE_PID=$SPAWNED_PID
    wait_until 5 grep -qx ready "$FAKE_LOG" || { echo "    fakeshell $* did not start"; return 1; }
}

calls() { grep -v '^ready$' "$FAKE_LOG" | grep -v '^Get' | tr '\n' ';'; }

test_no_bus_ends_at_once() {
    DBUS_SESSION_BUS_ADDRESS=unix:path=$GNOME_ROOT/none run_deskslim &&
        DBUS_SESSION_BUS_ADDRESS=unix:path=$GNOME_ROOT/none DESKSLIM_DESKTOP=gnome run_deskslim &&
        (unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR && DESKSLIM_DESKTOP=gnome run_deskslim) &&
        DBUS_SESSION_BUS_ADDRESS='no:such=address' DESKSLIM_DESKTOP=gnome run_deskslim
}

test_extension_absent() {
    run_deskslim && DESKSLIM_DESKTOP=gnome run_deskslim && run_deskslim /RESTORE
}

# --verbose says why the GNOME desktop was passed over, and where GNOME
# Shell runs without the extension, in which state the shell holds it and
# what to do about it.
test_verbose_says_why_the_extension_does_not_answer() {
    run_told && check_told "gnome: passed over: invalid.deskslim.Shell has no owner" || return 1
    local uuid=deskslim@deskslim.invalid state told
    while IFS='|' read -r state told; do
        # shellcheck disable=SC2086 # the state's words are the fake's arguments
        start_fake $state || return 1
        run_told && check_told "gnome: passed over: $told" || return 1
        stop_some GNOME_PIDS "$FAKE_PID"
    done <<EOF
shell-without-extension|GNOME Shell does not know deskslim's extension $uuid: it reads newly installed extensions when it starts, so log out and in again, then enable it with "gnome-extensions enable $uuid"
shell-with-extension 2 43|GNOME Shell has deskslim's extension but does not run it: enable it with "gnome-extensions enable $uuid"
shell-with-extension 6 43|GNOME Shell has deskslim's extension but does not run it: enable it with "gnome-extensions enable $uuid"
shell-with-extension 4 48|deskslim's extension is out of date: it is made for GNOME Shell 48, this is 43.9, which refuses it; install the deskslim package built for this release
shell-with-extension 3 43 SyntaxError:_missing_;|deskslim's extension failed in GNOME Shell: SyntaxError:_missing_;; "gnome-extensions info $uuid" shows its state
shell-with-extension 1 43|GNOME Shell runs deskslim's extension, but invalid.deskslim.Shell has no owner on the session bus
shell-with-extension 7 48|deskslim's extension is in state 7 in GNOME Shell: try again in a moment
EOF
}

test_extension_silent() {
    start_fake silent || return 1
    LIMIT_MS=2300 run_deskslim && LIMIT_MS=2300 DESKSLIM_DESKTOP=gnome run_deskslim /RESTORE
}

# The bus is given half a second, so that X11 is still tried in time.
test_bus_never_greets() {
    start_fake mute-bus "$GNOME_ROOT/mute" || return 1
    DBUS_SESSION_BUS_ADDRESS=unix:path=$GNOME_ROOT/mute run_deskslim &&
        DBUS_SESSION_BUS_ADDRESS=unix:path=$GNOME_ROOT/mute DESKSLIM_DESKTOP=gnome run_deskslim
}

test_wrong_types_are_not_read() {
    start_fake wrong-types || return 1
    run_deskslim && DESKSLIM_DESKTOP=gnome run_deskslim /SIZE:120
}

test_narrow_goes_through_10px_and_activates() {
    start_fake window 100 200 700 500 || return 1
    run_deskslim /SIZE:120 || return 1
    check calls "Place 42 100 200 10 500 250;Place 42 100 200 120 500 250;Activate 42;" "$(calls)"
}

# The window found by the focus is followed by its id, though the focus
# moves to another window during the run: it is never looked up again.
test_the_window_is_followed_by_its_id() {
    start_fake window 100 200 700 500 focus-moves || return 1
    run_deskslim /SIZE:120 || return 1
    check calls "Place 42 100 200 10 500 250;Place 42 100 200 120 500 250;Activate 42;" "$(calls)" &&
        check "focus asked" 1 "$(grep -c '^GetFocused$' "$FAKE_LOG")" &&
        check "window asked by its id" 2 "$(grep -c '^GetWindow 42$' "$FAKE_LOG")"
}

# Widened to the work area's width, the window moves to its left edge.
test_restore_takes_the_work_area_width() {
    start_fake window 100 200 70 500 || return 1
    run_deskslim /RESTORE /SIZE:90 || return 1
    check calls "Place 42 0 200 1920 500 250;Activate 42;" "$(calls)"
}

# Outside a GNOME session the bus is not asked, unless deskslim is told to.
test_other_session_is_not_asked() {
    start_fake window 100 200 700 500 || return 1
    XDG_CURRENT_DESKTOP=KDE run_deskslim && (unset XDG_CURRENT_DESKTOP && run_deskslim) &&
        check "calls outside GNOME" "" "$(grep -v '^ready$' "$FAKE_LOG")" || return 1
    XDG_CURRENT_DESKTOP=KDE DESKSLIM_DESKTOP=gnome run_deskslim /SIZE:120 &&
        check calls "Place 42 100 200 10 500 250;Place 42 100 200 120 500 250;Activate 42;" "$(calls)"
}

# Without libsystemd, GNOME's desktop is passed over, saying why, and X11
# is tried as always.
test_without_libsystemd() {
    start_fake window 100 200 700 500 || return 1
    told_without_library libsystemd.so.0 /SIZE:120
    case $? in
    2) echo "    skipped: no private mount namespace as $(id -un)" && return 0 ;;
    0) ;;
    *) return 1 ;;
    esac
    check_told "gnome: passed over: libsystemd.so.0 could not be loaded" \
        'x11: passed over: $DISPLAY is unset' &&
        check calls "" "$(calls)"
}

# Frames past what any screen holds: every Place stays in the extension's
# ranges, and the run ends at once.
test_frames_out_of_range() {
    local frame line
    for frame in "-2147483648 2147483647 -5 99999" "2147483647 -2147483648 2147483647 0"; do
        # shellcheck disable=SC2086
        start_fake window $frame || return 1
        run_deskslim /SIZE:4294967366 || return 1
        while read -r line; do
            local word id x y width height bound
            read -r word id x y width height bound <<<"$line"
            [ "$word" = Place ] || continue
            if [ "$x" -lt -32767 ] || [ "$x" -gt 32767 ] || [ "$y" -lt -32767 ] ||
                [ "$y" -gt 32767 ] || [ "$width" -lt 1 ] || [ "$width" -gt 32767 ] ||
                [ "$height" -lt 1 ] || [ "$height" -gt 32767 ] || [ "$bound" -gt 2000 ]; then
                check "Place for frame $frame" "in range" "$line"
                return 1
            fi
        done <"$FAKE_LOG"
        stop_some GNOME_PIDS "$FAKE_PID"
    done
}

before_test() {
    gnome_bus_start || return 1
    unset DISPLAY DESKSLIM_DESKTOP
}
after_test() { gnome_stop; }
run_tests "" test_no_bus_ends_at_once test_extension_absent \
    test_verbose_says_why_the_extension_does_not_answer test_extension_silent \
    test_bus_never_greets test_wrong_types_are_not_read \
    test_narrow_goes_through_10px_and_activates test_restore_takes_the_work_area_width \
    test_other_session_is_not_asked test_without_libsystemd test_frames_out_of_range \
    test_the_window_is_followed_by_its_id
finish
