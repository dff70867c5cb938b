# Shared by the scripts and tests that need a private sway desktop: sway on
# its headless backend with two outputs side by side, HEADLESS-1 (1280x1024
# at 0,0) and HEADLESS-2 (1920x1080 at 1280,0), workspace 1 on the first and
# 2 on the second. sway refuses to run as root, so it runs as an
# unprivileged user with a runtime directory of its own; SWAYSOCK names its
# socket for swaymsg and deskslim. Never touches the caller's own session.

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# taskset (util-linux) puts a slow client on a processor of its own.
SWAY_PACKAGES=(sway foot grim jq util-linux)

SWAY_PIDS=()
# Programs that exec the next (taskset, nice) that sway_open_window runs
# foot through, none by default.
SWAY_CLIENT_PREFIX=()

# sway_as_user COMMAND...: runs a command as the unprivileged user, in the
# private session.
sway_as_user() {
    "${SWAY_SESSION[@]}" "$@"
}

# sway_spawn COMMAND...: starts a program as the unprivileged user in the
# background, stopped with the rest. setpriv and env exec what follows, so
# the id recorded is the program's own.
sway_spawn() {
    spawn SWAY_PIDS "${SWAY_SESSION[@]}" "$@" >/dev/null 2>&1
}

# sway_start [WIDTHxHEIGHT]: starts sway and its second output, or with a
# size one output of that size alone; exports SWAYSOCK.
sway_start() {
    local single=${1:-}
    SWAY_ROOT=$(mktemp -d)
    user_session SWAY_SESSION "$SWAY_ROOT"
    SWAY_SESSION+=(WAYLAND_DISPLAY=wayland-1 "${WLR_HEADLESS[@]}")
    SWAY_RUNTIME=$SWAY_ROOT/run
    local config="$SWAY_RUNTIME/config"
    if [ -n "$single" ]; then
        printf 'output HEADLESS-1 mode %s position 0 0\n' "$single" >"$config"
    else
        cat >"$config" <<'CONFIG'
output HEADLESS-1 mode 1280x1024 position 0 0
output HEADLESS-2 mode 1920x1080 position 1280 0
workspace 1 output HEADLESS-1
workspace 2 output HEADLESS-2
for_window [app_id="^float"] floating enable
CONFIG
    fi
    chown "$SESSION_USER:$SESSION_GROUP" "$config"
    sway_spawn sway -c "$config"
    SWAY_PID=$SPAWNED_PID
    if ! wait_until 10 sway_answers; then
        echo "sway did not start" >&2
        return 1
    fi
    export SWAYSOCK=$SWAY_SOCKET
    [ -z "$single" ] || return 0
    wait_until 5 sway_second_output
    swaymsg -t get_outputs | jq -r '.[].name' | grep -x HEADLESS-2 >/dev/null ||
        { echo "sway has no second output" >&2; return 1; }
    swaymsg -t get_outputs | jq -e 'map(select(.name == "HEADLESS-2" and .rect.x == 1280)) |
        length == 1' >/dev/null || swaymsg output HEADLESS-2 mode 1920x1080 position 1280 0 >/dev/null
}

# sway_answers: true once sway's socket is there and answers, named in
# SWAY_SOCKET.
sway_answers() {
    SWAY_SOCKET=$(find "$SWAY_RUNTIME" -maxdepth 1 -name "sway-ipc.*.$SWAY_PID.sock" | head -n1)
    [ -n "$SWAY_SOCKET" ] && swaymsg -s "$SWAY_SOCKET" -t get_version >/dev/null 2>&1
}

# sway_second_output: true once sway has two outputs; asks for one more each
# time it has fewer.
sway_second_output() {
    [ "$(swaymsg -t get_outputs | jq length)" -ge 2 ] && return 0
    swaymsg create_output >/dev/null
    return 1
}

# sway_outer APP_ID: the outer rect of the window, title bar and border
# included, as "X Y WIDTH HEIGHT" (sway gives the title bar apart).
sway_outer() {
    swaymsg -t get_tree | jq -r --arg id "$1" \
        'first(.. | objects | select(.app_id == $id)) |
         "\(.rect.x) \(.rect.y - .deco_rect.height) \(.rect.width) \(.rect.height + .deco_rect.height)"'
}

# sway_focused: the app id of the focused window.
sway_focused() {
    swaymsg -t get_tree | jq -r 'first(.. | objects | select(.focused == true)) | .app_id'
}

# sway_open_window APP_ID [COMMAND...]: a foot terminal with that app id,
# running the command (by default one that waits), on the focused workspace,
# through SWAY_CLIENT_PREFIX; waits until sway shows it.
sway_open_window() {
    local app=$1
    shift
    [ $# -gt 0 ] || set -- cat
    # shellcheck disable=SC2046 # one word, or none
    sway_spawn "${SWAY_CLIENT_PREFIX[@]}" foot $(foot_any_size) --app-id="$app" --title="$app" "$@"
    wait_until 10 sway_shows "$app" || { echo "sway shows no window $app" >&2; return 1; }
}
sway_shows() { [ -n "$(sway_outer "$1")" ]; }

sway_stop() {
    stop_pids "${SWAY_PIDS[@]}"
    SWAY_PIDS=()
    [ -z "${SWAY_ROOT:-}" ] || rm -rf "$SWAY_ROOT"
    SWAY_ROOT= SWAY_RUNTIME=
    unset SWAYSOCK
}
