# Shared by the end-to-end test scripts: running deskslim as a hotkey would,
# judging the run, and counting outcomes. Expects DESKSLIM; reads
#   LIMIT_MS  how long a run may take (default 2500: the run's 2 s deadline
#             and some slack for a loaded machine)
#   AFTER_RUN a command run after each good run: a wait for the window
#             manager to finish what was asked
#   ONLY      the test names asked for (an array; every test when empty)

passed=0
failed=0

check() { # check DESCRIPTION EXPECTED ACTUAL
    [ "$2" = "$3" ] && return 0
    echo "    $1: expected [$2], got [$3]"
    return 1
}

# Runs deskslim; fails unless it ends with 1, prints nothing and ends within
# LIMIT_MS (a hang is stopped after 10 s). Leaves the time it took, in
# milliseconds, in RUN_MS.
run_deskslim() {
    local output start rc limit=${LIMIT_MS:-2500}
    start=$(date +%s%N)
    output=$(timeout 10 "$DESKSLIM" "$@" 2>&1)
    rc=$?
    RUN_MS=$((($(date +%s%N) - start) / 1000000))
    check "exit code of deskslim $*" 1 "$rc" && check "output of deskslim $*" "" "$output" &&
        { [ "$RUN_MS" -lt "$limit" ] || check "time of deskslim $*" "under $limit ms" "$RUN_MS ms"; } ||
        return 1
    [ -z "${AFTER_RUN:-}" ] || $AFTER_RUN
}

selected() { [ ${#ONLY[@]} -eq 0 ] || [[ " ${ONLY[*]} " == *" $1 "* ]]; }

run_test() { # run_test NAME [LABEL]
    if "$1"; then
        echo "ok   ${2:+$2 }$1"
        passed=$((passed + 1))
    else
        echo "FAIL ${2:+$2 }$1"
        failed=$((failed + 1))
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
