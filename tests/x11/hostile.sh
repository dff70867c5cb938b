#!/usr/bin/env bash
# deskslim against hostile X peers that need no real window manager: fake X
# servers that are silent, stall, close or lie about lengths; a fake window
# manager that keeps a wrong stacking list, reparents without EWMH or
# ignores what it advertises; windows with odd or wrong-typed properties.
# Each case ends with exit code 1, prints nothing, keeps within the run's
# deadline, and leaves the geometry xwininfo shows.
#   hostile.sh DESKSLIM TESTWINDOW FAKEWM FAKESERVER NOTETEST CASE
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
DESKSLIM=$1
TESTWINDOW=$2
FAKEWM=$3
FAKESERVER=$4
NOTETEST=$5
CASE=$6
WM=
. "$(dirname "$0")/lib.sh"
WORK=$(mktemp -d) # what the fake peers print

BOUND_MS=3000 # the run's 2 s deadline and the start of a process

# Waits, at most 20 s (a fake with thousands of windows to make, on a loaded
# machine), until FILE's first line is there; prints it.
first_line() {
    local file=$1
    FIRST_LINE=
    wait_until 20 eval 'read -r FIRST_LINE <"$file"'
    echo "$FIRST_LINE"
}

# start_fakeserver MODE: a fake X server on a free display; DISPLAY names
# it and SERVER_LOG collects what it saw.
start_fakeserver() {
    SERVER_LOG=$WORK/server.log
    spawn X11_PIDS "$FAKESERVER" "$1" >"$SERVER_LOG" 2>/dev/null
    local number
    number=$(first_line "$SERVER_LOG")
    [ -n "$number" ] || { echo "    the fake server did not start"; return 1; }
    export DISPLAY=":$number"
}

start_fakewm() { # start_fakewm OPTION...
    local out=$WORK/fakewm.out
    spawn X11_PIDS "$FAKEWM" "$@" >"$out" 2>/dev/null
    check "fake window manager" ready "$(first_line "$out")"
}

# Waits until the fake window manager lists the window.
wait_listed() {
    wait_until 5 listed "$1" || { echo "    $1 never appeared in the stacking list"; return 1; }
}
listed() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -qi "$1"; }

ends_in_time() { # ends_in_time [ARGS...]
    run_deskslim "$@" || return 1
    [ "$RUN_MS" -lt "$BOUND_MS" ] || check "time of deskslim $*" "under $BOUND_MS ms" "$RUN_MS ms"
}

width_of_inner() { inner_of "$1" | cut -d' ' -f3; }

# narrowed TARGET OTHER OTHER_WIDTH: deskslim made TARGET 70 px wide and
# left OTHER as it was.
narrowed() {
    ends_in_time || return 1
    check "width of the target" 70 "$(width_of_inner "$1")" &&
        check "width of the other window" "$3" "$(width_of_inner "$2")"
}

no_foreign_windows() {
    check "windows named that the server never gave out" 0 "$(grep -c foreign "$SERVER_LOG")"
}

# --- fake servers ---

case_server_silent() { start_fakeserver silent && ends_in_time; }
case_server_stalls_after_setup() { start_fakeserver stall && ends_in_time; }
case_server_short_reply() { start_fakeserver short-reply && ends_in_time; }

# A closed connection must not end deskslim with SIGPIPE, in any run.
case_server_closes_after_setup() {
    start_fakeserver close || return 1
    local i
    for i in $(seq 20); do
        ends_in_time /RESTORE || return 1
    done
}

# xcb would print the reason; deskslim prints nothing.
case_server_refuses() { start_fakeserver refuse && ends_in_time; }

case_server_lies_about_lengths() {
    start_fakeserver lie && ends_in_time && ends_in_time /RESTORE && no_foreign_windows
}

# The i3 probe reads the root on the connection the X11 desktop then uses.
case_one_connection_a_run() {
    start_fakeserver lie && ends_in_time &&
        check "connections of one run" 1 "$(grep -c '^connection$' "$SERVER_LOG")"
}

# The setup counts two screens and holds one; the second is asked for.
case_server_lies_in_setup() {
    start_fakeserver lie-setup && DISPLAY="$DISPLAY.1" ends_in_time && no_foreign_windows
}

case_server_stopped() {
    x11_start || return 1
    open_window 400 300 100 100 || return 1
    kill -STOP "$X11_SERVER_PID"
    AFTER_RUN='' ends_in_time # nothing else may ask the stopped server
    local result=$?
    kill -CONT "$X11_SERVER_PID"
    return $result
}

# --- the authority file, the lock and titles ---

# be16 N: N as two bytes, the higher first.
be16() { printf "\\x$(printf %02x $(($1 >> 8)))\\x$(printf %02x $(($1 & 255)))"; }
# auth_entry FAMILY ADDRESS NUMBER: an authority entry with the test's cookie.
AUTH_COOKIE=deskslim-cookie!
auth_entry() {
    be16 "$1" && be16 ${#2} && printf %s "$2" && be16 ${#3} && printf %s "$3" &&
        be16 18 && printf MIT-MAGIC-COOKIE-1 && be16 16 && printf %s "$AUTH_COOKIE"
}

# The authority file is read as xcb would read it, but only as a regular
# file of bounded size: a FIFO, a device, a folder or a huge sparse file
# ends the run at once without a cookie, and a run started beside it takes
# the lock. A table: the client's authority file, and what --verbose tells.
case_authority_file() {
    local a=$WORK/auth file told number start rc runtime=$WORK/run
    auth_entry 256 "$(hostname)" 0 >"$a.server"
    x11_start 1024x768 -auth "$a.server" || return 1
    number=${DISPLAY#:}
    auth_entry 256 "$(hostname)" "$number" >"$a.local"
    export XAUTHORITY=$a.local # for the test's own clients
    open_window 400 300 100 100 || return 1
    local w=$WIN
    auth_entry 65535 "" "" >"$a.wild"
    auth_entry 256 "$(hostname)" "$((number + 1))" >"$a.other"
    mkfifo "$a.fifo" && mkdir "$a.folder" && truncate -s 16G "$a.sparse" &&
        mkdir -m 700 "$runtime" || return 1
    while read -r file told; do
        [[ $file == /* ]] || file=$a.$file
        xdotool windowsize "$w" 400 300 && settle_windows || return 1
        start=${EPOCHREALTIME//[!0-9]/}
        XDG_RUNTIME_DIR=$runtime XAUTHORITY=$file timeout 10 "$DESKSLIM" --verbose 2>"$WORK/told" &
        local run=$!
        XDG_RUNTIME_DIR=$runtime XAUTHORITY=$a.local run_told && check_told "lock: taken" || return 1
        rc=0
        wait "$run" || rc=$?
        check "exit code with XAUTHORITY=$file" 1 "$rc" &&
            check_range "ms with XAUTHORITY=$file" 0 2500 $(((${EPOCHREALTIME//[!0-9]/} - start) / 1000)) &&
            TOLD=$(<"$WORK/told") && check_told "${told//_/ }" || return 1
    done <<TABLE
local  x11: chosen
wild   x11: chosen
other  (no_cookie_for_it_in_the_authority_file)
fifo   the_authority_file_$a.fifo:_a_FIFO_or_a_socket,_not_a_file
/dev/zero the_authority_file_/dev/zero:_a_device,_not_a_file
/dev/urandom the_authority_file_/dev/urandom:_a_device,_not_a_file
folder the_authority_file_$a.folder:_a_folder,_not_a_file
sparse the_authority_file_$a.sparse:_larger_than_any_authority_file
TABLE
    check "the lock's folder" lock "$(ls "$runtime/deskslim")"
}

# Without a runtime folder, runs started together still wait for each
# other: 5 /TOGGLE at once, 20 rounds, never leave a strip (a run that took
# another's 10 px step for the width before).
case_toggles_at_once_without_runtime_folder() {
    WM=openbox
    x11_start && wm_start openbox && open_window 400 300 100 100 || return 1
    local w=$WIN round i rc width pids
    for ((round = 1; round <= 20; round++)); do
        pids=()
        for ((i = 0; i < 5; i++)); do
            timeout 10 "$DESKSLIM" /TOGGLE &
            pids+=($!)
        done
        for i in "${pids[@]}"; do
            rc=0
            wait "$i" || rc=$?
            check "round $round: exit code" 1 "$rc" || return 1
        done
        settle_windows
        width=$(width_of_inner "$w") || return 1
        [ "$width" -gt 12 ] || check "round $round: width" "more than 12 px" "$width px" || return 1
    done
}

# --verbose tells a title with none of the characters that act on a
# terminal: C1 controls raw (WM_NAME is Latin-1) or as UTF-8
# (_NET_WM_NAME), C0 and DEL, and the marks that turn a line's direction
# (U+202E, U+2066); text around them, Japanese too, is told as it is.
case_controls_in_titles() {
    x11_start && open_window 400 300 100 100 || return 1
    local w=$WIN
    xprop -id "$w" -f WM_NAME 8s -set WM_NAME "$(printf 'a\x9b31mb\xe9')" &&
        run_told && check_told 'title "a?31mbé"' || return 1
    xprop -id "$w" -f _NET_WM_NAME 8u -set _NET_WM_NAME \
        "$(printf '\xc2\x9b31m\xe2\x80\xaeevil\xe2\x81\xa6\x1b\x7f 日本語')" &&
        run_told && check_told 'title "?31m?evil??? 日本語"' || return 1
    check "raw C1 bytes told" 0 "$(LC_ALL=C grep -c $'\x9b' <<<"$TOLD")" &&
        check "U+202E told" 0 "$(grep -c $'\u202e' <<<"$TOLD")"
}

# The server stops once the 10 px step has reached it, and answers again
# late in the run: the run ends in time, and never leaves the window a
# strip, where the server answers before the deadline (it gives the window
# back the width it had, or finishes the narrowing).
case_server_stopped_between_steps() {
    x11_start || return 1
    local round width
    for round in 1 2 3; do
        open_window 400 300 100 100 "stop-on-resize=$X11_SERVER_PID" || return 1
        (sleep 1.75 && kill -CONT "$X11_SERVER_PID") &
        local resume=$!
        local result=0
        AFTER_RUN='' ends_in_time /TOGGLE || result=$?
        wait "$resume" || true
        [ "$result" = 0 ] || return 1
        settle_windows
        width=$(width_of_inner "$WIN") || return 1
        [ "$width" -gt 12 ] || check "round $round: width" "more than 12 px" "$width px" || return 1
        close_windows
    done
}

# --- a fake EWMH window manager ---

two_windows() { # two_windows [OPTIONS OF THE UPPER WINDOW...]: LOW below HIGH
    open_window 300 200 50 50 || return 1
    LOW=$WIN
    open_window 300 200 500 300 "$@" || return 1
    HIGH=$WIN
    wait_listed "$HIGH"
}

case_stacking_reversed() {
    x11_start && start_fakewm ewmh stacking=reversed && two_windows && narrowed "$HIGH" "$LOW" 300
}

# The list is not updated on a raise; the server's order is.
case_stacking_stale() {
    x11_start && start_fakewm ewmh stacking=stale && two_windows || return 1
    xdotool windowraise "$LOW"
    sleep 0.1
    narrowed "$LOW" "$HIGH" 300
}

# The active window is the target, though another is on top; an active
# window named with the wrong type is none, and an active dock is passed
# over. A table: the options of the lower and of the upper window (commas
# between them, "-" for none), and which becomes the target.
case_active_window() {
    local low high target
    while read -r low high target; do
        x11_start && start_fakewm ewmh stacking=normal || return 1
        # shellcheck disable=SC2046 # the options are words
        open_window 300 200 50 50 $(options_of "$low") || return 1
        LOW=$WIN
        # shellcheck disable=SC2046
        open_window 300 200 500 300 $(options_of "$high") || return 1
        HIGH=$WIN
        if [ "$target" = low ]; then
            wait_listed "$HIGH" && narrowed "$LOW" "$HIGH" 300 || return 1
        else
            wait_listed "$HIGH" && narrowed "$HIGH" "$LOW" 300 || return 1
        fi
        stop_display
    done <<'TABLE'
activate             -                                  low
activate-as-cardinal -                                  high
-                    activate,type=_NET_WM_WINDOW_TYPE_DOCK low
TABLE
}
options_of() { [ "$1" = - ] || echo "${1//,/ }"; }

# The window with the keyboard focus is the target, though the window
# manager names another active one on top; a focus on a window that is no
# target (a dock, one of the window manager's own, the root, none) leaves
# it to the active window. A table: the focus ("low", "dock", "own",
# "root", "none", "pointer-root"), which window is the target, and why, as
# --verbose tells it.
case_focus() {
    local focus target reason own
    while read -r focus target reason; do
        x11_start && start_fakewm ewmh stacking=normal || return 1
        open_window 1024 30 0 0 type=_NET_WM_WINDOW_TYPE_DOCK || return 1
        local dock=$WIN
        open_window 300 200 50 50 || return 1
        LOW=$WIN
        open_window 300 200 500 300 activate || return 1
        HIGH=$WIN
        wait_listed "$HIGH" || return 1
        # The window manager's own, mapped: its check window.
        own=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*# //p')
        case $focus in
        low) xdotool windowfocus "$LOW" ;;
        dock) xdotool windowfocus "$dock" ;;
        own) xdotool windowfocus "$own" ;;
        root) xdotool windowfocus "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')" ;;
        none) xdotool windowfocus 0 ;;
        esac # pointer-root: as the server starts
        if [ "$target" = low ]; then
            narrowed "$LOW" "$HIGH" 300 || { echo "    focus on $focus"; return 1; }
        else
            narrowed "$HIGH" "$LOW" 300 || { echo "    focus on $focus"; return 1; }
        fi
        run_told && check_told "${reason//_/ }" || return 1
        stop_display
    done <<'TABLE'
low          low  the_focused_window
dock         high the_window_manager's_active_window
own          high the_window_manager's_active_window
root         high the_window_manager's_active_window
none         high the_window_manager's_active_window
pointer-root high the_window_manager's_active_window
TABLE
}

# Minimized, but still mapped; its state comes late in a long list.
case_hidden_on_top() {
    local pad
    for pad in 32 5000; do
        x11_start && start_fakewm ewmh stacking=normal &&
            two_windows "pad-states=$pad" state=_NET_WM_STATE_HIDDEN &&
            narrowed "$LOW" "$HIGH" 300 || return 1
        stop_display
    done
}

case_other_desktop_on_top() {
    x11_start && start_fakewm ewmh stacking=normal && two_windows desktop=1 &&
        narrowed "$LOW" "$HIGH" 300 || return 1
    stop_display
    # On every desktop (sticky): a target like any other.
    x11_start && start_fakewm ewmh stacking=normal && two_windows desktop=4294967295 &&
        narrowed "$HIGH" "$LOW" 300
}

# 5000 windows below the target, every one in the list.
case_many_windows() {
    x11_start && start_fakewm ewmh stacking=normal fillers=5000 || return 1
    open_window 300 200 500 300 || return 1
    local w=$WIN
    wait_listed "$w" && ends_in_time && check "width of the target" 70 "$(width_of_inner "$w")"
}

case_moveresize_ignored() {
    x11_start && start_fakewm ewmh moveresize stacking=normal || return 1
    open_window 400 300 100 100 || return 1
    local w=$WIN
    wait_listed "$w" && ends_in_time && check width 70 "$(width_of_inner "$w")" &&
        ends_in_time /RESTORE && check "width after /RESTORE" 1024 "$(width_of_inner "$w")"
}

# A window manager leaves fullscreen at once, or after deskslim has stopped
# waiting for it (a busy one), putting the window back where it was first:
# the sizes that follow name their position, so the window still ends at
# the corner it had in fullscreen, and --verbose tells how long leaving the
# state took. A table: the window manager's delay, and what is told.
case_state_left_late() {
    local delay told
    while read -r delay told; do
        x11_start && start_fakewm ewmh "states=$delay" stacking=normal || return 1
        open_window 400 300 100 100 state=_NET_WM_STATE_FULLSCREEN || return 1
        local w=$WIN
        wait_listed "$w" && check "fullscreen" "0 0 1024 768" "$(inner_of "$w")" || return 1
        run_told /SIZE:300 && settle_windows &&
            check "after /SIZE:300, $delay ms late" "0 0 300 768" "$(inner_of "$w")" &&
            check state "" "$(states_of "$w")" && check_told "frame: ${told//_/ }" || return 1
        stop_display
    done <<'TABLE'
0   left_its_fullscreen_state_in
300 still_in_its_fullscreen_state_after_
TABLE
}

# A busy window manager acknowledges each request at once, the window as it
# is, and carries it out 40 ms later (past the wait for more after a size
# other than the one asked, within the wait for that one): the toggle's note
# keeps the width the window settled at, not the 10 px step's, and the next
# toggle gives the width back.
case_answered_late() {
    x11_start && start_fakewm ewmh late=40 || return 1
    open_window 760 300 100 100 || return 1
    local w=$WIN
    ends_in_time /TOGGLE && check "narrowed" 70 "$(width_of_inner "$w")" &&
        check note "$NOTE_PROPERTY(CARDINAL) = 760, 70" "$(xprop -id "$w" "$NOTE_PROPERTY")" &&
        ends_in_time /TOGGLE && check "widened back" 760 "$(width_of_inner "$w")"
}

# A frame that already has the asked size is asked for nothing: a terminal
# as wide as the screen allows in whole cells (5 + 169 x 6 px), restored,
# sends no request (marco and muffin answer none to it), and --verbose
# names the cells; narrowed, it sends its two, the second in whole cells.
case_frame_already_right() {
    x11_start && start_fakewm ewmh requests || return 1
    local log=$WORK/fakewm.out
    open_window 1019 300 0 100 base=5x4 inc=6x13 || return 1
    local w=$WIN
    run_told /RESTORE && check "requests of /RESTORE" "" "$(grep configure "$log")" &&
        check_told "frame: came out 1019x300 at 0,100: the window's width goes in steps of 6 px" &&
        ends_in_time && check "requests of a narrowing" "configure 10x300 configure 65x300" \
        "$(grep configure "$log" | tr '\n' ' ' | sed 's/ $//')" &&
        check "narrowed" 65 "$(width_of_inner "$w")"
}

# No dock reserves an edge, and the window manager's work area leaves a
# panel of its own on the left (Cinnamon's): /RESTORE keeps to the part of
# the monitor within it, on the current desktop. A dock's strut outranks
# it, and without a window manager it is what a dead one left behind. A
# table: the window manager, the work area, the current desktop, a strut
# of a dock on the right or none, and the restored window's left edge and
# width.
case_work_area_without_struts() {
    local wm area desktop strut left width
    while read -r wm area desktop strut left width; do
        x11_start || return 1
        [ "$wm" = none ] || start_fakewm ewmh || return 1
        xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$area" &&
            xprop -root -f _NET_CURRENT_DESKTOP 32c -set _NET_CURRENT_DESKTOP "$desktop" || return 1
        [ "$strut" = - ] || open_window 30 768 994 0 type=_NET_WM_WINDOW_TYPE_DOCK "$strut" || return 1
        open_window 400 300 5 100 || return 1
        local w=$WIN
        [ "$strut" = - ] || xdotool windowfocus "$w"
        run_told /RESTORE && settle_windows &&
            check "restored within $area on desktop $desktop ($wm, $strut)" "$left 100 $width" \
                "$(inner_of "$w" | cut -d' ' -f1,2,3)" || return 1
        stop_display
    done <<'TABLE'
fakewm 40,0,984,768                 0 -                                        40 984
fakewm 0,0,1024,768,40,20,984,748   1 -                                        40 984
fakewm 40,0,984,768                 0 strut-partial=0,30,0,0,0,0,0,767,0,0,0,0 0  994
none   40,0,984,768                 0 -                                        0  1024
TABLE
}

# A window manager that grants no request: deskslim ends in time and
# --verbose tells what the window manager made of each step.
case_window_manager_refuses() {
    x11_start && start_fakewm refuse || return 1
    open_window 400 300 100 100 || return 1
    local w=$WIN
    run_told /SIZE:120 && check "width of the target" 400 "$(width_of_inner "$w")" &&
        check_told "frame: asked 10x300 at 100,100" "frame: the desktop made it 400x300 at 100,100" \
            "frame: asked 120x300 at 100,100"
}

# A window type list of type CARDINAL is no type list: not a dock.
case_wrong_types() {
    x11_start && start_fakewm ewmh stacking=normal &&
        two_windows types-as-cardinal type=_NET_WM_WINDOW_TYPE_DOCK && narrowed "$HIGH" "$LOW" 300
}

# --- a reparenting window manager without EWMH (as twm) ---

parent_of() { xwininfo -id "$1" -children 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'; }
framed() { # framed CLIENT: the window manager's viewable frame holds it
    local frame
    frame=$(parent_of "$1")
    [ -n "$frame" ] && ! xwininfo -id "$frame" | grep -q '(the root window)' &&
        xwininfo -id "$frame" | grep -q IsViewable
}

# open_framed WIDTH HEIGHT X Y [OPTION...]: open_window, and a wait until
# the window manager has framed it; CLIENT and FRAME are the two.
open_framed() {
    open_window "$@" || return 1
    CLIENT=$WIN
    wait_until 5 framed "$CLIENT" || { echo "    the window was not framed"; return 1; }
    FRAME=$(parent_of "$CLIENT")
}

# A window manager that takes a request's position as the inside's (as
# Enlightenment does) puts a frame moved there 20 px higher, its title
# bar's height: deskslim asks once more, so the bottom edge stays. The
# frame of a window 400x300 at 500,100 is 400x320 there.
case_position_taken_as_the_inside() {
    x11_start && start_fakewm reparent && open_framed 400 300 500 100 || return 1
    local frame=$FRAME
    run_told /RESTORE && settle_windows &&
        check "frame after /RESTORE" "0 100 1024 320" "$(inner_of "$frame")" &&
        check_told "its inside where the frame was asked" &&
        ends_in_time && check "frame after narrowing" "0 100 70 320" "$(inner_of "$frame")"
}

# A window of the window manager's own that carries WM_STATE and a normal
# type and holds the focus, but is not among the clients it lists
# (Enlightenment's canvas), is never the target: with no client there is
# none, and a client is found in its override-redirect frame (as
# Enlightenment's are), though the focus is elsewhere.
case_canvas_focused() {
    x11_start && start_fakewm ewmh clients canvas reparent override || return 1
    run_told && check_told "target: none" || return 1
    local canvas
    canvas=$(printf '0x%x' "$(xdotool getwindowfocus)")
    check "canvas" "0 0 1024 768" "$(inner_of "$canvas")" || return 1
    open_framed 400 300 500 100 || return 1
    local client=$CLIENT
    run_told && check_told "the topmost normal window shown" &&
        check "the client narrowed" 70 "$(width_of_inner "$client")" &&
        check "canvas" "0 0 1024 768" "$(inner_of "$canvas")"
}

# Where nothing moves, no position is named: the frame stays where it is.
case_reparenting_without_ewmh() {
    x11_start && start_fakewm reparent && open_framed 400 300 0 100 || return 1
    local client=$CLIENT frame=$FRAME
    check "frame before" "0 100 400 320" "$(inner_of "$frame")" || return 1
    ends_in_time /SIZE:120 && check "frame after /SIZE:120" "0 100 120 320" "$(inner_of "$frame")" &&
        check "client after /SIZE:120" "0 120 120 300" "$(inner_of "$client")" &&
        ends_in_time && check "frame after narrowing" "0 100 70 320" "$(inner_of "$frame")" &&
        ends_in_time /RESTORE && check "frame after /RESTORE" "0 100 1024 320" "$(inner_of "$frame")"
}

# A configure request names the reference point of the client's own
# win_gravity (ICCCM): a window manager that honours it keeps the frame's
# lower-left corner, also where deskslim must move the frame (a widened
# window past the screen's right edge). A table: the gravity, and the frame
# after /SIZE:300, after narrowing and after /RESTORE (moved to the left
# edge) of a window whose frame is 400x320 at 500,100.
case_gravity_in_configure() {
    local gravity sized narrowed restored
    while read -r gravity sized narrowed restored; do
        x11_start && start_fakewm reparent gravity &&
            open_framed 400 300 500 100 "gravity=$gravity" || return 1
        local frame=$FRAME
        check "gravity $gravity: frame before" "500 100 400 320" "$(inner_of "$frame")" &&
            ends_in_time /SIZE:300 && check "gravity $gravity: /SIZE:300" "${sized//,/ }" "$(inner_of "$frame")" &&
            ends_in_time && check "gravity $gravity: narrowed" "${narrowed//,/ }" "$(inner_of "$frame")" &&
            ends_in_time /RESTORE && check "gravity $gravity: /RESTORE" "${restored//,/ }" "$(inner_of "$frame")" ||
            return 1
        stop_display
    done <<'TABLE'
1  500,100,300,320 500,100,70,320 0,100,1024,320
10 500,100,300,320 500,100,70,320 0,100,1024,320
3  500,100,300,320 500,100,70,320 0,100,1024,320
7  500,100,300,320 500,100,70,320 0,100,1024,320
5  500,100,300,320 500,100,70,320 0,100,1024,320
TABLE
}

# A theme that keeps a frame at least 307 px wide: the client gets the
# width asked for, less the decoration, and the frame stays at the window
# manager's limit; widened again, the frame follows. A table: deskslim's
# arguments, then the frame and the client after each run, one after the
# other on one window, 400x300 at the left edge.
case_minimum_frame_width() {
    x11_start && start_fakewm reparent minframe=307 && open_framed 400 300 0 100 || return 1
    local client=$CLIENT frame=$FRAME args framed inside
    while read -r args framed inside; do
        # shellcheck disable=SC2086 # "-" is no argument
        ends_in_time ${args//-/} && check "frame after deskslim $args" "${framed//,/ }" "$(inner_of "$frame")" &&
            check "client after deskslim $args" "${inside//,/ }" "$(inner_of "$client")" || return 1
    done <<'TABLE'
/SIZE:300 0,100,307,320  0,120,300,300
/SIZE:400 0,100,400,320  0,120,400,300
-         0,100,307,320  0,120,70,300
/RESTORE  0,100,1024,320 0,120,1024,300
TABLE
}

# --- no window manager ---

case_input_only_on_top() {
    x11_start || return 1
    open_window 400 300 100 100 || return 1
    local w=$WIN
    open_window 600 500 0 0 input-only || return 1
    narrowed "$w" "$WIN" 600
}

# The first window type deskslim knows decides: a window above another
# that is of a type never acted on (a Plasma notification lists NOTIFICATION,
# KDE's OVERRIDE, then NORMAL) leaves the target to the one below. A table:
# the upper window's types, in order, and which window is the target.
case_window_types() {
    x11_start || return 1
    local types target options type lower upper upperWidth
    while read -r types target; do
        options=()
        for type in ${types//,/ }; do
            options+=("type=$type")
        done
        open_window 300 200 50 50 || return 1
        lower=$WIN
        open_window 400 300 400 300 "${options[@]}" || return 1
        upper=$WIN
        upperWidth=$(width_of_inner "$upper") || return 1
        run_told && check_told "the topmost normal window shown" && settle_windows || return 1
        if [ "$target" = lower ]; then
            check "$types: lower window" 70 "$(width_of_inner "$lower")" &&
                check "$types: upper window" "$upperWidth" "$(width_of_inner "$upper")" || return 1
        else
            check "$types: upper window" 70 "$(width_of_inner "$upper")" &&
                check "$types: lower window" 300 "$(width_of_inner "$lower")" || return 1
        fi
        close_windows
    done <<'TABLE'
_NET_WM_WINDOW_TYPE_NOTIFICATION,_KDE_NET_WM_WINDOW_TYPE_OVERRIDE,_NET_WM_WINDOW_TYPE_NORMAL lower
_KDE_NET_WM_WINDOW_TYPE_OVERRIDE,_NET_WM_WINDOW_TYPE_NORMAL lower
_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY lower
_NET_WM_WINDOW_TYPE_TOOLTIP lower
_NET_WM_WINDOW_TYPE_POPUP_MENU lower
_NET_WM_WINDOW_TYPE_DROPDOWN_MENU lower
_NET_WM_WINDOW_TYPE_COMBO lower
_NET_WM_WINDOW_TYPE_DND lower
_NET_WM_WINDOW_TYPE_SPLASH lower
_NET_WM_WINDOW_TYPE_TOOLBAR lower
_NET_WM_WINDOW_TYPE_MENU lower
_NET_WM_WINDOW_TYPE_UTILITY,_NET_WM_WINDOW_TYPE_NORMAL lower
_NET_WM_WINDOW_TYPE_DESKTOP lower
_DESKSLIM_TEST_UNKNOWN,_NET_WM_WINDOW_TYPE_NORMAL,_NET_WM_WINDOW_TYPE_DOCK upper
_NET_WM_WINDOW_TYPE_DIALOG upper
_DESKSLIM_TEST_UNKNOWN upper
TABLE
}

# DOCK is the 17th type in the dock's list.
case_dock_late_in_type_list() {
    x11_start || return 1
    open_window 400 300 100 100 || return 1
    local w=$WIN
    open_window 1024 30 0 0 pad-types=16 type=_NET_WM_WINDOW_TYPE_DOCK || return 1
    narrowed "$w" "$WIN" 1024
}

# Extents a window manager left behind when it ended count for nothing.
case_stale_extents() {
    x11_start || return 1
    open_window 400 300 100 100 extents=1,1,20,5 || return 1
    local w=$WIN
    ends_in_time /SIZE:120 && check "after /SIZE:120" "100 100 120 300" "$(inner_of "$w")" &&
        ends_in_time && check "after narrowing" "100 100 70 300" "$(inner_of "$w")"
}

# The visible window is 400x300 at (100, 100); a 10 px shadow lies around it.
# Restored, the visible window fills the screen's width, its shadow past it.
case_gtk_shadow() {
    x11_start || return 1
    open_window 420 320 90 90 gtk=10,10,10,10 || return 1
    local w=$WIN
    ends_in_time /SIZE:120 && check "after /SIZE:120" "90 90 140 320" "$(inner_of "$w")" &&
        ends_in_time /RESTORE && check "after /RESTORE" "-10 90 1044 320" "$(inner_of "$w")"
}

# Minimum sizes are signed; below 1 they are none, and they never make the
# window taller than it was.
case_signed_size_hints() {
    local hint expected
    while read -r hint expected; do
        x11_start || return 1
        open_window 400 300 100 100 "min=$hint" || return 1
        ends_in_time && check "with min=$hint" "$expected" "$(inner_of "$WIN")" || return 1
        stop_display
    done <<'TABLE'
-1x-1 100 100 70 300
-2147483648x0 100 100 70 300
10x500 100 100 70 300
250x100 100 100 250 300
TABLE
}

# --- the toggle's note, kept on the window ---

case_toggle_note() {
    x11_start || return 1
    open_window 400 300 100 100 || return 1
    local w=$WIN
    check "read before" none "$("$NOTETEST" read)" &&
        "$NOTETEST" keep 400 -70 &&
        check property "$NOTE_PROPERTY(CARDINAL) = 400, 4294967226" \
            "$(xprop -id "$w" "$NOTE_PROPERTY")" &&
        check read "400 -70" "$("$NOTETEST" read)" || return 1
    # A note of the wrong type or length is none.
    xprop -id "$w" -f "$NOTE_PROPERTY" 32i -set "$NOTE_PROPERTY" "5, 6" &&
        check "read of an INTEGER note" none "$("$NOTETEST" read)" &&
        xprop -id "$w" -f "$NOTE_PROPERTY" 32c -set "$NOTE_PROPERTY" 5 &&
        check "read of one number" none "$("$NOTETEST" read)" || return 1
    # Another client's note on a narrowed window: the toggle widens it no
    # further than the monitor.
    xprop -id "$w" -remove "$NOTE_PROPERTY"
    ends_in_time /TOGGLE && check "width after the toggle" 70 "$(width_of_inner "$w")" || return 1
    xprop -id "$w" -f "$NOTE_PROPERTY" 32c -set "$NOTE_PROPERTY" "32767, 70" &&
        ends_in_time /TOGGLE && check "width after the forged note" 1024 "$(width_of_inner "$w")"
}

run_tests "" "case_$CASE"
finish
