// Gives the window with key id the frame x, y, width, height, and reports
// its shape now and at each change that follows.
function main(id, x, y, width, height) {
    var c = find(id);
    if (!c) { say("0"); return; }
    if (c.fullScreen) c.fullScreen = false;
    function tell() { say("1 " + shape(c)); }
    c.frameGeometryChanged.connect(tell);
    if (c.damaged !== undefined) c.damaged.connect(tell);
    c.frameGeometry = {x: x, y: y, width: width, height: height};
    say("1 " + shape(c));
}
