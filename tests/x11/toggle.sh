#!/usr/bin/env bash
# End-to-end tests of /TOGGLE, --help and --version on private Xvfb
# displays, with openbox and with no window manager, judged with xwininfo
# and xprop. The toggle's note lives in a private runtime folder.
#   toggle.sh openbox|bare DESKSLIM TESTWINDOW VERSION [TEST...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
. "$(dirname "$0")/lib.sh"
display_form "$@"
VERSION=$4
shift 4
ONLY=("$@")

RUNTIME=$XDG_RUNTIME_DIR # the sandbox's own
RUN_PIDS=() # the runs of a round started together

# toggle_to WINDOW WIDTH CORNER [ARGS...]: one toggle, to the width given,
# the corner kept.
toggle_to() {
    local window=$1 width=$2 corner=$3
    shift 3
    run_deskslim /TOGGLE "$@" && check_soon "width after a toggle" "$width" width_of "$window" &&
        check "corner after a toggle to $width" "$corner" "$(corner_of "$window")"
}

test_toggle_narrows_and_widens_back() {
    local w wide corner
    open_window 400 300 100 100 || return 1
    w=$WIN
    wide=$(width_of "$w") && corner=$(corner_of "$w") || return 1
    toggle_to "$w" 70 "$corner" && toggle_to "$w" "$wide" "$corner" && toggle_to "$w" 70 "$corner" &&
        toggle_to "$w" "$wide" "$corner"
}

test_toggle_with_a_size() {
    local w wide corner
    open_window 400 300 100 100 || return 1
    w=$WIN
    wide=$(width_of "$w") && corner=$(corner_of "$w") || return 1
    run_deskslim /SIZE:120 -t && check_soon width 120 width_of "$w" &&
        check corner "$corner" "$(corner_of "$w")" &&
        run_deskslim /T /S:120 && check_soon "width after the second toggle" "$wide" width_of "$w"
}

test_resized_by_the_user_is_narrowed_again() {
    local w corner resized
    open_window 400 300 100 100 || return 1
    w=$WIN
    corner=$(corner_of "$w") || return 1
    toggle_to "$w" 70 "$corner" || return 1
    xdotool windowsize "$w" 500 300 2>/dev/null
    wait_until 2 wider_than "$w" 400 || { check "width after the user's resize" "over 400" "$(width_of "$w")"; return 1; }
    wait_settled "$w"
    resized=$(width_of "$w") && corner=$(corner_of "$w") || return 1
    toggle_to "$w" 70 "$corner" && toggle_to "$w" "$resized" "$corner"
}

wider_than() { local width; width=$(width_of "$1") && [ "$width" -gt "$2" ]; }

# Makes the window the one the user works in: on top, with the focus.
raise_window() {
    if [ -z "$WM" ]; then
        # Done once xdotool has closed its connection.
        xdotool windowraise "$1" windowfocus "$1" 2>/dev/null
        return
    fi
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    wait_until 5 on_top "$1" || { echo "    $1 did not come on top"; return 1; }
}
on_top() { [ "$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*[#,] //')" = "$1" ]; }

test_other_windows_keep_their_own_note() {
    local first second firstWide corner
    open_window 400 300 100 100 || return 1
    first=$WIN
    firstWide=$(width_of "$first") && corner=$(corner_of "$first") || return 1
    toggle_to "$first" 70 "$corner" || return 1
    open_window 400 300 100 100 || return 1
    second=$WIN
    # The second window was never narrowed: a toggle narrows it.
    local secondCorner
    secondCorner=$(corner_of "$second") || return 1
    raise_window "$second" && toggle_to "$second" 70 "$secondCorner" &&
        check "first window's width" 70 "$(width_of "$first")" &&
        raise_window "$first" && toggle_to "$first" "$firstWide" "$corner"
}

# The toggle's note on the window, as "BEFORE, AFTER", or "none" (a note
# of zeros is none).
note_of() {
    local note
    note=$(xprop -id "$1" "$NOTE_PROPERTY" 2>/dev/null | sed -n 's/.*(CARDINAL) = //p')
    [ -n "$note" ] && [ "$note" != "0, 0" ] || note=none
    echo "$note"
}

# toggles_at_once COUNT: COUNT /TOGGLE runs started together on one window,
# 40 rounds. Each run ends with 1 and prints nothing, and each round leaves
# the window narrowed with its note, or as wide as it was with none: never
# a note that took one run's 10 px step for the width before.
toggles_at_once() {
    local count=$1 w wide corner round i pid rc out
    open_window 400 300 100 100 || return 1
    w=$WIN
    wide=$(width_of "$w") && corner=$(corner_of "$w") || return 1
    out=$RUNTIME/runs.out
    for ((round = 1; round <= 40; round++)); do
        : >"$out"
        for ((i = 0; i < count; i++)); do
            spawn RUN_PIDS timeout 10 "$DESKSLIM" /TOGGLE >>"$out" 2>&1
        done
        for pid in "${RUN_PIDS[@]}"; do
            wait "$pid"
            rc=$?
            [ "$rc" = 1 ] || check "round $round: exit code of a run" 1 "$rc" || break
        done
        RUN_PIDS=()
        [ "$rc" = 1 ] && check "round $round: what the runs printed" "" "$(cat "$out")" || return 1
        settle_windows
        case "$(width_of "$w") $(note_of "$w")" in
        "70 $wide, 70" | "$wide none") ;;
        *)
            check "round $round: width and note" "70 and $wide, 70, or $wide and none" \
                "$(width_of "$w") and $(note_of "$w")"
            return 1
            ;;
        esac
        check "round $round: corner" "$corner" "$(corner_of "$w")" || return 1
    done
}

test_two_toggles_at_once() { toggles_at_once 2; }
test_twenty_toggles_at_once() { toggles_at_once 20; }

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
    wide=$(width_of "$w") && before=$(rect_of "$w") || return 1
    for form in --help -h "/?"; do
        out=$(answers "$form") || return 1
        [[ "$out" == Usage:\ deskslim* ]] || check "first line of $form" "Usage: deskslim ..." "${out%%$'\n'*}" ||
            return 1
        [[ "$out" == *"man deskslim"* ]] || check "manual in $form" "man deskslim" "$out" || return 1
        [[ "$out" == *"/TOGGLE"* ]] || check "/TOGGLE in $form" "/TOGGLE" "$out" || return 1
    done
    # The version, then the desktops built in, X11 among them.
    out=$(answers --version) && check version "deskslim $VERSION" "${out%%$'\n'*}" || return 1
    [[ $out == *$'\n'"desktops: "*X11 ]] || check "desktops in --version" "desktops: ..., X11" "$out" ||
        return 1
    out=$(answers /SIZE:120 --help) || return 1
    check "window after --help and --version" "$before" "$(rect_of "$w")" || return 1
    check "width" "$wide" "$(width_of "$w")" || return 1
    out=$(DISPLAY='' answers --version) &&
        check "version without a display" "deskslim $VERSION" "${out%%$'\n'*}" || return 1
    [ ! -e "$RUNTIME/deskslim" ] || check "notes after --help" none "$(ls "$RUNTIME/deskslim")"
}

tests=(
    test_toggle_narrows_and_widens_back
    test_toggle_with_a_size
    test_resized_by_the_user_is_narrowed_again
    test_other_windows_keep_their_own_note
    test_help_and_version_touch_no_window
    test_two_toggles_at_once
    test_twenty_toggles_at_once
)
before_test() {
    rm -rf "${RUNTIME:?}/deskslim"
    start_display
}
after_test() { stop_display; }
run_tests "$LABEL" "${tests[@]}"
finish
