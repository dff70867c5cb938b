// Activates the window with key id, and reports whether it is active.
function main(id) {
    var c = find(id);
    if (!c) { say("0"); return; }
    var activated = ws.clientActivated !== undefined ? ws.clientActivated : ws.windowActivated;
    activated.connect(function (w) { if (w === c) say("1 " + shape(c)); });
    if (ws.activeClient !== undefined) ws.activeClient = c; else ws.activeWindow = c;
    say((active() === c ? "1 " : "0 ") + shape(c));
}
