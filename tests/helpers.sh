#!/usr/bin/env bash
# The helpers every test script and scripts/test stand on: the sandbox each
# test runs in (scripts/sandbox.sh), and those of scripts/lib.sh: the id a
# started program is recorded by, stopping what will not stop, waits
# bounded by the clock, and the search for what a run left running.
#   helpers.sh [TEST...]
set -euo pipefail
. "$(dirname "$0")/../scripts/sandbox.sh"
ONLY=("$@")
. "$(dirname "$0")/lib.sh"
SANDBOX=$(cd "$(dirname "$0")/../scripts" && pwd)/sandbox.sh
WORK=$(mktemp -d)
PIDS=()

slow_failure() {
    sleep 0.6
    return 1
}

command_of() { tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | sed 's/ $//'; }

# Through programs that exec the next, as the sway tests start sway and its
# clients as another user, the id is the program's own.
test_spawn_records_the_program_itself() {
    local user=nobody as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    [ "$(id -u)" = 0 ] || { user=$(id -un) && as=(); }
    spawn PIDS "${as[@]}" env -i sleep 30 || return 1
    local pid=$SPAWNED_PID
    wait_until 2 prints "sleep 30" command_of "$pid" ||
        check "command of the recorded id" "sleep 30" "$(command_of "$pid")" || return 1
    check "user of the recorded id" "$user" "$(ps -o user= -p "$pid")" &&
        check "last of the ids" "$pid" "${PIDS[-1]}" || return 1
    stop_some PIDS "$pid"
    check "the program after the stop" gone "$(process_gone "$pid" && echo gone)"
}

# A shell function would run in a subshell: refused, nothing started.
test_spawn_refuses_a_function() {
    sleeper() { sleep 30; }
    local before=${#PIDS[@]}
    ! spawn PIDS sleeper 2>/dev/null || { echo "    a function was spawned"; return 1; }
    check "ids recorded" "$before" "${#PIDS[@]}"
}

# One that ignores SIGTERM is killed within the bound, and reaped; the stop
# goes from the last started to the first.
test_stop_pids_ends_what_ignores_sigterm() {
    local order=$WORK/order mine=()
    spawn mine bash -c "trap 'echo first >>$order; exit' TERM; while :; do sleep 0.05; done" || return 1
    spawn mine bash -c "trap '' TERM; while :; do sleep 0.05; done" || return 1
    local stubborn=$SPAWNED_PID
    spawn mine bash -c "trap 'echo last >>$order; exit' TERM; while :; do sleep 0.05; done" || return 1
    sleep 0.2 # the traps are set
    local start=$SECONDS
    stop_pids "${mine[@]}"
    check "a process left" "" "$(ps -o pid= -p "${mine[*]// /,}")" &&
        check "the one that ignored SIGTERM" gone "$(process_gone "$stubborn" && echo gone)" &&
        check_range "seconds to stop" 0 4 $((SECONDS - start)) &&
        check "order of the stops" "last first" "$(tr '\n' ' ' <"$order" | sed 's/ $//')"
}

# The scripts (demo, bench, test) run under set -e: a stop there returns,
# however fast the program is gone.
test_stop_pids_returns_under_set_e() {
    local out
    out=$(
        set -e
        mine=()
        spawn mine sleep 30
        stop_pids "${mine[@]}"
        spawn mine true
        sleep 0.1
        stop_pids "${mine[@]}"
        echo returned
    )
    check "a stop under set -e" returned "$out"
}

# Tries that take long end the wait once its time is up, not after a count.
test_wait_until_keeps_to_the_clock() {
    local start=${EPOCHREALTIME//[!0-9]/}
    ! wait_until 1 slow_failure || { echo "    the wait succeeded"; return 1; }
    local ms=$(((${EPOCHREALTIME//[!0-9]/} - start) / 1000))
    check_range "milliseconds waited" 1000 1900 "$ms" &&
        wait_until 1 true
}

# What a run leaves is named by the mark in its environment: a process
# with it, not one without it, nor this shell, which has it too.
test_processes_marked_names_what_carries_the_mark() {
    local mark=DESKSLIM_HELPERS_MARK=$$ mine=() pid
    spawn mine env "$mark" sleep 31 || return 1
    spawn mine env -u DESKSLIM_HELPERS_MARK sleep 32 || return 1
    for pid in "${mine[@]}"; do # each has become its sleep
        wait_until 5 eval '[[ "$(command_of "$pid")" == "sleep "* ]]'
    done
    local left
    left=$(export "$mark" && processes_marked "$mark")
    stop_pids "${mine[@]}"
    check "left running" "sleep 31" "$(awk '{ print $3, $4 }' <<<"$left")"
}

# A sandbox's command finds a home, XDG folders and a runtime folder (0700)
# of its own, and what it names under /tmp; it leaves the caller's home as
# it was, nothing of what it started running (a daemon in a session of its
# own included), and its exit code is the command's.
test_sandbox_keeps_the_home_and_ends_what_it_started() {
    local home=$WORK/home mark=DESKSLIM_TEST_RUN=sandbox-$$-$RANDOM before rc=0
    mkdir -p "$home/.config"
    echo '[Xwayland]' >"$home/.config/kwinrc"
    echo probe >"$WORK/named"
    before=$(home_listing "$home")
    # shellcheck disable=SC2016 # expanded in the sandbox
    env "$mark" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
        "$SANDBOX" bash -c 'echo Scale=1.5 >>"$XDG_CONFIG_HOME/kwinrc" && echo x >"$HOME/.cache/y" &&
            [ "$HOME" != "$1" ] && [ "$(stat -c %a "$XDG_RUNTIME_DIR")" = 700 ] &&
            [ "$(cat "$2")" = probe ] && [ -z "${DESKSLIM_HELPERS_MARK:-}" ] || exit 9
            setsid sleep 300 </dev/null >/dev/null 2>&1 &
            exit 3' sandbox "$home" "$WORK/named" || rc=$?
    check "exit code of the sandbox" 3 "$rc" &&
        check "the caller's home" "$before" "$(home_listing "$home")" &&
        check "left running" "" "$(processes_marked "$mark")"
}
home_listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort && cat .config/kwinrc); }

run_tests "" \
    test_spawn_records_the_program_itself \
    test_spawn_refuses_a_function \
    test_stop_pids_ends_what_ignores_sigterm \
    test_stop_pids_returns_under_set_e \
    test_wait_until_keeps_to_the_clock \
    test_processes_marked_names_what_carries_the_mark \
    test_sandbox_keeps_the_home_and_ends_what_it_started
finish
