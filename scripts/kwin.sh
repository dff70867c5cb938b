# Shared by the tests that need a private KDE Plasma compositor: KWin on a
# virtual output, on the caller's (private) session bus, with weston-terminal
# as its Wayland client; judged with KWin's own scripting.

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

KWIN_PACKAGES=(kwin-wayland weston dbus-daemon dbus-bin)

KWIN_PIDS=()
KWIN_CLIENTS=()

# kwin_start DIR: starts kwin_wayland --virtual in DIR (a private runtime
# directory is made there) and waits for its scripting service. The
# packaged binary carries a file capability that a container may refuse;
# a plain copy runs anywhere.
kwin_start() {
    KWIN_DIR=$1
    export XDG_RUNTIME_DIR=$KWIN_DIR/runtime
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    cp "$(command -v kwin_wayland)" "$KWIN_DIR/kwin_wayland"
    unset DISPLAY WAYLAND_DISPLAY
    spawn KWIN_PIDS env QT_QPA_PLATFORM=offscreen KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        "$KWIN_DIR/kwin_wayland" --virtual --socket kwin-test --width 1024 --height 768 \
        >"$KWIN_DIR/kwin.log" 2>&1
    if ! wait_until 30 kwin_answers; then
        echo "kwin_wayland did not start: $(tail -n 3 "$KWIN_DIR/kwin.log")" >&2
        return 1
    fi
    export WAYLAND_DISPLAY=kwin-test
}
kwin_answers() {
    [ -S "$XDG_RUNTIME_DIR/kwin-test" ] && dbus-send --session --print-reply --dest=org.kde.KWin \
        /Scripting org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# kwin_eval JS: runs a script in KWin and prints what it print()ed.
kwin_eval() {
    # Unique also when called in a subshell.
    local tag="probe$BASHPID-$RANDOM" file id
    file="$KWIN_DIR/$tag.js"
    printf 'print("%s-begin");\n%s\nprint("%s-end");\n' "$tag" "$1" "$tag" >"$file"
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript string:"$file" string:"$tag" 2>/dev/null | awk '/int32/{print $2}')
    dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.run \
        >/dev/null 2>&1
    wait_until 5 grep -q "js: $tag-end" "$KWIN_DIR/kwin.log"
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.unloadScript string:"$tag" >/dev/null 2>&1
    rm -f "$file"
    sed -n "/js: $tag-begin/,/js: $tag-end/p" "$KWIN_DIR/kwin.log" | sed -n 's/^js: //p' |
        grep -v "^$tag-"
}

# kwin_windows: one line per window: PID X Y WIDTH HEIGHT ACTIVE.
kwin_windows() {
    kwin_eval 'workspace.clientList().forEach(function (c) {
    if (c.pid <= 0) return;
    var g = c.frameGeometry;
    print(c.pid + " " + g.x + " " + g.y + " " + g.width + " " + g.height + " " +
        (workspace.activeClient === c ? 1 : 0));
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
