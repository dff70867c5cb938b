# Shared by the scripts and tests that run deskslim under real window
# managers, each on a private display started with x11_start (scripts/x11.sh,
# sourced first) and with a fresh home of its own, so that no setting of the
# machine's user and no earlier run changes what it does.

# The window managers the tests know, and the Debian packages behind them
# (kwin-style-breeze is KWin's decoration: without it KWin draws no frame).
WM_NAMES=(openbox xfwm4 fluxbox icewm jwm fvwm3 metacity kwin i3 awesome twm cwm evilwm
    enlightenment)
WM_PACKAGES=(openbox xfwm4 fluxbox icewm jwm fvwm3 metacity kwin-x11 kwin-style-breeze i3-wm
    awesome twm cwm evilwm enlightenment dbus-daemon wmctrl x11-xserver-utils xterm)
# Those of today's X11 desktops in Debian 13, which its stage runs (GNOME on
# Xorg is still packaged there); marco and muffin stop without their
# settings daemons' schemas.
WM_DEBIAN13_NAMES=(kwin xfwm4 marco muffin mutter gnome-shell)
WM_DEBIAN13_PACKAGES=(kwin-x11 xfwm4 marco mate-settings-daemon-common muffin
    cinnamon-settings-daemon mutter gnome-shell dbus-daemon wmctrl x11-xserver-utils xterm)

# Writes what a window manager needs in its fresh home before it starts.
wm_prepare_home() { # wm_prepare_home NAME HOME
    case $1 in
    i3)
        # Windows float, as on a floating desktop; no bar, no wizard.
        mkdir -p "$2/.config/i3"
        cat >"$2/.config/i3/config" <<'EOF'
# i3 config file (v4)
font pango:monospace 8
for_window [class=".*"] floating enable
EOF
        ;;
    fluxbox)
        # No wallpaper: fbsetbg finds no tool to set one and opens a message
        # window, which would be the window on top.
        mkdir -p "$2/.fluxbox"
        printf 'background: none\n' >"$2/.fluxbox/overlay"
        ;;
    fvwm3)
        # The default configuration opens a setup form on first start.
        mkdir -p "$2/.fvwm"
        printf 'Style * ClickToFocus\n' >"$2/.fvwm/config"
        ;;
    esac
}

# The command line of each window manager, as it runs on a private display.
wm_command() { # wm_command NAME
    case $1 in
    openbox) echo openbox --sm-disable ;;
    xfwm4) echo xfwm4 --compositor=off --sm-client-disable ;;
    fluxbox) echo fluxbox ;;
    icewm) echo icewm ;;
    jwm) echo jwm ;;
    fvwm3) echo fvwm3 ;;
    metacity) echo metacity --sm-disable ;;
    kwin) echo kwin_x11 ;;
    i3) echo i3 ;;
    awesome) echo awesome ;;
    twm) echo twm ;;
    cwm) echo cwm ;;
    evilwm) echo evilwm -fn fixed ;;
    # The system's "standard" profile, copied into the fresh home: the
    # default one starts a first-run wizard. enlightenment itself refuses
    # to start but through its launcher.
    enlightenment) echo E_CONF_PROFILE=standard enlightenment_start ;;
    # Debian 13's stage runs these; the desktop benchmark times marco on
    # Debian 12 too. Its settings in memory, none written.
    marco) echo GSETTINGS_BACKEND=memory marco --sm-disable --no-composite ;;
    muffin) echo XDG_SESSION_TYPE=x11 muffin ;;
    mutter) echo mutter --x11 ;;
    gnome-shell) echo XDG_CURRENT_DESKTOP=GNOME gnome-shell --x11 ;;
    *) return 1 ;;
    esac
}

# wm_manages: true once the window manager manages new windows: a probe
# window has been given WM_STATE (every ICCCM window manager sets it on the
# windows it manages) within a second.
wm_manages() {
    local probe=() managed=1
    spawn probe xlogo -geometry 16x16+0+0 -name deskslim-probe >/dev/null 2>&1
    wait_until 1 wm_probe_managed && managed=0
    stop_pids "${probe[@]}"
    return $managed
}
wm_probe_managed() {
    x11_named deskslim-probe && xprop -id "$X11_WINDOW" WM_STATE 2>/dev/null | grep -q Normal
}

# wm_start NAME [HOME]: starts that window manager on $DISPLAY with a fresh
# home, or the private one given (kept when it stops), and its own session
# bus, and waits (at most 30 s) until it manages windows; WM_PID is the
# window manager.
wm_start() { # wm_start NAME [HOME]
    local command
    command=$(wm_command "$1") || {
        echo "unknown window manager $1" >&2
        return 1
    }
    WM_HOME=${2:-$(mktemp -d)}
    WM_HOME_KEPT=${2:+yes}
    wm_prepare_home "$1" "$WM_HOME"
    mkdir -p -m 700 "$WM_HOME/run"
    # The bus starts services of its own (KDE's, Xfce's), which write into
    # their HOME and XDG folders: the window manager's fresh ones.
    local home=(env HOME="$WM_HOME" XDG_CONFIG_HOME="$WM_HOME/.config"
        XDG_CACHE_HOME="$WM_HOME/.cache" XDG_DATA_HOME="$WM_HOME/.local/share"
        XDG_STATE_HOME="$WM_HOME/.local/state" XDG_RUNTIME_DIR="$WM_HOME/run")
    spawn X11_PIDS "${home[@]}" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$WM_HOME/run/bus" >/dev/null 2>&1
    wait_until 5 test -S "$WM_HOME/run/bus"
    # shellcheck disable=SC2086 # the command is words
    # GNOME Shell asks the system bus for logind and stops without one: the
    # session bus stands in for it.
    local buses=(DBUS_SESSION_BUS_ADDRESS="unix:path=$WM_HOME/run/bus")
    [ "$1" != gnome-shell ] || buses+=(DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WM_HOME/run/bus")
    spawn X11_PIDS "${home[@]}" "${buses[@]}" \
        KWIN_COMPOSE=N QT_QPA_PLATFORM=xcb $command >"$WM_HOME/log" 2>&1
    WM_PID=$SPAWNED_PID
    if wait_until 30 wm_started && ! process_gone "$WM_PID"; then
        return 0
    fi
    echo "$1 did not start on $DISPLAY:" >&2
    tail -n 5 "$WM_HOME/log" >&2
    return 1
}
wm_started() { process_gone "$WM_PID" || wm_manages; }

# wm_stop: stops everything x11_start and wm_start started, the window
# manager before its server (some, such as fluxbox, hang on a server that
# went first), and removes the window manager's fresh home. Never fails.
wm_stop() {
    x11_stop
    WM_PID=
    [ -z "${WM_HOME:-}" ] || [ -n "${WM_HOME_KEPT:-}" ] || rm -rf "$WM_HOME"
    WM_HOME=
}
