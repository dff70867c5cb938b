#!/usr/bin/env bash
# End-to-end tests of /TOGGLE, --help and --version on private Xvfb
# displays, with openbox and with no window manager, judged with xwininfo
# and xprop. The toggle's note lives in a private runtime folder.
#   toggle.sh DESKSLIM TESTWINDOW VERSION
set -uo pipefail
DESKSLIM=$1
TESTWINDOW=$2
VERSION=$3
. "$(dirname "$0")/../../scripts/x11.sh"
. "$(dirname "$0")/../../scripts/wm.sh"
. "$(dirname "$0")/lib.sh"

RUNTIME=$(mktemp -d)
export XDG_RUNTIME_DIR=$RUNTIME
trap 'wm_stop; rm -rf "$RUNTIME"' EXIT

# Waits until the window's outer width is the one given.
wait_width() { # wait_width WINDOW WIDTH
    local i
    for i in $(seq 100); do
        [ "$(width_of "$1")" = "$2" ] && return 0
        sleep 0.02
    done
    check "width of $1" "$2" "$(width_of "$1")"
}

# toggle_to WINDOW WIDTH CORNER [ARGS...]: one toggle, to the width given,
# the corner kept.
toggle_to() {
    local window=$1 width=$2 corner=$3
    shift 3
    run_deskslim /TOGGLE "$@" && wait_width "$window" "$width" &&
        check "corner after a toggle to $width" "$corner" "$(corner_of "$window")"
}

test_toggle_narrows_and_widens_back() {
    local w wide corner
    open_window 400 300 100 100 || return 1
    w=$WIN
    wide=$(width_of "$w")
    corner=$(corner_of "$w")
    toggle_to "$w" 70 "$corner" && toggle_to "$w" "$wide" "$corner" && toggle_to "$w" 70 "$corner" &&
        toggle_to "$w" "$wide" "$corner"
}

test_toggle_with_a_size() {
    local w wide corner
    open_window 400 300 100 100 || return 1
    w=$WIN
    wide=$(width_of "$w")
    corner=$(corner_of "$w")
    run_deskslim /SIZE:120 -t && wait_width "$w" 120 &&
        check corner "$corner" "$(corner_of "$w")" &&
        run_deskslim /T /S:120 && wait_width "$w" "$wide"
}

test_resized_by_the_user_is_narrowed_again() {
    local w corner resized
    open_window 400 300 100 100 || return 1
    w=$WIN
    corner=$(corner_of "$w")
    toggle_to "$w" 70 "$corner" || return 1
    xdotool windowsize "$w" 500 300 2>/dev/null
    local i
    for i in $(seq 100); do
        resized=$(width_of "$w")
        [ "$resized" -gt 400 ] && break
        sleep 0.02
    done
    [ "$resized" -gt 400 ] || { check "width after the user's resize" "over 400" "$resized"; return 1; }
    corner=$(corner_of "$w")
    toggle_to "$w" 70 "$corner" && toggle_to "$w" "$resized" "$corner"
}

# Raises the window to the top, where deskslim finds it.
raise_window() {
    if [ -z "$WM" ]; then
        xdotool windowraise "$1" 2>/dev/null # done once xdotool has closed its connection
        return
    fi
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    local i
    for i in $(seq 100); do
        [ "$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*[#,] //')" = "$1" ] && return 0
        sleep 0.02
    done
    echo "    $1 did not come on top"
    return 1
}

test_other_windows_keep_their_own_note() {
    local first second firstWide corner
    open_window 400 300 100 100 || return 1
    first=$WIN
    firstWide=$(width_of "$first")
    corner=$(corner_of "$first")
    toggle_to "$first" 70 "$corner" || return 1
    open_window 400 300 100 100 || return 1
    second=$WIN
    # The second window was never narrowed: a toggle narrows it.
    toggle_to "$second" 70 "$(corner_of "$second")" &&
        check "first window's width" 70 "$(width_of "$first")" &&
        raise_window "$first" && toggle_to "$first" "$firstWide" "$corner"
}

# answers ARGS...: deskslim answers on standard output with exit code 0,
# nothing on standard error; prints the answer.
answers() {
    local out err rc
    err=$(mktemp)
    out=$("$DESKSLIM" "$@" 2>"$err")
    rc=$?
    check "exit code of deskslim $*" 0 "$rc" && check "standard error of deskslim $*" "" "$(cat "$err")"
    rc=$?
    rm -f "$err"
    echo "$out"
    return "$rc"
}

test_help_and_version_touch_no_window() {
    local w wide before form out
    open_window 400 300 100 100 || return 1
    w=$WIN
    wide=$(width_of "$w")
    before=$(x11_geometry "$w")
    for form in --help -h "/?"; do
        out=$(answers "$form") || return 1
        [[ "$out" == Usage:\ deskslim* ]] || check "first line of $form" "Usage: deskslim ..." "${out%%$'\n'*}" ||
            return 1
        [[ "$out" == *"man deskslim"* ]] || check "manual in $form" "man deskslim" "$out" || return 1
        [[ "$out" == *"/TOGGLE"* ]] || check "/TOGGLE in $form" "/TOGGLE" "$out" || return 1
    done
    out=$(answers --version) && check version "deskslim $VERSION" "$out" || return 1
    out=$(answers /SIZE:120 --help) || return 1
    check "window after --help and --version" "$before" "$(x11_geometry "$w")" || return 1
    check "width" "$wide" "$(width_of "$w")" || return 1
    out=$(DISPLAY= answers --version) && check "version without a display" "deskslim $VERSION" "$out" ||
        return 1
    [ ! -e "$RUNTIME/deskslim" ] || check "notes after --help" none "$(ls "$RUNTIME/deskslim")"
}

tests=(
    test_toggle_narrows_and_widens_back
    test_toggle_with_a_size
    test_resized_by_the_user_is_narrowed_again
    test_other_windows_keep_their_own_note
    test_help_and_version_touch_no_window
)
for WM in openbox ""; do
    for t in "${tests[@]}"; do
        rm -rf "${RUNTIME:?}/deskslim"
        x11_start || exit 1
        [ -z "$WM" ] || wm_start "$WM" || exit 1
        run_test "$t" "${WM:-bare}"
        wm_stop
    done
done
finish
