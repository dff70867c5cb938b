# Shared by the X11 end-to-end tests: private displays and window managers
# (scripts/x11.sh, scripts/wm.sh), windows of the test client, and geometry
# as xwininfo and xprop report it. Uses DESKSLIM, TESTWINDOW and WM (a window
# manager's name, or empty for none).
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x11.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wm.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
LIMIT_MS=3000
AFTER_RUN=settle_windows

WINDOW_PIDS=()
WINDOW_IDS=()

# No question to the X server hangs a test: one the server never answers (a
# window manager holding it grabbed) fails within X11_QUERY_SECONDS, and the
# test's output says which, even where the call was silenced, rather than the
# test being stopped by ctest with nothing said.
X11_QUERY_SECONDS=10
for tool in xprop xwininfo xdotool wmctrl; do
    eval "$tool() { bounded_query $tool \"\$@\"; }"
done
bounded_query() {
    timeout -k 1 "$X11_QUERY_SECONDS" "$@"
    local rc=$?
    [ "$rc" != 124 ] && [ "$rc" != 137 ] ||
        echo "    '$*' had no answer from the X server in $X11_QUERY_SECONDS s" >&"$TEST_ERR_FD"
    return "$rc"
}

rect_of() { x11_geometry "$1"; }

# The X property that holds /TOGGLE's note on a window.
NOTE_PROPERTY=_DESKSLIM_NOTE

# display_form openbox|bare DESKSLIM TESTWINDOW ...: the first arguments of
# the scripts that run each test on a display of its own, with openbox or
# with no window manager: LABEL is the word, WM the window manager or empty.
display_form() {
    LABEL=$1
    WM=$1
    [ "$WM" != bare ] || WM=
    DESKSLIM=$2
    TESTWINDOW=$3
}

# Starts a display of the form asked for (display_form).
start_display() { x11_start && { [ -z "$WM" ] || wm_start "$WM"; }; }

# The window's own inside, border and decoration left out, as
# "LEFT TOP WIDTH HEIGHT" on screen.
inner_of() {
    xwininfo -id "$1" 2>/dev/null | sed -n -e 's/.*Absolute upper-left [XY]: *//p' \
        -e 's/^ *Width: *//p' -e 's/^ *Height: *//p' | tr '\n' ' ' | sed 's/ $//'
}

states_of() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= //p'; }

# The window manager's active window (_NET_ACTIVE_WINDOW), or the input
# focus where it names none.
active_window() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] && [ "$id" != 0x0 ] || id=$(xdotool getwindowfocus 2>/dev/null)
    printf '0x%x\n' "${id:-0}"
}

# open_window WIDTH HEIGHT X Y [OPTION...]: opens a window of the test client
# (its options are in testwindow.cpp) and waits until it is managed and
# placed; leaves its id in WIN and its process in WIN_PID.
open_window() {
    local out
    out=$(mktemp)
    spawn WINDOW_PIDS "$TESTWINDOW" deskslim-test "$@" >"$out" 2>/dev/null
    WIN_PID=$SPAWNED_PID
    X11_PIDS+=("$WIN_PID")
    WIN=
    wait_until 10 eval 'read -r WIN <"$out"'
    rm -f "$out"
    [ -n "$WIN" ] || { echo "    the test window did not start"; return 1; }
    wait_managed
}

# open_program NAME COMMAND...: starts another X program whose window has
# the title NAME, and waits for it as open_window does.
open_program() {
    local name=$1
    shift
    spawn WINDOW_PIDS "$@" >/dev/null 2>&1
    X11_PIDS+=("$SPAWNED_PID")
    WIN=
    wait_until 10 x11_named "$name" || { echo "    $1 did not open its window"; return 1; }
    WIN=$X11_WINDOW
    wait_managed
}

# Waits (at most 10 s) until the window manager manages WIN (WM_STATE, and
# its extents where it publishes them) and has placed it; without a window
# manager, until WIN is viewable.
wait_managed() {
    WINDOW_IDS+=("$WIN")
    if ! wait_until 10 managed "$WIN"; then
        echo "    the window manager did not manage the window"
        return 1
    fi
    wait_settled "$WIN"
}
managed() {
    { [ -z "${WM:-}" ] || xprop -id "$1" WM_STATE 2>/dev/null | grep -q Normal; } &&
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable &&
        { ! xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_FRAME_EXTENTS ||
            xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
}

# Closes every window the test opened.
close_windows() {
    stop_some X11_PIDS "${WINDOW_PIDS[@]}"
    WINDOW_PIDS=()
    WINDOW_IDS=()
}

# Stops the display and everything on it (wm_stop), and forgets the windows.
# Never fails.
stop_display() {
    close_windows
    wm_stop
}

# wait_state WINDOW STATE[,STATE]: waits until the window is in each of the
# states (wmctrl's names) and has settled there.
wait_state() {
    local wanted
    wanted=$(tr a-z, A-Z' ' <<<"$2")
    if ! wait_until 5 in_states "$1" "$wanted"; then
        echo "    the window did not become $2"
        return 1
    fi
    wait_settled "$1"
}
in_states() { # in_states WINDOW "STATE..."
    local state states
    states=$(states_of "$1")
    for state in $2; do
        [[ $states == *"_NET_WM_STATE_$state"* ]] || return 1
    done
}

# Makes the window the one the user works in: active and on top. Where the
# focus follows the pointer (POINTER_FOCUS set), by moving the pointer over
# it.
make_active() {
    if [ -n "${POINTER_FOCUS:-}" ]; then
        local x y
        read -r x y _ <<<"$(inner_of "$1")"
        xdotool mousemove $((x + 10)) $((y + 10))
    elif xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; then
        wmctrl -i -a "$1"
    else
        xdotool windowraise "$1" windowfocus "$1"
    fi
    wait_until 5 is_active "$1" && wait_until 5 has_focus "$1" ||
        { echo "    the window did not become active"; return 1; }
}
is_active() { [ "$(active_window)" = "$1" ]; }
# has_focus WINDOW: the input focus is in the window or its frame (a window
# manager may name a window active before it moves the focus there).
has_focus() {
    local focus
    focus=$(printf '0x%x' "$(xdotool getwindowfocus 2>/dev/null)")
    [ "$focus" = "$1" ] || [ "$(x11_frame "$focus")" = "$(x11_frame "$1")" ]
}

# narrows_keeping_corner WIDTH: deskslim without arguments makes a 400x300
# window WIDTH wide, keeping its height and lower-left corner, and active.
narrows_keeping_corner() {
    local w corner height
    open_window 400 300 100 100 || return 1
    w=$WIN
    corner=$(corner_of "$w") && height=$(height_of "$w") || return 1
    run_deskslim || return 1
    check width "$1" "$(width_of "$w")" &&
        check "lower-left corner" "$corner" "$(corner_of "$w")" &&
        check height "$height" "$(height_of "$w")" &&
        check "active window" "$w" "$(active_window)"
}

# narrows_the_older_of_two WIDTH MAKE_ACTIVE: of two windows, the older,
# made the one the user works in by the command MAKE_ACTIVE WINDOW, is
# narrowed to WIDTH and stays active; the other keeps its width.
narrows_the_older_of_two() {
    local older newer newerWidth
    open_window 300 200 50 50 || return 1
    older=$WIN
    open_window 300 200 500 300 || return 1
    newer=$WIN
    newerWidth=$(width_of "$newer") || return 1
    "$2" "$older" || return 1
    run_deskslim || return 1
    check "width of the older window" "$1" "$(width_of "$older")" &&
        check "width of the newer window" "$newerWidth" "$(width_of "$newer")" &&
        check "active window" "$older" "$(active_window)"
}

# Waits until the window manager has settled every test window still there.
settle_windows() {
    local window
    for window in "${WINDOW_IDS[@]}"; do
        xwininfo -id "$window" >/dev/null 2>&1 && wait_settled "$window"
    done
    return 0
}
