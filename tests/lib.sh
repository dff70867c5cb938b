# Shared by the end-to-end test scripts: running deskslim as a hotkey would,
# judging the run and the windows, and running and counting the tests.
# Sourced after the desktop's own scripts/*.sh. Expects DESKSLIM; reads
#   LIMIT_MS  how long a run may take (default 2500: the run's 2 s deadline
#             and some slack for a loaded machine)
#   AFTER_RUN a command run after each good run: a wait for the desktop to
#             finish what was asked
#   ONLY      the test names asked for (an array; every test when empty)
#   LIST_TESTS when set, run_tests only prints the names of the tests asked
#             for, one a line, and finish ends the script with 0 (CMake
#             makes an entry of each)
# and calls what the script defines:
#   rect_of WINDOW  the window's outer frame on screen as "LEFT TOP WIDTH
#                   HEIGHT", as the desktop's own tools report it; nothing,
#                   and a failure, when the window cannot be read
#   before_test TEST, after_test TEST  (optional) run around each test by
#                   run_tests
#
# A test is a function test_NAME that returns 0 when it passes, named in the
# script's run_tests call; CMake makes an entry of it where the script's
# entries come from deskslim_script_tests (tests/CMakeLists.txt).
#
# A value a test compares with later is taken as `corner=$(corner_of W) ||
# return 1`: a window that cannot be read then fails the test, rather than
# its empty reading matching the empty reading after.

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"

# Every test script runs in a sandbox of its own (it sources
# scripts/sandbox.sh first), which gives it a home, XDG folders and a
# runtime folder of its own, and ends whatever it leaves running.
if [ -z "${DESKSLIM_SANDBOX:-}" ]; then
    echo "$0 runs outside a sandbox: it must source scripts/sandbox.sh first" >&2
    exit 2
fi

# on_private_bus "$@": first thing after the sourcing in a script whose
# tests share a session bus of their own: runs the script again under
# dbus-run-session, unless it runs there already.
on_private_bus() {
    [ -z "${DESKSLIM_PRIVATE_BUS:-}" ] || return 0
    local status=0
    # The bus daemon may not raise its file limit in a container, and says so.
    DESKSLIM_PRIVATE_BUS=1 dbus-run-session -- "$BASH" "$0" "$@" 2>&1 |
        { grep -v 'Failed to set fd limit' || true; } || status=$?
    exit "$status"
}

# The script's own standard error, for a helper's word that must be seen even
# where the call it came from was silenced (2>/dev/null).
exec {TEST_ERR_FD}>&2

passed=0
failed=0

check() { # check DESCRIPTION EXPECTED ACTUAL
    [ "$2" = "$3" ] && return 0
    echo "    $1: expected [$2], got [$3]"
    return 1
}

# check_range DESCRIPTION LOW HIGH ACTUAL: LOW <= ACTUAL <= HIGH, integers.
check_range() {
    [[ $4 =~ ^-?[0-9]+$ ]] && [ "$4" -ge "$2" ] && [ "$4" -le "$3" ] && return 0
    echo "    $1: expected [$2..$3], got [$4]"
    return 1
}

# Runs deskslim; fails unless it ends with 1, prints nothing and ends within
# LIMIT_MS (a hang is stopped after 10 s). Leaves the time it took, in
# milliseconds, in RUN_MS.
run_deskslim() {
    local output start rc limit=${LIMIT_MS:-2500}
    start=${EPOCHREALTIME//[!0-9]/}
    output=$(timeout 10 "$DESKSLIM" "$@" 2>&1)
    rc=$?
    RUN_MS=$(((${EPOCHREALTIME//[!0-9]/} - start) / 1000))
    check "exit code of deskslim $*" 1 "$rc" && check "output of deskslim $*" "" "$output" &&
        { [ "$RUN_MS" -lt "$limit" ] || check "time of deskslim $*" "under $limit ms" "$RUN_MS ms"; } ||
        return 1
    [ -z "${AFTER_RUN:-}" ] || $AFTER_RUN
}

# Runs deskslim with --verbose as run_deskslim runs it, but for what it
# tells on standard error, which it leaves in TOLD: it ends with 1, within
# LIMIT_MS, and prints nothing on standard output.
run_told() {
    local output errors rc start limit=${LIMIT_MS:-2500}
    errors=$(mktemp)
    start=${EPOCHREALTIME//[!0-9]/}
    output=$(timeout 10 "$DESKSLIM" --verbose "$@" 2>"$errors")
    rc=$?
    RUN_MS=$(((${EPOCHREALTIME//[!0-9]/} - start) / 1000))
    TOLD=$(<"$errors")
    rm -f "$errors"
    check "exit code of deskslim --verbose $*" 1 "$rc" &&
        check "standard output of deskslim --verbose $*" "" "$output" &&
        { [ "$RUN_MS" -lt "$limit" ] || check "time of deskslim $*" "under $limit ms" "$RUN_MS ms"; }
}

# check_told TEXT...: each TEXT stands in a line of what the last run_told
# told.
check_told() {
    local text
    for text in "$@"; do
        grep -qF -- "$text" <<<"$TOLD" && continue
        echo "    told: expected a line with [$text], got:"
        sed 's/^/      /' <<<"$TOLD"
        return 1
    done
}

# told_without_library LIBRARY ARGS...: run_told ARGS in a private mount
# namespace in which the shared library LIBRARY (a file name the dynamic
# linker finds, or a path) reads as empty, so that loading it fails. Ends
# with 2, doing nothing, where no such namespace can be made (not root).
told_without_library() {
    local library=$1
    shift
    [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null || return 2
    if [[ $library != /* ]]; then
        library=$(ldconfig -p | awk -v name="$library" '$1 == name { print $NF; exit }')
    fi
    library=$(readlink -f "$library") && [ -f "$library" ] || return 1
    local wrapper rc=0
    wrapper=$(mktemp)
    # shellcheck disable=SC2016 # expanded by the wrapper's shell
    printf '#!/bin/sh\nexec unshare -m sh -c %s - %q %q "$@"\n' \
        "'mount --bind /dev/null \"\$1\" && shift && exec \"\$@\"'" "$library" "$DESKSLIM" \
        >"$wrapper"
    chmod +x "$wrapper"
    DESKSLIM=$wrapper run_told "$@" || rc=$?
    rm -f "$wrapper"
    return "$rc"
}

# --- geometry, from the desktop's rect_of ---

# read_rect WINDOW: the window's rect_of in RECT (four integers).
read_rect() {
    local text
    text=$(rect_of "$1") || return 1
    read -r -a RECT <<<"$text"
    [ ${#RECT[@]} -eq 4 ] && [[ "${RECT[*]}" =~ ^-?[0-9]+\ -?[0-9]+\ [0-9]+\ [0-9]+$ ]]
}

left_of() { read_rect "$1" && echo "${RECT[0]}"; }
width_of() { read_rect "$1" && echo "${RECT[2]}"; }
height_of() { read_rect "$1" && echo "${RECT[3]}"; }

# The left edge and the bottom edge on screen: the corner deskslim keeps.
corner_of() { read_rect "$1" && echo "${RECT[0]} $((RECT[1] + RECT[3]))"; }

# wait_settled WINDOW: waits (at most 5 s) until the window's rect reads the
# same twice in a row, 50 ms apart: the desktop has done what it was asked.
wait_settled() { wait_steady 0.05 rect_of "$1"; }

# wait_steady PAUSE COMMAND...: waits (at most 5 s) until COMMAND prints the
# same text, not empty, twice in a row, PAUSE seconds apart.
wait_steady() {
    STEADY_LAST=
    wait_until 5 steady "$@"
}
steady() {
    local pause=$1 now
    shift
    now=$("$@") && [ -n "$now" ] || return 1
    [ "$now" = "$STEADY_LAST" ] && return 0
    STEADY_LAST=$now
    sleep "$pause"
    return 1
}

# check_soon DESCRIPTION EXPECTED COMMAND...: as check, with what COMMAND
# prints, asked again until it is EXPECTED for at most 5 s: for a desktop
# that shows a change only once its client has drawn at the new size, or a
# key daemon that runs deskslim in its own time.
check_soon() {
    local description=$1 expected=$2
    shift 2
    wait_until 5 prints "$expected" "$@" || check "$description" "$expected" "$("$@")"
}

# --- running the tests ---

selected() { [ -z "${ONLY[*]-}" ] || [[ " ${ONLY[*]} " == *" $1 "* ]]; }

# run_tests LABEL TEST...: runs each test asked for, one after the other,
# each in a subshell of its own, which keeps what a test exports or starts
# to itself: before_test (a failure there fails the test), the test, then
# after_test.
run_tests() {
    local label=$1 t status
    shift
    for t in "$@"; do
        selected "$t" || continue
        if [ -n "${LIST_TESTS:-}" ]; then
            echo "$t"
            continue
        fi
        status=0
        (
            prepared_test "$t" || status=$?
            after_one "$t"
            exit "$status"
        ) || status=$?
        count_test "$status" "$t" "$label"
    done
}
prepared_test() {
    if declare -F before_test >/dev/null && ! before_test "$1"; then
        echo "    its desktop did not start"
        return 1
    fi
    "$1"
}
after_one() { ! declare -F after_test >/dev/null || after_test "$1"; }
count_test() { # count_test STATUS NAME [LABEL]
    if [ "$1" = 0 ]; then
        echo "ok   ${3:+$3 }$2"
        passed=$((passed + 1))
    else
        echo "FAIL ${3:+$3 }$2"
        failed=$((failed + 1))
    fi
}

finish() {
    [ -z "${LIST_TESTS:-}" ] || exit 0
    echo "$passed passed, $failed failed"
    [ $((passed + failed)) -gt 0 ] || echo "no test ran: none of those asked for is known"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}
