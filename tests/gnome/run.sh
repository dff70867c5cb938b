#!/usr/bin/env bash
# End-to-end tests of deskslim on a private headless GNOME Shell, one shell
# for each test, judged with the shell's own calls (org.gnome.Shell.Eval,
# opened by the tests' unsafe-mode extension).
#   run.sh DESKSLIM EXTENSION_DIR [TEST...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
DESKSLIM=$1
EXTENSION=$2
shift 2
ONLY=("$@")
HERE=$(dirname "$0")
. "$HERE/../../scripts/gnome.sh"
UNSAFE=$(gnome_unsafe_extension)
. "$HERE/../lib.sh"
LIMIT_MS=2200

# The window of a class (a Wayland app id or an X class), in the shell.
window_js() { echo "global.get_window_actors().map(a => a.meta_window).find(w => w.get_wm_class() === '$1')"; }

# shell APPID JS: the value of JS for that window (named w), quotes removed.
shell() {
    local value
    value=$(gnome_eval "(() => { const w = $(window_js "$1"); return w ? String($2) : ''; })()")
    value=${value#\"}
    echo "${value%\"}"
}

# The frame rectangle: the visible frame, without shadows.
rect_of() {
    local rect
    rect=$(shell "$1" '[w.get_frame_rect().x, w.get_frame_rect().y, w.get_frame_rect().width, w.get_frame_rect().height].join(" ")') &&
        [ -n "$rect" ] && echo "$rect"
}

focused() {
    local value
    value=$(gnome_eval 'global.display.get_focus_window()?.get_wm_class() ?? ""')
    value=${value#\"}
    echo "${value%\"}"
}

# open_window CLASS COMMAND...: starts a client and waits until its window
# has the focus and has been shown at its first size.
open_window() {
    local class=$1
    shift
    gnome_run "$@"
    gnome_wait_for "global.display.get_focus_window()?.get_wm_class() ?? ''" "\"$class\"" ||
        { echo "    the window $class got no focus"; return 1; }
    wait_settled "$class"
}

# shellcheck disable=SC2046
foot_window() { open_window "$1" foot $(foot_any_size) --app-id="$1" --window-size-pixels=700x500; }

# An X program on the shell's Xwayland, whose display and credentials it
# names in X_DISPLAY and X_AUTHORITY.
xterm_window() {
    X_DISPLAY=$(gnome_eval 'GLib.getenv("DISPLAY")')
    X_AUTHORITY=$(gnome_eval 'GLib.getenv("XAUTHORITY")')
    X_DISPLAY=${X_DISPLAY//\"/}
    X_AUTHORITY=${X_AUTHORITY//\"/}
    [ -n "$X_DISPLAY" ] || { echo "    the shell named no X display"; return 1; }
    open_window deskslim.x env DISPLAY="$X_DISPLAY" XAUTHORITY="$X_AUTHORITY" \
        xterm -class deskslim.x -title deskslim.x -geometry 80x24
}

# check_x_width WIDTH: the xterm is as wide as asked, less what its
# character cells round off (its resize increment, WM_NORMAL_HINTS; newer
# xterm (398) names none there and still keeps to the cells of its default
# font, 6 px wide).
check_x_width() {
    local step width
    step=$(DISPLAY=$X_DISPLAY XAUTHORITY=$X_AUTHORITY xprop -name deskslim.x WM_NORMAL_HINTS |
        sed -n 's/.*resize increment: \([0-9]*\) by.*/\1/p')
    step=${step:-6}
    width=$(width_of deskslim.x)
    check_range "width (cells of $step px)" $(($1 - step + 1)) "$1" "$width"
}

# --- with the extension ---

# The shell loads the extension in the form made for it, as its own
# command-line tool reports (ENABLED on GNOME 43, ACTIVE on later ones).
test_extension_is_loaded() {
    local state
    state=$(gnome-extensions info "$(basename "$EXTENSION")" | sed -n 's/^ *State: //p')
    [ "$state" = ENABLED ] || [ "$state" = ACTIVE ] || check "state of the extension" "ENABLED or ACTIVE" "$state"
}

test_narrows_to_70_keeping_the_corner() {
    local corner height
    foot_window deskslim.a || return 1
    corner=$(corner_of deskslim.a) && height=$(height_of deskslim.a) || return 1
    run_deskslim || return 1
    check width 70 "$(width_of deskslim.a)" &&
        check "lower-left corner" "$corner" "$(corner_of deskslim.a)" &&
        check height "$height" "$(height_of deskslim.a)" &&
        check "focused window" deskslim.a "$(focused)"
}

test_size_option_in_its_forms() {
    local form
    foot_window deskslim.a || return 1
    for form in /SIZE:120 -size:150 "/S:  300"; do
        run_deskslim "$form" || return 1
        check "width after $form" "${form//[^0-9]/}" "$(width_of deskslim.a)" || return 1
    done
}

# The desktop window is the monitor's work area, below the top bar.
test_restore_widens_to_the_work_area() {
    local corner area
    foot_window deskslim.a || return 1
    run_deskslim /SIZE:200 || return 1
    corner=$(corner_of deskslim.a) || return 1
    area=$(shell deskslim.a 'w.get_work_area_current_monitor().width')
    check "work area width" 1920 "$area" || return 1
    # Widened to the work area's width, the window moves to its left edge.
    local left
    left=$(shell deskslim.a 'w.get_work_area_current_monitor().x')
    run_deskslim /RESTORE /SIZE:90 || return 1
    check width "$area" "$(width_of deskslim.a)" &&
        check "lower-left corner" "$left ${corner#* }" "$(corner_of deskslim.a)"
}

# narrowed_from_state CALL FIELD VALUE WIDTH: a window put in a state by the
# shell's CALL on it (there once its frame's FIELD is VALUE) is narrowed to
# WIDTH.
narrowed_from_state() {
    foot_window deskslim.a || return 1
    gnome_eval "$(window_js deskslim.a).$1" >/dev/null
    gnome_wait_for "$(window_js deskslim.a).get_frame_rect().$2" "$3" || return 1
    wait_settled deskslim.a || return 1
    run_deskslim "/SIZE:$4" && check width "$4" "$(width_of deskslim.a)"
}

test_maximized_window_is_narrowed() {
    narrowed_from_state 'maximize(Meta.MaximizeFlags.BOTH)' width 1920 120 &&
        check maximized 0 "$(shell deskslim.a 'w.get_maximized()')" &&
        check "lower-left corner" "0 1080" "$(corner_of deskslim.a)"
}

test_fullscreen_window_is_narrowed() {
    narrowed_from_state 'make_fullscreen()' height 1080 300 &&
        check fullscreen false "$(shell deskslim.a 'w.is_fullscreen()')"
}

test_targets_the_focused_window() {
    local other
    foot_window deskslim.a || return 1
    foot_window deskslim.b || return 1
    other=$(width_of deskslim.b) || return 1
    gnome_eval "$(window_js deskslim.a).activate(global.get_current_time())" >/dev/null
    gnome_wait_for "global.display.get_focus_window()?.get_wm_class()" '"deskslim.a"' || return 1
    run_deskslim || return 1
    check "focused width" 70 "$(width_of deskslim.a)" &&
        check "other width" "$other" "$(width_of deskslim.b)" &&
        check "focused window" deskslim.a "$(focused)"
}

# An X program's window is the shell's too: reached without X.
test_xwayland_window_through_the_extension() {
    xterm_window || return 1
    (unset DISPLAY XAUTHORITY && run_deskslim /SIZE:200) && check_x_width 200
}

# Two monitors side by side, 1920 and 1280 px wide (before_test starts
# the shell so): /RESTORE gives the work area of the window's own monitor,
# on each of them, the lower-left corner kept at the monitor's left edge.
test_restore_on_each_monitor() {
    local monitors
    monitors=$(gnome_eval '[0, 1].map(i => { const g = global.display.get_monitor_geometry(i);
        return [g.x, g.width].join(" "); }).join(" ")')
    check "monitors (left edge and width)" '"0 1920 1920 1280"' "$monitors" || return 1
    foot_window deskslim.a || return 1
    local monitor left width corner
    for monitor in 0 1; do
        left=$((monitor * 1920))
        width=$((monitor == 0 ? 1920 : 1280))
        gnome_eval "$(window_js deskslim.a).move_frame(true, $left, 300)" >/dev/null
        gnome_wait_for "$(window_js deskslim.a).get_frame_rect().x" "$left" &&
            wait_settled deskslim.a || { echo "    not moved to monitor $monitor"; return 1; }
        run_deskslim /SIZE:150 && check "width on monitor $monitor" 150 "$(width_of deskslim.a)" ||
            return 1
        corner=$(corner_of deskslim.a) || return 1
        run_deskslim /RESTORE || return 1
        check "work area of monitor $monitor" "$width" \
            "$(shell deskslim.a 'w.get_work_area_current_monitor().width')" &&
            check "width after /RESTORE on monitor $monitor" "$width" "$(width_of deskslim.a)" &&
            check "lower-left corner on monitor $monitor" "$corner" "$(corner_of deskslim.a)" &&
            check "monitor" "$monitor" "$(shell deskslim.a 'w.get_monitor()')" || return 1
    done
}

# foot takes its 10 px step only to a width of its own (14 px): a step that
# ends at the window's own limit is what the desktop made of it, not a
# failure, and the next one is asked at once.
test_verbose_tells_no_failure_at_the_windows_own_limit() {
    foot_window deskslim.a || return 1
    run_told || return 1
    check width 70 "$(width_of deskslim.a)" && check_told "frame: asked 10x" "activated" || return 1
    if grep -e failed -e "did not" <<<"$TOLD"; then
        echo "    told a failure of a narrowing that ended where the window let it"
        return 1
    fi
}

# The shell holds the extension but does not run it: -v says which state
# it is in, as the shell's extension system gives it, and what to do.
test_verbose_tells_an_out_of_date_extension() {
    foot_window deskslim.a || return 1
    run_told && check_told "gnome: passed over: deskslim's extension is out of date: it is made for " \
        ", this is $(gnome-shell --version | sed 's/^GNOME Shell //'), which refuses it; install the deskslim package built for this release"
}

test_verbose_tells_a_disabled_extension() {
    gnome-extensions disable "$(basename "$EXTENSION")" || return 1
    gnome_wait_for "Main.extensionManager.lookup('$(basename "$EXTENSION")').state !== 1" true || return 1
    run_told && check_told "gnome: passed over: GNOME Shell has deskslim's extension but does not run it: enable it with \"gnome-extensions enable $(basename "$EXTENSION")\""
}

# --- without the extension ---

# A Wayland window cannot be reached: it is left as it is.
test_without_extension_wayland_window_is_kept() {
    local frame
    foot_window deskslim.a || return 1
    frame=$(rect_of deskslim.a) || return 1
    run_deskslim && DESKSLIM_DESKTOP=gnome run_deskslim &&
        check frame "$frame" "$(rect_of deskslim.a)"
}

# An X program's window is reached through X11, as on any X desktop.
test_without_extension_xwayland_window_through_x11() {
    xterm_window || return 1
    DISPLAY=$X_DISPLAY XAUTHORITY=$X_AUTHORITY run_deskslim /SIZE:200 && check_x_width 200
}

before_test() {
    GNOME_MONITORS=(1920x1080)
    [ "$1" != test_restore_on_each_monitor ] || GNOME_MONITORS=(1920x1080 1280x1024)
    case $1 in
    test_without_extension_*) gnome_start "$UNSAFE" ;;
    test_verbose_tells_an_out_of_date_extension)
        # A copy of the extension that names only a release of long ago.
        OUT_OF_DATE=$(mktemp -d)
        cp -r "$EXTENSION" "$OUT_OF_DATE/"
        sed -i 's/"shell-version": \[.*\]/"shell-version": ["1"]/' \
            "$OUT_OF_DATE/$(basename "$EXTENSION")/metadata.json"
        gnome_start "$UNSAFE" "$OUT_OF_DATE/$(basename "$EXTENSION")"
        ;;
    *) gnome_start "$UNSAFE" "$EXTENSION" ;;
    esac
}
after_test() {
    gnome_stop
    [ -z "${OUT_OF_DATE:-}" ] || rm -rf "$OUT_OF_DATE"
    OUT_OF_DATE=
}
run_tests "" \
    test_extension_is_loaded \
    test_narrows_to_70_keeping_the_corner \
    test_size_option_in_its_forms \
    test_restore_widens_to_the_work_area \
    test_maximized_window_is_narrowed \
    test_fullscreen_window_is_narrowed \
    test_targets_the_focused_window \
    test_xwayland_window_through_the_extension \
    test_restore_on_each_monitor \
    test_verbose_tells_no_failure_at_the_windows_own_limit \
    test_verbose_tells_an_out_of_date_extension \
    test_verbose_tells_a_disabled_extension \
    test_without_extension_wayland_window_is_kept \
    test_without_extension_xwayland_window_through_x11
finish
