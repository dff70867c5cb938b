#!/usr/bin/env bash
# The hotkey recipes of docs/hotkeys.md, each taken from the page as it
# stands, applied to Debian's default configuration of its desktop in a
# private home, and judged with the desktop's own tools: its checker where
# it has one (sway -C, i3 -C), its defaults (gsettings, xfconf-query,
# KDE's global shortcut service), and where the desktop runs under test,
# the key pressed with xdotool on a private Xvfb display and the window
# seen to narrow and widen back.
#   run.sh DESKTOP DESKSLIM TESTWINDOW
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
DESKTOP=$1
DESKSLIM=$(realpath "$2")
TESTWINDOW=$3
WM=yes # every desktop here frames its windows
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tests/x11/lib.sh"
. "$root/scripts/i3.sh"

# Every setting a recipe or a desktop writes goes to the sandbox's home,
# and deskslim is on PATH as the recipes name it.
TEST_HOME=$HOME
# A login session names the user's shell: sxhkd runs its commands with it,
# and will not start where it is unset (as under CI).
export SHELL=/bin/sh
mkdir "$TEST_HOME/bin"
ln -s "$DESKSLIM" "$TEST_HOME/bin/deskslim"
export PATH=$TEST_HOME/bin:$PATH

# The key every recipe binds, and the command.
COMMAND='deskslim /TOGGLE /SIZE:120'

# apply_recipe NAME: runs the recipe in the current home; fails when it does.
apply_recipe() {
    local commands
    commands=$(recipe "$1")
    [ -n "$commands" ] || { echo "    docs/hotkeys.md has no recipe $1"; return 1; }
    bash -e -c "$commands" || { echo "    the $1 recipe failed"; return 1; }
}

# normal_keys: reads accelerators in GTK's form (<Super><Control>s), one a
# line, and writes each with its modifiers in one order and one spelling.
normal_keys() {
    awk '{
        s = $0; n = 0; delete m
        while (match(s, /^<[A-Za-z0-9]+>/)) {
            mod = tolower(substr(s, 2, RLENGTH - 2)); s = substr(s, RLENGTH + 1)
            if (mod == "primary" || mod == "ctrl") mod = "control"
            if (mod == "mod1") mod = "alt"
            if (mod == "mod4") mod = "super"
            m[++n] = mod
        }
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (m[j] < m[i]) { t = m[i]; m[i] = m[j]; m[j] = t }
        out = ""
        for (i = 1; i <= n; i++) out = out "<" m[i] ">"
        print out tolower(s)
    }'
}

# --- Desktops under test: openbox, xbindkeys, sxhkd, i3, KDE, Xfce ---------

# key_daemon COMMAND...: starts the program that grabs the keys, its output
# kept for press_until_ready to show.
key_daemon() {
    KEY_DAEMON_LOG=$TEST_HOME/$(basename "$1").log
    spawn X11_PIDS "$@" >"$KEY_DAEMON_LOG" 2>&1
    KEY_DAEMON_PID=$SPAWNED_PID
}

# press_until_ready KEY MARKER: presses a probe key that the test bound to
# "touch MARKER" beside the recipe, until the marker appears (at most 20 s on
# a busy machine): from then on the key daemon has taken its configuration
# and grabbed its keys. When it never does, says whether the daemon still
# runs and what it printed.
press_until_ready() {
    wait_until 20 press_and_look "$1" "$2" && return 0
    echo "    the probe key $1 never ran"
    if [ -n "${KEY_DAEMON_PID:-}" ]; then
        process_gone "$KEY_DAEMON_PID" && echo "    the key daemon has ended"
        sed 's/^/    | /' "$KEY_DAEMON_LOG"
    fi
    return 1
}
press_and_look() {
    xdotool key "$1"
    sleep 0.05
    [ -e "$2" ]
}

# press_toggles WINDOW: Super+Ctrl+S narrows the window to 120 px and, pressed
# again, widens it back.
press_toggles() {
    local wide
    wide=$(width_of "$1") || return 1
    xdotool key super+ctrl+s && check_soon "width of $1" 120 width_of "$1" &&
        xdotool key super+ctrl+s && check_soon "width of $1" "$wide" width_of "$1"
}

test_openbox_recipe_runs_deskslim() {
    # Debian's rc.xml binds nothing to Super+Ctrl+S, in either order.
    check "openbox's own binding of W-C-s" "" \
        "$(grep -iE 'keybind key="(W-C|C-W)-s"' /etc/xdg/openbox/rc.xml)" || return 1
    x11_start || return 1
    wm_start openbox || return 1
    HOME=$WM_HOME XDG_CONFIG_HOME=$WM_HOME/.config apply_recipe openbox || return 1
    local rc=$WM_HOME/.config/openbox/rc.xml probe=$TEST_HOME/openbox-ready
    grep -c 'W-C-s' "$rc" | grep -x 1 >/dev/null || { echo "    the binding is not in rc.xml once"; return 1; }
    sed -i "s|</keyboard>|<keybind key=\"W-C-F12\"><action name=\"Execute\"><command>touch $probe</command></action></keybind></keyboard>|" "$rc"
    openbox --reconfigure || return 1
    press_until_ready super+ctrl+F12 "$probe" && open_window 400 300 100 100 && press_toggles "$WIN"
}

test_xbindkeys_recipe_runs_deskslim() {
    x11_start || return 1
    wm_start openbox || return 1
    apply_recipe xbindkeys || return 1
    local probe=$TEST_HOME/xbindkeys-ready
    printf '"touch %s"\n    Mod4+Control + F12\n' "$probe" >>"$HOME/.xbindkeysrc"
    key_daemon xbindkeys -n -f "$HOME/.xbindkeysrc"
    press_until_ready super+ctrl+F12 "$probe" && open_window 400 300 100 100 && press_toggles "$WIN"
}

test_sxhkd_recipe_runs_deskslim() {
    x11_start || return 1
    wm_start openbox || return 1
    apply_recipe sxhkd || return 1
    local rc=$XDG_CONFIG_HOME/sxhkd/sxhkdrc probe=$TEST_HOME/sxhkd-ready
    printf 'super + ctrl + F12\n    touch %s\n' "$probe" >>"$rc"
    key_daemon sxhkd -c "$rc"
    press_until_ready super+ctrl+F12 "$probe" && open_window 400 300 100 100 && press_toggles "$WIN"
}

# The recipe in Debian's default i3 configuration, as i3 -C judges it: no
# error, no key taken twice, no variable the configuration never sets.
test_i3_recipe_passes_i3_check() {
    apply_recipe i3 || return 1
    local config=$XDG_CONFIG_HOME/i3/config out
    out=$(env -u DISPLAY i3 -C -c "$config" 2>&1) || { echo "$out" | sed 's/^/    /'; return 1; }
    check "i3 -C on the recipe" "" "$(echo "$out" | grep -i error)" || return 1
    local variable
    for variable in $(recipe i3 | grep -o '\$[a-z_]*' | grep -v '^\$$' | sort -u); do
        grep "^set \\$variable " /etc/i3/config >/dev/null ||
            { echo "    the recipe uses $variable, which Debian's i3 config never sets"; return 1; }
    done
}

# i3 -C finds a key the default configuration has taken (Alt+S, layout
# stacking), so the check above can fail.
test_i3_check_finds_a_taken_key() {
    local config=$TEST_HOME/taken.config
    { cat /etc/i3/config; echo "bindsym Mod1+s exec $COMMAND"; } >"$config"
    local out
    out=$(env -u DISPLAY i3 -C -c "$config" 2>&1)
    echo "$out" | grep 'Duplicate keybinding' >/dev/null ||
        { echo "    i3 -C let a taken key pass"; return 1; }
}

# Debian's configuration with the recipe, less its bar and its start-up
# programs, which need a session of their own. Two tiled windows side by
# side: the focused one, the newer, narrows, judged by i3's own tree.
i3_width() { i3_rect "$1" | cut -d' ' -f3; }

test_i3_recipe_runs_deskslim() {
    apply_recipe i3 || return 1
    local config=$TEST_HOME/live.config probe=$TEST_HOME/i3-ready
    awk '/^bar *\{/ { skip = 1 } skip { if (/^\}/) skip = 0; next } /^exec/ { next } { print }' \
        "$XDG_CONFIG_HOME/i3/config" >"$config"
    echo "bindsym Mod4+Ctrl+F12 exec --no-startup-id touch $probe" >>"$config"
    x11_start || return 1
    key_daemon i3 -c "$config"
    press_until_ready super+ctrl+F12 "$probe" || return 1
    x11_run xlogo -title left
    i3_wait_window left || return 1
    x11_run xlogo -title right
    i3_wait_window right && check_soon "the focused window" right i3_focused || return 1
    local wide
    wide=$(i3_width right) && [ -n "$wide" ] || return 1
    xdotool key super+ctrl+s && check_soon "width of right" 120 i3_width right &&
        xdotool key super+ctrl+s && check_soon "width of right" "$wide" i3_width right
}

# KDE's global shortcut service with KWin's own shortcuts registered, as on
# Plasma under X11: Super+Ctrl+S is the recipe's alone, and pressing it
# narrows the window and widens it back.
test_kde_recipe_runs_deskslim() {
    apply_recipe kde || return 1
    x11_start || return 1
    # The service is started by the bus, with this test's home and display.
    export QT_QPA_PLATFORM=xcb
    wm_start kwin "$TEST_HOME" || return 1
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WM_HOME/run/bus"
    wait_until 15 kde_components_ready
    [[ $KDE_COMPONENTS == *deskslim_toggle_desktop* ]] ||
        { echo "    KDE's shortcut service took no deskslim shortcut"; return 1; }
    # Meta+Ctrl+S as Qt numbers it: Meta 0x10000000, Ctrl 0x04000000, S 0x53.
    local owners
    owners=$(dbus-send --session --print-reply --dest=org.kde.kglobalaccel /kglobalaccel \
        org.kde.KGlobalAccel.getGlobalShortcutsByKey int32:$((0x14000053)) |
        sed -n 's/^ *string "\(.*\)"$/\1/p' | sed -n '3~6p' | sort -u | tr '\n' ' ')
    check "owners of Meta+Ctrl+S" "deskslim-toggle.desktop " "$owners" || return 1
    open_window 400 300 100 100 && press_toggles "$WIN"
}

# kde_components_ready: true once KDE's shortcut service has the recipe's
# shortcut and KWin's own; leaves its components in KDE_COMPONENTS.
kde_components_ready() {
    KDE_COMPONENTS=$(dbus-send --session --print-reply --dest=org.kde.kglobalaccel /kglobalaccel \
        org.kde.KGlobalAccel.allComponents 2>/dev/null)
    [[ $KDE_COMPONENTS == *deskslim_toggle_desktop* && $KDE_COMPONENTS == */component/kwin* ]]
}

xfce_overridden() { xfconf-query -c xfce4-keyboard-shortcuts -p /commands/custom/override 2>/dev/null; }

# Xfce as its session runs it: xfwm4, and xfsettingsd, which runs the
# command shortcuts; the recipe goes in while they run, as a user gives it.
test_xfce_recipe_runs_deskslim() {
    export XDG_CONFIG_DIRS=/etc/xdg
    x11_start || return 1
    wm_start xfwm4 || return 1
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WM_HOME/run/bus"
    key_daemon xfsettingsd --no-daemon --replace
    # At its first start xfsettingsd makes the default shortcuts the user's.
    check_soon "xfsettingsd's shortcuts" true xfce_overridden || return 1
    local probe=$TEST_HOME/xfce-ready
    xfconf-query -c xfce4-keyboard-shortcuts -p '/commands/custom/<Primary><Super>F12' -n \
        -t string -s "touch $probe" || return 1
    press_until_ready super+ctrl+F12 "$probe" || return 1
    apply_recipe xfce && open_window 400 300 100 100 && press_toggles "$WIN"
}

# --- Desktops judged by their defaults: GNOME, Xfce, sway ------------------

# Super+Ctrl+S is in no key setting of GNOME's schemas, as Debian installs
# them, and the recipe adds its shortcut to the custom ones already there,
# once however often it runs.
test_gnome_key_free_in_defaults() {
    local taken
    taken=$(GSETTINGS_BACKEND=memory gsettings list-recursively | grep -o "'<[^']*'" | tr -d "'" |
        normal_keys | grep -xF "$(echo '<Super><Control>s' | normal_keys)")
    check "GNOME defaults on Super+Ctrl+S" "" "$taken" || return 1
    recipe gnome | grep -F "binding '<Super><Control>s'" >/dev/null ||
        { echo "    the GNOME recipe binds another key"; return 1; }
}

test_gnome_recipe_keeps_other_shortcuts() {
    export GSETTINGS_BACKEND=keyfile
    local key=org.gnome.settings-daemon.plugins.media-keys
    local base=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings
    gsettings set $key custom-keybindings "['$base/custom0/']" &&
        apply_recipe gnome && apply_recipe gnome || return 1
    local on=$key.custom-keybinding:$base/deskslim/
    check "custom shortcuts" "['$base/custom0/', '$base/deskslim/']" \
        "$(gsettings get $key custom-keybindings)" &&
        check "command" "'$COMMAND'" "$(gsettings get "$on" command)" &&
        check "binding" "'<Super><Control>s'" "$(gsettings get "$on" binding)" || return 1
    # From none at all, too.
    gsettings reset $key custom-keybindings && apply_recipe gnome &&
        check "custom shortcuts from none" "['$base/deskslim/']" "$(gsettings get $key custom-keybindings)"
}

# xfconf_run COMMAND...: runs a command with a session bus of its own, on
# which xfconfd starts with Debian's defaults (/etc/xdg) and this test's home.
xfconf_run() {
    XDG_CONFIG_DIRS=/etc/xdg dbus-run-session -- "$@" 2>/dev/null
}

test_xfce_key_free_and_recipe_sets_it() {
    local names before after
    names=$(xfconf_run xfconf-query -c xfce4-keyboard-shortcuts -l) || return 1
    [ -n "$names" ] || { echo "    Xfce's default shortcuts were not found"; return 1; }
    check "Xfce defaults on Super+Ctrl+S" "" \
        "$(echo "$names" | sed 's|.*/||' | normal_keys | grep -xF '<control><super>s')" || return 1
    before=$(echo "$names" | wc -l)
    xfconf_run bash -e -c "$(recipe xfce); $(recipe xfce)" || { echo "    the xfce recipe failed"; return 1; }
    check "the shortcut's command" "$COMMAND" "$(xfconf_run xfconf-query -c xfce4-keyboard-shortcuts \
        -p '/commands/custom/<Primary><Super>s')" || return 1
    after=$(xfconf_run xfconf-query -c xfce4-keyboard-shortcuts -l | wc -l)
    check "shortcuts after the recipe" "$((before + 1))" "$after"
}

# sway_check CONFIG: sway -d -C on the file, as the unprivileged user sway
# needs; prints its log.
sway_check() {
    local dir status=0 session=()
    dir=$(mktemp -d)
    user_session session "$dir"
    install -o "$SESSION_USER" -g "$SESSION_GROUP" -m 0644 "$1" "$dir/run/config"
    "${session[@]}" "${WLR_HEADLESS[@]}" sway -d -C -c "$dir/run/config" 2>&1 || status=$?
    rm -rf "$dir"
    return $status
}

test_sway_recipe_overwrites_no_binding() {
    apply_recipe sway || return 1
    local log
    log=$(sway_check "$XDG_CONFIG_HOME/sway/config") || { echo "    sway -C failed"; return 1; }
    check "sway -C on the recipe" "" "$(echo "$log" | grep -e 'Overwriting' -e 'Error on line')" &&
        echo "$log" | grep -F "exec $COMMAND" >/dev/null ||
        { echo "    sway did not read the binding"; return 1; }
}

# The line the README once gave overwrites sway's own Super+S, and the check
# says so: the test above can fail.
test_sway_check_finds_an_overwritten_binding() {
    local config=$TEST_HOME/taken.config
    { cat /etc/sway/config; echo "bindsym \$mod+s exec $COMMAND"; } >"$config"
    local log
    log=$(sway_check "$config")
    echo "$log" | grep "Overwriting binding 'Mod4+s'" >/dev/null ||
        { echo "    sway -C let an overwritten binding pass"; return 1; }
}

# The README's own example is the sway recipe, word for word.
test_readme_gives_the_sway_recipe() {
    local block
    block=$(recipe sway | sed 's/^/    /')
    [[ $(cat "$root/README.md") == *"$block"* ]] ||
        { echo "    README.md does not give the sway recipe"; return 1; }
}

case $DESKTOP in
openbox | xbindkeys | sxhkd) tests=("test_${DESKTOP}_recipe_runs_deskslim") ;;
i3) tests=(test_i3_recipe_passes_i3_check test_i3_check_finds_a_taken_key test_i3_recipe_runs_deskslim) ;;
kde) tests=(test_kde_recipe_runs_deskslim) ;;
gnome) tests=(test_gnome_key_free_in_defaults test_gnome_recipe_keeps_other_shortcuts) ;;
xfce) tests=(test_xfce_key_free_and_recipe_sets_it test_xfce_recipe_runs_deskslim) ;;
sway) tests=(test_sway_recipe_overwrites_no_binding test_sway_check_finds_an_overwritten_binding
    test_readme_gives_the_sway_recipe) ;;
*)
    echo "unknown desktop $DESKTOP" >&2
    exit 2
    ;;
esac
# Each test starts a desktop of its own, stopped at its end.
after_test() { stop_display; }
run_tests "$DESKTOP" "${tests[@]}"
finish
