# Shared by the tests that need a private GNOME Shell: a headless Wayland
# session on its own session bus, in a fresh home and runtime folder, and a
# clean-up that stops by pid everything started here.

# gnome-shell-extension-prefs stays out: with it the shell checks for
# extension updates over the network.
# gjs loads the extension's two forms outside a shell.
GNOME_PACKAGES=(gnome-shell dbus-daemon libglib2.0-bin foot xwayland xterm x11-utils gjs)

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

GNOME_PIDS=()
GNOME_ROOT=

# The virtual monitors gnome_start makes, side by side from the left; the
# first one is the primary monitor, with the top bar.
GNOME_MONITORS=(1920x1080)

# gnome_shell_form: the form of extension the installed shell loads:
# "legacy" (imports) on GNOME Shell 43 and 44, "module" (ES modules) on
# later ones.
gnome_shell_form() {
    case $(gnome-shell --version 2>/dev/null) in
    "GNOME Shell 43."* | "GNOME Shell 44."*) echo legacy ;;
    *) echo module ;;
    esac
}

# gnome_unsafe_extension: the folder of the tests' unsafe-mode extension in
# the form the installed shell loads.
gnome_unsafe_extension() {
    local tests
    tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/gnome" && pwd)
    case $(gnome_shell_form) in
    legacy) echo "$tests/unsafe-mode@tests.deskslim.invalid" ;;
    *) echo "$tests/module/unsafe-mode@tests.deskslim.invalid" ;;
    esac
}

# gnome_bus_start: a private home and runtime folder (mode 0700), and a
# session bus of their own, exported as DBUS_SESSION_BUS_ADDRESS. The shell
# asks the system bus for logind and stops without one, so the system bus
# address names the session bus too.
gnome_bus_start() {
    GNOME_ROOT=$(mktemp -d)
    export HOME=$GNOME_ROOT/home
    export XDG_RUNTIME_DIR=$GNOME_ROOT/run
    export XDG_DATA_HOME=$HOME/.local/share
    export XDG_CONFIG_HOME=$HOME/.config
    export XDG_CACHE_HOME=$HOME/.cache
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY
    local addressFile=$GNOME_ROOT/bus-address address=
    : >"$addressFile"
    spawn GNOME_PIDS dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=3 3>"$addressFile" \
        >/dev/null 2>&1
    wait_until 5 eval 'read -r address <"$addressFile" || process_gone "$SPAWNED_PID"'
    if [ -z "$address" ]; then
        echo "dbus-daemon did not start" >&2
        return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS=$address
    export DBUS_SYSTEM_BUS_ADDRESS=$address
    # What a GNOME session sets, and deskslim reads before it asks the bus.
    export XDG_CURRENT_DESKTOP=GNOME
}

# gnome_start EXTENSION_DIR...: a session bus (gnome_bus_start), then a
# headless GNOME Shell on the virtual monitors of GNOME_MONITORS with the
# given extensions installed (those not already installed for the whole
# system) and enabled. Returns once start-up is over (at most 60 s: the
# shell draws in software) and the overview is hidden, so that a new window
# gets the focus. The tests' own
# unsafe-mode extension must be among them: the waits ask the shell itself.
gnome_start() {
    gnome_bus_start || return 1
    local extensions=$XDG_DATA_HOME/gnome-shell/extensions
    local dir uuids=()
    mkdir -p "$extensions"
    for dir in "$@"; do
        # One installed for the whole system is enabled where it is.
        [[ $dir == /usr/share/gnome-shell/extensions/* ]] || cp -r "$dir" "$extensions/"
        uuids+=("'$(basename "$dir")'")
    done
    local list
    list=$(
        IFS=,
        echo "${uuids[*]}"
    )
    gsettings set org.gnome.shell enabled-extensions "[$list]" || return 1
    gsettings set org.gnome.shell disable-user-extensions false || return 1
    GNOME_LOG=$GNOME_ROOT/shell.log
    local monitor monitors=()
    for monitor in "${GNOME_MONITORS[@]}"; do
        monitors+=(--virtual-monitor "$monitor")
    done
    spawn GNOME_PIDS gnome-shell --headless --wayland "${monitors[@]}" >"$GNOME_LOG" 2>&1
    GNOME_SHELL_PID=$SPAWNED_PID
    if ! wait_until 60 gnome_started || process_gone "$GNOME_SHELL_PID"; then
        echo "gnome-shell did not start; its log:" >&2
        tail -n 20 "$GNOME_LOG" >&2
        return 1
    fi
    gnome_eval 'Main.overview.hide()' >/dev/null
    gnome_wait_for 'Main.overview.visible || Main.overview.animationInProgress' false
    export WAYLAND_DISPLAY=wayland-0
}

# gnome_started: true once the shell is up, or gone.
gnome_started() {
    process_gone "$GNOME_SHELL_PID" || [ "$(gnome_eval 'Main.layoutManager._startingUp')" = false ]
}

# gnome_eval JS: the value of the expression in the shell, as JSON text;
# empty when the shell does not answer or the expression fails.
gnome_eval() {
    local reply
    reply=$(timeout 3 gdbus call --session --timeout 2 --dest org.gnome.Shell \
        --object-path /org/gnome/Shell --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
    # (true, 'VALUE')
    case $reply in
    "(true, '"*"')") reply=${reply#"(true, '"} && echo "${reply%"')"}" ;;
    *) return 1 ;;
    esac
}

# gnome_wait_for JS VALUE: waits (at most 5 s) until the expression gives VALUE.
gnome_wait_for() {
    wait_until 5 gnome_gives "$1" "$2"
}
gnome_gives() { [ "$(gnome_eval "$1")" = "$2" ]; }

# gnome_run COMMAND...: starts a client in the background, stopped with the rest.
gnome_run() {
    spawn GNOME_PIDS "$@" >/dev/null 2>&1
}

gnome_stop() {
    stop_pids "${GNOME_PIDS[@]}"
    GNOME_PIDS=()
    [ -z "$GNOME_ROOT" ] || rm -rf "$GNOME_ROOT"
    GNOME_ROOT=
}
