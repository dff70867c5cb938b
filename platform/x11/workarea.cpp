// The work area of the target's monitor: the monitor less what the docks on
// it reserve along its edges (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT).
// _NET_WORKAREA is one rectangle for all monitors, so it is only the word
// of a window manager whose panels name no strut (Cinnamon's): where no
// window reserves any edge, the part of the monitor within it. The windows
// asked are the window manager's clients (_NET_CLIENT_LIST), else the
// root's children; both lists are asked for together with the work area,
// and each batch of windows costs one round trip.
#include <algorithm>
#include <cstdlib>

#include "platform/x11/monitors.h"
#include "platform/x11/x11.h"
#include "platform/xserver/replies.h"

namespace {

constexpr uint32_t kBatch = 256;      // windows asked about at once
constexpr size_t kMostStruts = 64;    // struts beyond these are left out
constexpr uint32_t kPartialSize = 12; // values of _NET_WM_STRUT_PARTIAL

struct Struts {
    X11Strut strut[kMostStruts];
    size_t count;
};

// A strut that names a width on any side; one of zeros reserves nothing.
bool ReservesAny(const Property& strut) {
    return strut.count >= 4 &&
           (strut.values[0] | strut.values[1] | strut.values[2] | strut.values[3]) != 0;
}

// Takes the struts of windows first..end, asked for together.
void TakeStruts(const xcb_window_t* windows, uint32_t first, uint32_t end, Struts* struts) {
    xcb_connection_t* c = x11.connection;
    xcb_get_window_attributes_cookie_t shown[kBatch];
    xcb_get_property_cookie_t partial[kBatch];
    xcb_get_property_cookie_t whole[kBatch];
    for (uint32_t i = first; i < end; i++) {
        shown[i - first] = xcb_get_window_attributes(c, windows[i]);
        partial[i - first] = AskProperty(windows[i], NET_WM_STRUT_PARTIAL);
        whole[i - first] = AskProperty(windows[i], NET_WM_STRUT);
    }
    for (uint32_t i = first; i < end; i++) {
        auto* attributes =
            static_cast<xcb_get_window_attributes_reply_t*>(X11Reply(shown[i - first].sequence));
        bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        Property p =
            TakeProperty(windows[i], NET_WM_STRUT_PARTIAL, partial[i - first], XCB_ATOM_CARDINAL);
        Property w = TakeProperty(windows[i], NET_WM_STRUT, whole[i - first], XCB_ATOM_CARDINAL);
        if (viewable && struts->count < kMostStruts && p.count >= kPartialSize) {
            if (ReservesAny(p)) {
                std::copy(p.values, p.values + kPartialSize, struts->strut[struts->count++].values);
            }
        } else if (viewable && struts->count < kMostStruts && ReservesAny(w)) {
            const uint32_t widths[4] = {w.values[0], w.values[1], w.values[2], w.values[3]};
            struts->strut[struts->count++] = X11StrutAcross(widths, x11.width, x11.height);
        }
        FreeProperty(&p);
        FreeProperty(&w);
    }
}

void TakeStrutsOf(const xcb_window_t* windows, uint32_t count, Struts* struts) {
    for (uint32_t first = 0; first < count && !X11Broken(); first += kBatch) {
        TakeStruts(windows, first, std::min(count, first + kBatch), struts);
    }
}

} // namespace

X11Area X11WorkAreaOf(const DeskRect& monitor) {
    xcb_get_property_cookie_t clientsCookie = AskProperty(x11.root, NET_CLIENT_LIST);
    xcb_query_tree_cookie_t treeCookie = xcb_query_tree(x11.connection, x11.root);
    xcb_get_property_cookie_t areaCookie = AskProperty(x11.root, NET_WORKAREA);
    xcb_get_property_cookie_t desktopCookie = AskProperty(x11.root, NET_CURRENT_DESKTOP);
    Struts struts = {};
    Property clients = TakeProperty(x11.root, NET_CLIENT_LIST, clientsCookie, XCB_ATOM_WINDOW);
    Property area = TakeProperty(x11.root, NET_WORKAREA, areaCookie, XCB_ATOM_CARDINAL);
    Property desktop =
        TakeProperty(x11.root, NET_CURRENT_DESKTOP, desktopCookie, XCB_ATOM_CARDINAL);
    if (clients.count > 0) {
        xcb_discard_reply(x11.connection, treeCookie.sequence);
        TakeStrutsOf(clients.values, clients.count, &struts);
    } else if (auto* tree = static_cast<xcb_query_tree_reply_t*>(X11Reply(treeCookie.sequence))) {
        uint32_t count = 0;
        const xcb_window_t* children = X11TreeChildren(tree, X11ReplySize(tree), &count);
        TakeStrutsOf(children, count, &struts);
        free(tree);
    }
    X11Area result = {monitor, false};
    // _NET_WORKAREA holds one rectangle per desktop; a dead window
    // manager's is left behind.
    uint64_t current = desktop.count >= 1 ? desktop.values[0] : 0;
    uint64_t first = 4 * current < area.count ? 4 * current : 0;
    if (struts.count > 0) {
        result = {X11WorkArea(monitor, x11.width, x11.height, struts.strut, struts.count), false};
    } else if (x11.ewmh && area.count >= first + 4) {
        const uint32_t rect[4] = {area.values[first], area.values[first + 1],
                                  area.values[first + 2], area.values[first + 3]};
        result = {X11WorkAreaWithin(monitor, rect), true};
    }
    FreeProperty(&clients);
    FreeProperty(&area);
    FreeProperty(&desktop);
    return result;
}
