// The active window: its frame, inside, work area and key; with none (or
// the desktop or a dock), the whole screen.
function main() {
    var c = active();
    if (!c || c.desktopWindow || c.dock) {
        say("0 " + rect(ws.virtualScreenGeometry));
        return;
    }
    say("1 " + shape(c) + " " + rect(ws.clientArea(KWin.MaximizeArea, c)) + " " + key(c));
}
