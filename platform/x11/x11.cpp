// The X11 desktop, through xcb: the record of operations, and the toggle's
// note kept on the target window itself, so that it ends with the window.
//
// The desktop is the work area of the monitor that holds the target (or the
// root window when there is none). A frame is a top-level client window,
// measured by its visible frame on screen. The parts: connection.cpp (the
// run's display, platform/xserver/, its atoms and window manager, checked
// properties), target.cpp (which window), measure.cpp (where it is),
// place.cpp (resizing and activating it), monitors.cpp (the monitor that
// holds it), workarea.cpp (the part of that monitor the docks leave free,
// or the window manager's work area where no dock names a strut),
// describe.cpp (the target in a few words). Every operation fails quietly
// when there is no connection or the window has gone; nothing ever ends
// the process or waits past the run's deadline.
#include <cstdio>
#include <cstdlib>

#include "platform/tell.h"
#include "platform/x11/monitors.h"
#include "platform/x11/x11.h"

namespace {

int Open(int /*forced*/) {
    const X11Display* display = X11RunDisplay();
    if (display == nullptr) {
        return 0;
    }
    X11Attach(*display);
    if (TellWanted()) {
        char manager[160];
        X11DescribeWindowManager(manager, sizeof manager);
        TellWhy("on %s, %s", getenv("DISPLAY"), manager);
    }
    return 1;
}

void Close() {
    X11Disconnect();
}

int FindTarget(uint64_t* id) {
    if (!FindTargetWindow()) {
        return 0;
    }
    *id = x11.client;
    return 1;
}

// Why an operation on the target could not be done.
bool TellLost() {
    return TellWhy(X11Broken() ? "the connection to the X server broke" : "the window is gone");
}

// Kept as where the first place starts.
int Measure(DeskFrame* frame) {
    x11.hasPlacement = MeasureWindow(&x11.placement);
    if (!x11.hasPlacement) {
        return TellLost();
    }
    *frame = VisibleFrameOf(x11.placement);
    return 1;
}

int DesktopArea(const DeskFrame* target, DeskRect* area) {
    if (X11Broken()) {
        return 0;
    }
    DeskRect monitor =
        X11MonitorOf(x11.connection, x11.root, target != nullptr ? &target->outer : nullptr,
                     {0, 0, x11.width, x11.height}, x11.monitorExtensions);
    X11Area work = X11WorkAreaOf(monitor);
    *area = work.area;
    bool whole = area->x == monitor.x && area->y == monitor.y && area->width == monitor.width &&
                 area->height == monitor.height;
    TellWhy(whole               ? "the monitor"
            : work.fromWorkArea ? "the monitor within the window manager's work "
                                  "area (_NET_WORKAREA)"
                                : "the monitor less the docks' struts");
    return 1;
}

// What the window manager made of the change, as PlaceWindow measured it
// once the change had shown.
int Place(const DeskRect* outer, DeskFrame* confirmed) {
    if (!PlaceWindow(*outer)) {
        return TellLost();
    }
    *confirmed = VisibleFrameOf(x11.placement);
    return 1;
}

int Activate() {
    if (x11.client == XCB_WINDOW_NONE || X11Broken()) {
        return TellLost();
    }
    ActivateWindow();
    xcb_flush(x11.connection);
    if (X11Broken()) {
        return TellLost();
    }
    return 1;
}

// The note is _DESKSLIM_NOTE, CARDINAL[2]: the width before and after.
int ReadNote(FRAMENOTE* note) {
    if (x11.client == XCB_WINDOW_NONE || X11Broken()) {
        return 0;
    }
    Property kept = ReadProperty(x11.client, DESKSLIM_NOTE, XCB_ATOM_CARDINAL);
    bool found = kept.count >= 2;
    if (found) {
        *note = {static_cast<int32_t>(kept.values[0]), static_cast<int32_t>(kept.values[1])};
    }
    FreeProperty(&kept);
    return found ? 1 : 0;
}

int KeepNote(const FRAMENOTE* note) {
    if (x11.client == XCB_WINDOW_NONE || X11Broken()) {
        return 0;
    }
    const uint32_t values[2] = {static_cast<uint32_t>(note->cxBefore),
                                static_cast<uint32_t>(note->cxAfter)};
    xcb_change_property(x11.connection, XCB_PROP_MODE_REPLACE, x11.client, AtomOf(DESKSLIM_NOTE),
                        XCB_ATOM_CARDINAL, 32, 2, values);
    xcb_flush(x11.connection);
    return X11Broken() ? 0 : 1;
}

} // namespace

extern const Desktop x11Desktop = {
    .name = "x11",
    .description = "X11 under any window manager, on $DISPLAY",
    .open = Open,
    .close = Close,
    .findTarget = FindTarget,
    .describe = X11DescribeTarget,
    .measure = Measure,
    .desktopArea = DesktopArea,
    .place = Place,
    .activate = Activate,
    .readNote = ReadNote,
    .keepNote = KeepNote,
};
