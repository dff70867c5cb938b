#!/usr/bin/env bash
# The helpers every test script and scripts/test stand on (scripts/lib.sh):
# the id a started program is recorded by, stopping what will not stop,
# waits bounded by the clock, and the search for what a run left running.
#   helpers.sh [TEST...]
set -uo pipefail
ONLY=("$@")
. "$(dirname "$0")/lib.sh"
WORK=$(mktemp -d)
PIDS=()
on_exit 'stop_pids "${PIDS[@]}"; rm -rf "$WORK"'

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

# What a run leaves: a process with the run's mark, an orphan that runs in
# the checkout without the mark (as sway does, with a clean environment),
# and one below the script; not a process elsewhere without the mark. The
# mark is this script's own, and the orphans are stopped by their ids, so
# that runs side by side leave each other's alone.
test_left_running_names_what_a_run_left() {
    local checkout=$WORK/checkout orphans=$WORK/orphans mark=DESKSLIM_HELPERS_MARK=$$
    mkdir -p "$checkout/build"
    (cd "$checkout/build" && exec env "$mark" sleep 31 & echo $! >>"$orphans")
    (cd "$checkout" && exec env -i sleep 32 & echo $! >>"$orphans")
    (cd / && exec env -i sleep 33 & echo $! >>"$orphans")
    spawn PIDS env -i sleep 34
    local pid
    for pid in $(<"$orphans") "$SPAWNED_PID"; do # each has become its sleep
        wait_until 5 eval '[[ "$(command_of "$pid")" == "sleep "* ]]'
    done
    local left
    left=$(processes_left_running "$checkout" "$mark")
    kill $(<"$orphans") 2>/dev/null
    check "left running" "sleep 31,sleep 32,sleep 34" \
        "$(awk '{ print $3, $4 }' <<<"$left" | sort | paste -sd,)"
}

# An id whose program has ended may be another's by the time of the stop:
# a process under a recorded id that started at another time is not ours,
# and is neither signalled nor taken for ours.
test_stop_pids_spares_a_reused_id() {
    sleep 30 &
    local other=$!
    SPAWN_STARTS[$other]=1 # ours had the id, and started a tick after boot
    stop_pids "$other"
    local alive ours
    alive=$(ps -o pid= -p "$other" | tr -d ' ')
    ours=$(process_gone "$other" || echo "still running")
    unset "SPAWN_STARTS[$other]"
    kill "$other" && wait "$other" 2>/dev/null
    check "the other program after the stop" "$other" "$alive" &&
        check "ours, under its id" "" "$ours"
}

run_tests "" \
    test_spawn_records_the_program_itself \
    test_spawn_refuses_a_function \
    test_stop_pids_ends_what_ignores_sigterm \
    test_stop_pids_spares_a_reused_id \
    test_stop_pids_returns_under_set_e \
    test_wait_until_keeps_to_the_clock \
    test_left_running_names_what_a_run_left
finish
