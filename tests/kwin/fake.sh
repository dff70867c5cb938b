#!/usr/bin/env bash
# deskslim against a missing or misbehaving KWin on a private session bus:
# each case must end with 1 within the run's deadline and print nothing,
# and a script file must never outlive the run.
#   fake.sh DESKSLIM FAKEKWIN [TEST...]   (runs again under dbus-run-session)
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
. "$(dirname "$0")/../lib.sh"
on_private_bus "$@"
DESKSLIM=$1
FAKEKWIN=$2
shift 2
ONLY=("$@")
WORK=$(mktemp -d)
export XDG_RUNTIME_DIR=$WORK/runtime # holds nothing but what the cases leave
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=wayland-none XDG_CURRENT_DESKTOP=KDE # as a Plasma session
unset DISPLAY
FAKE_PIDS=()
RUN_PIDS=() # a deskslim run in the background

# run_case: deskslim with an argument no script may carry; checks the exit
# code, the silence, the deadline and the runtime directory.
run_case() {
    run_deskslim /SIZE:123 'x");evil(' &&
        check "left in the runtime directory" "" "$(left_behind)"
}

# What is in the runtime directory but deskslim's lock.
left_behind() {
    find "$XDG_RUNTIME_DIR" -mindepth 1 ! -path "$XDG_RUNTIME_DIR/deskslim" \
        ! -path "$XDG_RUNTIME_DIR/deskslim/lock" -printf '%P\n'
}

start_fake() { # start_fake MODE [SOCKET]
    : >"$WORK/log"
    spawn FAKE_PIDS "$FAKEKWIN" "$1" "$WORK/log" "${@:2}"
    wait_until 5 grep -q ready "$WORK/log" || { echo "    the fake KWin did not start"; return 1; }
}

after_test() {
    stop_pids "${FAKE_PIDS[@]}"
    FAKE_PIDS=()
}

# No KWin on the bus: the KWin desktop declines, forced or not.
test_no_kwin() {
    run_case && DESKSLIM_DESKTOP=kwin run_case
}

# A bus that takes the connection and never answers.
test_deaf_bus() {
    start_fake deafbus "$WORK/deaf" || return 1
    DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/deaf run_case &&
        DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/deaf DESKSLIM_DESKTOP=kwin run_case
}

# KWin on X11: the X11 desktop is used, and KWin is asked nothing.
test_kwin_on_x11() {
    start_fake x11 || return 1
    WAYLAND_DISPLAY='' run_case &&
        check "scripts sent to KWin" 0 "$(grep -c '^script' "$WORK/log")"
}

# Another Wayland session (GNOME's) names itself: KWin is asked nothing.
test_other_session() {
    start_fake x11 || return 1
    XDG_CURRENT_DESKTOP=ubuntu:GNOME run_case &&
        check "scripts sent to KWin" 0 "$(grep -c '^script' "$WORK/log")"
}

# fake_service MODE: KWin's scripting service that takes the script and then
# misbehaves so; the script is private, carries nothing of the command line,
# and is unloaded. (Its path, checked apart, holds the run's process id,
# whose digits may be any.)
fake_service() {
    start_fake "$1" || return 1
    DESKSLIM_DESKTOP=kwin run_case || return 1
    [ "$1" = silent ] && return 0
    local log scripts
    log=$(cat "$WORK/log")
    scripts=$(grep -c '^script text: ' <<<"$log")
    [ "$scripts" -ge 1 ] || { echo "    no script was sent"; return 1; }
    check "scripts of mode 600" "$scripts" "$(grep -c '^script mode: 600$' <<<"$log")" &&
        check "scripts in the user's own folder" "$scripts" \
            "$(grep -c "^script path: $XDG_RUNTIME_DIR/deskslim/kwin-[0-9]*-[0-9]*\.js$" <<<"$log")" &&
        check "scripts unloaded" "$scripts" "$(grep -c '^unloaded$' <<<"$log")" &&
        check "lines with the command line's words" 0 \
            "$(grep -v '^script path: ' <<<"$log" | grep -c 'evil\|123')"
}

test_silent() { fake_service silent; }
test_reject() { fake_service reject; }
test_error() { fake_service error; }
test_mute() { fake_service mute; }

# A report from another peer than KWin is refused.
test_impostor() {
    fake_service impostor &&
        check "the impostor's answer" org.freedesktop.DBus.Error.AccessDenied \
            "$(sed -n 's/^impostor: //p' "$WORK/log")"
}

# Nonsense reports are all answered, and none is taken for a window:
# nothing more is asked of KWin.
test_garbage() {
    fake_service garbage &&
        check "the nonsense reports" "answered 13, wrong type refused 1" \
            "$(sed -n 's/^garbage: //p' "$WORK/log")" &&
        check "scripts sent" 1 "$(grep -c '^script text: ' "$WORK/log")"
}

# deskslim ended by a signal while KWin holds its script, before KWin has
# read it: the script file goes with it. A signal that was ignored when
# deskslim started (nohup) stays ignored: the run ends as usual, with 1.
test_killed_while_kwin_holds_the_script() {
    local when signal disposition pid rc ended
    for when in kill-at-load kill-at-run; do
        for signal in TERM HUP INT HUP:ignored; do
            disposition=--default-signal=${signal%%:*}
            ended=$((128 + $(kill -l "${signal%%:*}")))
            [[ $signal != *:ignored ]] || { disposition=--ignore-signal=${signal%%:*}; ended=1; }
            start_fake "$when" "$(kill -l "${signal%%:*}")" || return 1
            spawn RUN_PIDS env "$disposition" DESKSLIM_DESKTOP=kwin "$DESKSLIM" || return 1
            pid=$SPAWNED_PID
            rc=hung
            if wait_until 5 process_gone "$pid"; then
                wait "$pid"
                rc=$?
            else
                stop_pids "$pid"
            fi
            RUN_PIDS=()
            check "$when $signal: the fake" "killed: the script file was there" \
                "$(sed -n '/^killed: /p' "$WORK/log")" &&
                check "$when $signal: deskslim's end" "$ended" "$rc" &&
                check "$when $signal: left in the runtime directory" "" "$(left_behind)" || return 1
            after_test
        done
    done
}

# A run killed by a signal that nothing can handle leaves its script; the
# next run removes it, and keeps the scripts of processes still running.
test_next_run_removes_what_a_killed_run_left() {
    local pid folder=$XDG_RUNTIME_DIR/deskslim
    start_fake kill-at-load "$(kill -l KILL)" || return 1
    spawn RUN_PIDS env DESKSLIM_DESKTOP=kwin "$DESKSLIM" || return 1
    pid=$SPAWNED_PID
    wait_until 5 process_gone "$pid" || { stop_pids "$pid"; return 1; }
    RUN_PIDS=()
    check "left by the killed run" "kwin-$pid-1.js" "$(left_behind | sed 's|^deskslim/||')" || return 1
    after_test
    : >"$folder/kwin-$$-1.js" # the test's own shell runs on
    start_fake reject && DESKSLIM_DESKTOP=kwin run_deskslim || return 1
    check "left after the next run" "deskslim/kwin-$$-1.js" "$(left_behind)" &&
        rm "$folder/kwin-$$-1.js"
}

run_tests "" test_no_kwin test_deaf_bus test_kwin_on_x11 test_other_session test_silent test_reject \
    test_error test_mute test_impostor test_garbage test_killed_while_kwin_holds_the_script \
    test_next_run_removes_what_a_killed_run_left
finish
