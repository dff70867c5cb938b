// What every script starts with. deskslim's own line before it names its
// bus name and the script's number (deskslim.bus, deskslim.run); say()
// reports to it. The active window is workspace.activeClient, or
// activeWindow on newer KWin.
var ws = workspace;
function say(text) {
    callDBus(deskslim.bus, "/org/deskslim/KWin", "org.deskslim.KWin", "Report",
        deskslim.run + " " + text);
}
function n(v) { return Math.round(v); }
function rect(r) { return n(r.x) + " " + n(r.y) + " " + n(r.width) + " " + n(r.height); }
function inside(c) {
    var f = c.frameGeometry;
    if (c.clientPos === undefined || c.clientSize === undefined) return rect(f);
    return rect({x: f.x + c.clientPos.x, y: f.y + c.clientPos.y,
        width: c.clientSize.width, height: c.clientSize.height});
}
function shape(c) { return rect(c.frameGeometry) + " " + inside(c); }
function active() { return ws.activeClient !== undefined ? ws.activeClient : ws.activeWindow; }
function key(c) { return String(c.internalId).replace(/[^0-9a-f]/g, ""); }
function find(id) {
    var all = ws.windowList !== undefined ? ws.windowList() : ws.clientList();
    for (var i = 0; i < all.length; i++) if (key(all[i]) === id) return all[i];
    return null;
}
