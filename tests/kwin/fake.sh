#!/usr/bin/env bash
# deskslim against a missing or misbehaving KWin on a private session bus:
# each case must end with 1 within the run's deadline and print nothing,
# and a script file must never outlive the run.
#   fake.sh DESKSLIM FAKEKWIN   (re-runs itself under dbus-run-session)
set -uo pipefail
if [ -z "${FAKE_KWIN_BUS:-}" ]; then
    # The bus daemon may not raise its file limit in a container, and says so.
    FAKE_KWIN_BUS=1 dbus-run-session -- "$0" "$@" 2>&1 | grep -v 'Failed to set fd limit'
    exit "${PIPESTATUS[0]}"
fi
DESKSLIM=$1
FAKEKWIN=$2
. "$(dirname "$0")/../lib.sh"
WORK=$(mktemp -d)
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=wayland-none
unset DISPLAY
FAKE_PID=
stop_fake() {
    [ -n "$FAKE_PID" ] && kill "$FAKE_PID" 2>/dev/null && wait "$FAKE_PID" 2>/dev/null
    FAKE_PID=
}
trap 'stop_fake; rm -rf "$WORK"' EXIT
failed=0

fail() {
    echo "FAIL $1: $2"
    failed=1
}

# run_case NAME: deskslim with an argument no script may carry; checks the
# exit code, the silence, the deadline and the runtime directory.
run_case() {
    run_deskslim /SIZE:123 'x");evil(' || fail "$1" "the run above"
    [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "$1" "left $(ls -A "$XDG_RUNTIME_DIR")"
}

start_fake() { # start_fake MODE [SOCKET]
    : >"$WORK/log"
    "$FAKEKWIN" "$1" "$WORK/log" "${@:2}" &
    FAKE_PID=$!
    local i
    for i in $(seq 100); do
        grep -q ready "$WORK/log" && return 0
        sleep 0.02
    done
    fail "$1" "the fake KWin did not start"
}

# No KWin on the bus: the KWin desktop declines, forced or not.
run_case "no KWin"
DESKSLIM_DESKTOP=kwin run_case "no KWin, forced"

# A bus that takes the connection and never answers.
start_fake deafbus "$WORK/deaf"
DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/deaf run_case "a deaf bus"
DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/deaf DESKSLIM_DESKTOP=kwin run_case "a deaf bus, forced"
stop_fake

# KWin on X11: the X11 desktop is used, and KWin is asked nothing.
start_fake x11
WAYLAND_DISPLAY= run_case "KWin on X11"
grep -q '^script' "$WORK/log" && fail "KWin on X11" "a script was sent to KWin"
stop_fake

for mode in silent reject error mute impostor garbage; do
    start_fake "$mode"
    DESKSLIM_DESKTOP=kwin run_case "$mode"
    log=$(cat "$WORK/log")
    if [ "$mode" != silent ]; then
        grep -q '^script mode: 600$' <<<"$log" || fail "$mode" "script file mode: $log"
        grep -q '^script text: ' <<<"$log" || fail "$mode" "no script text"
        ! grep -q 'evil\|123' <<<"$log" || fail "$mode" "the command line reached the script"
        grep -q '^unloaded$' <<<"$log" || fail "$mode" "the script was not unloaded"
    fi
    if [ "$mode" = impostor ]; then
        grep -q '^impostor: org.freedesktop.DBus.Error.AccessDenied$' <<<"$log" ||
            fail "$mode" "a report from another peer was not refused: $log"
    fi
    if [ "$mode" = garbage ]; then
        grep -q '^garbage: answered 13, wrong type refused 1$' <<<"$log" ||
            fail "$mode" "nonsense reports were not all answered: $log"
        # None was taken for a window: nothing more was asked of KWin.
        [ "$(grep -c '^script text: ' <<<"$log")" = 1 ] || fail "$mode" "a nonsense report was taken"
    fi
    stop_fake
done
[ "$failed" = 0 ] && echo "all cases passed"
exit "$failed"
