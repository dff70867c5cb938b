# Shared by the tests that need a private KDE Plasma compositor: KWin on a
# virtual output, on the caller's (private) session bus, with weston-terminal
# as its Wayland client; judged with KWin's own scripting.

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# kscreen-doctor (libkf5screen-bin, with Qt's Wayland platform) scales an
# output; xterm runs on KWin's Xwayland.
KWIN_PACKAGES=(kwin-wayland weston dbus-daemon dbus-bin libkf5screen-bin qtwayland5 xwayland xterm
    x11-utils)

KWIN_PIDS=()
KWIN_CLIENTS=()

# kwin_start DIR [--two-outputs]: starts kwin_wayland --virtual in DIR (a
# private runtime directory is made there) with Xwayland, and waits for its
# scripting service; exports WAYLAND_DISPLAY, and KWIN_X_DISPLAY names the
# Xwayland display. One 1024x768 output, or with --two-outputs two side by
# side, 1920 and 1280 px wide: KWin makes its virtual outputs all of one
# size (1920x1080), so the second is scaled by 1.5 (kscreen-doctor).
# The packaged binary carries a file capability that a container may
# refuse; a plain copy runs anywhere.
kwin_start() {
    KWIN_DIR=$1
    local size=(--width 1024 --height 768)
    [ "${2:-}" != --two-outputs ] || size=(--width 1920 --height 1080 --output-count 2)
    export XDG_RUNTIME_DIR=$KWIN_DIR/runtime
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    cp "$(command -v kwin_wayland)" "$KWIN_DIR/kwin_wayland"
    # KWin runs this once Xwayland is up, with its display in DISPLAY.
    printf '#!/bin/sh\necho "$DISPLAY" >"%s/x-display"\n' "$KWIN_DIR" >"$KWIN_DIR/x-ready"
    chmod +x "$KWIN_DIR/x-ready"
    rm -f "$KWIN_DIR/x-display"
    unset DISPLAY WAYLAND_DISPLAY
    spawn KWIN_PIDS env QT_QPA_PLATFORM=offscreen KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        "$KWIN_DIR/kwin_wayland" --virtual --xwayland --socket kwin-test "${size[@]}" \
        "$KWIN_DIR/x-ready" >"$KWIN_DIR/kwin.log" 2>&1
    KWIN_X_DISPLAY=
    if ! wait_until 30 kwin_answers; then
        echo "kwin_wayland did not start: $(tail -n 3 "$KWIN_DIR/kwin.log")" >&2
        return 1
    fi
    # What a Plasma session sets, and deskslim reads before it asks the bus.
    export WAYLAND_DISPLAY=kwin-test XDG_CURRENT_DESKTOP=KDE
    [ "${2:-}" != --two-outputs ] || kwin_scale_second_output
}
# kwin_answers: true once KWin's Xwayland has named its display (in
# KWIN_X_DISPLAY) and its scripting service answers.
kwin_answers() {
    [ -n "$KWIN_X_DISPLAY" ] || read -r KWIN_X_DISPLAY 2>/dev/null <"$KWIN_DIR/x-display" || true
    [ -n "$KWIN_X_DISPLAY" ] && [ -S "$XDG_RUNTIME_DIR/kwin-test" ] &&
        dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
            org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# kwin_scale_second_output: scales the second output by 1.5 and waits until
# KWin shows it so. kscreen-doctor runs in this process alone (no backend
# service is started on the bus).
kwin_scale_second_output() {
    local name
    name=$(kwin_eval 'print(screens()[1].name);')
    KSCREEN_BACKEND_INPROCESS=1 QT_QPA_PLATFORM=wayland timeout 10 \
        kscreen-doctor "output.$name.scale.1.5" >>"$KWIN_DIR/kwin.log" 2>&1 || true
    wait_until 5 prints "0 1920 1920 1280" kwin_screens && return 0
    echo "the second output is not 1280 px wide: $(kwin_screens)" >&2
    return 1
}

# What every script of the tests may call, on KWin 5 and 6 alike: the
# windows, the active one, activating one, and the outputs (each with its
# geometry and name).
KWIN_PRELUDE='
function windows() {
    return workspace.windowList !== undefined ? workspace.windowList() : workspace.clientList();
}
function activeWindow() {
    return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
}
function activate(c) {
    if (workspace.activeWindow !== undefined) workspace.activeWindow = c;
    else workspace.activeClient = c;
}
function screens() {
    if (workspace.screens !== undefined) return workspace.screens;
    var all = [];
    for (var i = 0; i < workspace.numScreens; i++)
        all.push({name: "Virtual-" + i, geometry: workspace.clientArea(KWin.ScreenArea, i, 1)});
    return all;
}'

# kwin_eval JS: runs a script in KWin and prints what it print()ed. The
# script's object is /Scripting/ScriptN on KWin 6, /N on KWin 5.
kwin_eval() {
    # Unique also when called in a subshell.
    local tag="probe$BASHPID-$RANDOM" file id path
    file="$KWIN_DIR/$tag.js"
    printf 'print("%s-begin");\n%s\n%s\nprint("%s-end");\n' "$tag" "$KWIN_PRELUDE" "$1" "$tag" >"$file"
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript string:"$file" string:"$tag" 2>/dev/null | awk '/int32/{print $2}')
    for path in "/Scripting/Script$id" "/$id"; do
        dbus-send --session --print-reply --dest=org.kde.KWin "$path" org.kde.kwin.Script.run \
            >/dev/null 2>&1 && break
    done
    wait_until 5 grep -q "js: $tag-end" "$KWIN_DIR/kwin.log"
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.unloadScript string:"$tag" >/dev/null 2>&1
    rm -f "$file"
    sed -n "/js: $tag-begin/,/js: $tag-end/p" "$KWIN_DIR/kwin.log" | sed -n 's/^js: //p' |
        grep -v "^$tag-"
}

# kwin_screens: the left edge and width of each output, on one line.
kwin_screens() {
    kwin_eval 'print(screens().map(function (s) {
    return Math.round(s.geometry.x) + " " + Math.round(s.geometry.width); }).join(" "));'
}

# kwin_windows: one line per window: PID X Y WIDTH HEIGHT ACTIVE.
kwin_windows() {
    kwin_eval 'windows().forEach(function (c) {
    if (c.pid <= 0) return;
    var g = c.frameGeometry;
    print(c.pid + " " + Math.round(g.x) + " " + Math.round(g.y) + " " + Math.round(g.width) + " " +
        Math.round(g.height) + " " + (activeWindow() === c ? 1 : 0));
});'
}

# kwin_run COMMAND...: a client, stopped with the rest (or alone with
# kwin_close); SPAWNED_PID is its id.
kwin_run() {
    spawn KWIN_PIDS "$@" >/dev/null 2>&1
    KWIN_CLIENTS+=("$SPAWNED_PID")
}

# kwin_close: stops the clients kwin_run started, KWin stays.
kwin_close() {
    stop_some KWIN_PIDS "${KWIN_CLIENTS[@]}"
    KWIN_CLIENTS=()
}

# kwin_wait_window PID: waits until KWin shows a window of that process.
kwin_wait_window() {
    wait_until 10 kwin_shows "$1" || { echo "no window of process $1 appeared" >&2; return 1; }
}
kwin_shows() { kwin_windows | grep -q "^$1 "; }

kwin_stop() {
    stop_pids "${KWIN_PIDS[@]}"
    KWIN_PIDS=()
    KWIN_CLIENTS=()
}
