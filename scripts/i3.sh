# Shared by the scripts and tests that need a private i3 desktop: i3 on a
# private Xvfb display (scripts/x11.sh) with two RandR monitors side by side,
# L (1280x1024 at 0,0) and R (1920x1080 at 1280,0), workspace 1 on L and 2 on R.
# i3-msg finds i3 through the root window, on that display only.

. "$(dirname "${BASH_SOURCE[0]}")/x11.sh"

I3_PACKAGES=(i3 x11-xserver-utils jq)

# i3_start CONFIG_DIR: starts Xvfb, the two monitors and i3 with a config
# file of its own, written into CONFIG_DIR; waits until i3 answers.
i3_start() {
    local config="$1/i3.config"
    cat >"$config" <<'CONFIG'
# i3 config file (v4)
font pango:monospace 8
default_border normal 2
floating_minimum_size 10 x 10
workspace 1 output L
workspace 2 output R
for_window [title="^float"] floating enable
CONFIG
    x11_start 3200x1080 || return 1
    xrandr --setmonitor L 1280/338x1024/270+0+0 screen >/dev/null &&
        xrandr --setmonitor R 1920/508x1080/286+1280+0 none >/dev/null || return 1
    x11_run i3 -c "$config"
    wait_until 10 i3_has_outputs || { echo "i3 did not start on $DISPLAY" >&2; return 1; }
}
i3_has_outputs() { i3-msg -t get_outputs 2>/dev/null | grep -q '"name":"R"'; }

# i3_rect NAME: the rect i3 gives the window of that title, title bar and
# border included, as "X Y WIDTH HEIGHT".
i3_rect() {
    i3-msg -t get_tree | jq -r --arg name "$1" \
        'first(.. | objects | select(.type == "con" and .name == $name)) | .rect |
         "\(.x) \(.y) \(.width) \(.height)"'
}

# i3_focused: the title of the focused window.
i3_focused() {
    i3-msg -t get_tree | jq -r 'first(.. | objects | select(.focused == true)) | .name'
}

# i3_wait_window NAME: waits until i3 manages a window of that title.
i3_wait_window() {
    wait_until 10 i3_shows "$1" || { echo "i3 shows no window $1" >&2; return 1; }
}
i3_shows() { [ -n "$(i3_rect "$1")" ]; }
