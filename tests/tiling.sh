# Shared by the i3 and sway end-to-end tests: running deskslim and counting
# outcomes. Expects DESKSLIM and ONLY (the tests asked for; all if empty).

passed=0
failed=0

check() { # check DESCRIPTION EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        return 0
    fi
    echo "    $1: expected [$2], got [$3]"
    return 1
}

# Runs deskslim; fails unless it ends with 1, prints nothing and ends
# within its 2 s deadline (and some slack for a loaded machine).
run_deskslim() {
    local output start rc ms
    start=$(date +%s%N)
    output=$("$DESKSLIM" "$@" 2>&1)
    rc=$?
    ms=$((($(date +%s%N) - start) / 1000000))
    check "exit code of deskslim $*" 1 "$rc" && check "output of deskslim $*" "" "$output" &&
        { [ "$ms" -lt 2500 ] || check "time of deskslim $*" "under 2500 ms" "$ms ms"; }
}

selected() { [ ${#ONLY[@]} -eq 0 ] || [[ " ${ONLY[*]} " == *" $1 "* ]]; }

run_test() { # run_test NAME DESKTOP
    if "$1"; then
        echo "ok   $2 $1"
        passed=$((passed + 1))
    else
        echo "FAIL $2 $1"
        failed=$((failed + 1))
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
