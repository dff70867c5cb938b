// The X11 desktop in a Wayland session, whose Xwayland sees only the X
// programs' windows. While the user works in a Wayland window, X names no
// focus (None, PointerRoot), a window of the compositor's own (GNOME
// Shell's hidden 1x1 one), or the X window that had the focus last (phoc):
// so the target there is only a focused or active X window, never the
// topmost (target.cpp), and where the compositor offers the wlr
// foreign-toplevel protocol, the toplevel it names activated must be that
// window. What reaches a Wayland window instead, and what a compositor
// draws around an X window without telling X, come from what is known of
// it (platform/wayland/).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/tell.h"
#include "platform/x11/x11.h"

namespace {

constexpr int32_t kAskMs = 300; // longest wait for the compositor's answer

// Whether app_id holds name, in any case: wlroots compositors take one of
// the two names of WM_CLASS as it is, Mir the name of the desktop file it
// matches ("debian-xterm").
bool AppIdHolds(const char* app, const char* name) {
    return name[0] != '\0' && strcasestr(app, name) != nullptr;
}

// Whether a toplevel the compositor names is the X window: the same title
// (as its bytes came, or as told), and an app_id that holds a name of its
// WM_CLASS, or none.
bool IsTarget(const WaylandToplevel& toplevel, const X11Names& names) {
    bool title = strcmp(toplevel.title, names.title) == 0 ||
                 strcmp(toplevel.title, names.printableTitle) == 0;
    const char* app = toplevel.appId;
    return title &&
           (app[0] == '\0' || AppIdHolds(app, names.instance) || AppIdHolds(app, names.kind));
}

// Why nothing is done while the compositor names a Wayland window.
bool TellActive(const char* before, const WaylandToplevel& toplevel) {
    return TellWhy("%sthe compositor names a Wayland window active (\"%.40s\", \"%.40s\"), which "
                   "X11 cannot reach: %s",
                   before, toplevel.appId, toplevel.title, x11.compositor->advice);
}

} // namespace

void X11LearnWayland(bool xwaylandExtension) {
    x11.xwayland = xwaylandExtension || WaylandSessionByEnvironment();
    x11.compositor = nullptr;
    if (x11.xwayland) {
        char name[64];
        X11ReadWindowManagerName(name, sizeof name);
        x11.compositor = WaylandCompositorOf(name[0] != '\0' ? name : nullptr);
    }
}

bool X11CompositorAgrees() {
    WaylandActivated activated = {};
    if (!x11.xwayland || !WaylandFindActivated(kAskMs, &activated) || activated.count == 0) {
        return true; // the X server's word alone
    }
    X11Names names = {};
    X11ReadNames(x11.client, &names);
    int kept = std::min<int>(activated.count, WAYLAND_MOST_ACTIVATED);
    for (int i = 0; i < kept; i++) {
        if (IsTarget(activated.toplevels[i], names)) {
            return true;
        }
    }
    return TellActive("", activated.toplevels[0]);
}

bool X11TellWaylandWindow() {
    WaylandActivated activated = {};
    if (TellWanted() && WaylandFindActivated(kAskMs, &activated) && activated.count > 0) {
        return TellActive("no X window has the focus: ", activated.toplevels[0]);
    }
    return TellWhy("no X window has the focus or is active: the window in use is a Wayland "
                   "window (or none), which X11 cannot reach: %s",
                   x11.compositor->advice);
}

void X11AddHiddenDecoration(Placement* placement) {
    if (!x11.xwayland) {
        return;
    }
    const WaylandDecoration& drawn = x11.compositor->drawn;
    placement->left += drawn.left;
    placement->right += drawn.right;
    placement->top += drawn.top;
    placement->bottom += drawn.bottom;
}
