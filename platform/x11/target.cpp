// Which window deskslim acts on: the one the user works in. That is the
// window manager's active window when it names one the user can see;
// otherwise the topmost such window in the server's own stacking order,
// which no window manager can leave stale. Window managers put each client
// into a frame: a child of the root is mapped to its client the ICCCM way,
// as the window below it that carries WM_STATE (the child itself when none
// does).
#include <algorithm>
#include <cstdlib>

#include "platform/tell.h"
#include "platform/x11/replies.h"
#include "platform/x11/x11.h"

namespace {

constexpr uint32_t kIconicState = 3;           // WM_STATE: minimized
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu; // _NET_WM_DESKTOP: sticky
constexpr int kDeepestClient = 4;              // frames nest clients at most this deep
constexpr int kDeepestAncestry = 64;           // a client sits at most this deep below the root
constexpr int kBatch = 256;                    // windows asked about at once

struct CurrentDesktop {
    bool known;
    uint32_t current;
};

// The children of a tree reply, bottom to top, never more than it holds.
const xcb_window_t* ChildrenOf(const xcb_query_tree_reply_t* tree, uint32_t* count) {
    return X11TreeChildren(tree, X11ReplySize(tree), count);
}

xcb_query_tree_reply_t* QueryTree(xcb_window_t window) {
    return static_cast<xcb_query_tree_reply_t*>(
        X11Reply(xcb_query_tree(x11.connection, window).sequence));
}

bool Shows(const xcb_get_window_attributes_reply_t* attributes) {
    return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
           attributes->override_redirect == 0;
}

// A normal window that the user sees on the current desktop: shown, not a
// dock or the desktop, not minimized, not on another desktop.
bool IsWorkWindow(xcb_window_t window, const CurrentDesktop& desktop) {
    xcb_connection_t* c = x11.connection;
    xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(c, window);
    xcb_get_property_cookie_t typeCookie = AskProperty(window, NET_WM_WINDOW_TYPE);
    xcb_get_property_cookie_t stateCookie = AskProperty(window, NET_WM_STATE);
    xcb_get_property_cookie_t wmStateCookie = AskProperty(window, WM_STATE);
    xcb_get_property_cookie_t desktopCookie = AskProperty(window, NET_WM_DESKTOP);
    auto* attributes =
        static_cast<xcb_get_window_attributes_reply_t*>(X11Reply(attributesCookie.sequence));
    Property type = TakeProperty(window, NET_WM_WINDOW_TYPE, typeCookie, XCB_ATOM_ATOM);
    Property state = TakeProperty(window, NET_WM_STATE, stateCookie, XCB_ATOM_ATOM);
    Property wmState = TakeProperty(window, WM_STATE, wmStateCookie, AtomOf(WM_STATE));
    Property onDesktop = TakeProperty(window, NET_WM_DESKTOP, desktopCookie, XCB_ATOM_CARDINAL);
    bool otherDesktop = desktop.known && onDesktop.count >= 1 &&
                        onDesktop.values[0] != desktop.current &&
                        onDesktop.values[0] != kAllDesktops;
    bool work = Shows(attributes) && !PropertyHas(type, AtomOf(NET_WM_WINDOW_TYPE_DOCK)) &&
                !PropertyHas(type, AtomOf(NET_WM_WINDOW_TYPE_DESKTOP)) &&
                !(wmState.count >= 1 && wmState.values[0] == kIconicState) &&
                !(x11.ewmh && PropertyHas(state, AtomOf(NET_WM_STATE_HIDDEN))) && !otherDesktop;
    free(attributes);
    FreeProperty(&type);
    FreeProperty(&state);
    FreeProperty(&wmState);
    FreeProperty(&onDesktop);
    return work;
}

bool HasWmState(xcb_get_property_cookie_t cookie, xcb_window_t window) {
    Property wmState = TakeProperty(window, WM_STATE, cookie, AtomOf(WM_STATE));
    bool has = wmState.count >= 1;
    FreeProperty(&wmState);
    return has;
}

// The client below a frame: the topmost descendant carrying WM_STATE,
// nearest levels first.
xcb_window_t ClientBelow(xcb_window_t window, int depth) {
    xcb_query_tree_reply_t* tree = QueryTree(window);
    if (tree == nullptr) {
        return XCB_WINDOW_NONE;
    }
    uint32_t count = 0;
    const xcb_window_t* children = ChildrenOf(tree, &count);
    xcb_window_t client = XCB_WINDOW_NONE;
    for (uint32_t first = 0; first < count && client == XCB_WINDOW_NONE; first += kBatch) {
        uint32_t end = std::min<uint32_t>(count, first + kBatch);
        xcb_get_property_cookie_t cookies[kBatch];
        for (uint32_t i = first; i < end; i++) {
            cookies[i - first] = AskProperty(children[i], WM_STATE);
        }
        for (uint32_t i = end; i-- > first;) {
            bool has = HasWmState(cookies[i - first], children[i]);
            client = client == XCB_WINDOW_NONE && has ? children[i] : client;
        }
    }
    for (uint32_t i = count; i-- > 0 && client == XCB_WINDOW_NONE && depth < kDeepestClient;) {
        client = ClientBelow(children[i], depth + 1);
    }
    free(tree);
    return client;
}

xcb_window_t ClientOf(xcb_window_t frame) {
    if (HasWmState(AskProperty(frame, WM_STATE), frame)) {
        return frame;
    }
    xcb_window_t client = ClientBelow(frame, 1);
    return client != XCB_WINDOW_NONE ? client : frame;
}

// The ancestor of window just below the root; none when the window is
// not on this screen or has gone.
xcb_window_t TopLevelAncestorOf(xcb_window_t window) {
    for (int depth = 0; depth < kDeepestAncestry; depth++) {
        xcb_query_tree_reply_t* tree = QueryTree(window);
        if (tree == nullptr) {
            return XCB_WINDOW_NONE;
        }
        xcb_window_t parent = tree->parent;
        bool onScreen = tree->root == x11.root;
        free(tree);
        if (!onScreen || parent == XCB_WINDOW_NONE) {
            return XCB_WINDOW_NONE;
        }
        if (parent == x11.root) {
            return window;
        }
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

bool TakeActiveWindow(const CurrentDesktop& desktop) {
    if (!x11.ewmh) {
        return false;
    }
    Property active = ReadProperty(x11.root, NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    xcb_window_t client = active.count >= 1 ? active.values[0] : xcb_window_t{XCB_WINDOW_NONE};
    FreeProperty(&active);
    if (client == XCB_WINDOW_NONE || client == x11.root) {
        return false;
    }
    xcb_window_t frame = TopLevelAncestorOf(client);
    if (frame == XCB_WINDOW_NONE || !IsWorkWindow(client, desktop)) {
        return false;
    }
    x11.client = client;
    x11.frame = frame;
    return true;
}

// Walks the root's children top down, a batch at a time.
bool TakeTopmostWindow(const CurrentDesktop& desktop) {
    xcb_query_tree_reply_t* tree = QueryTree(x11.root);
    if (tree == nullptr) {
        return false;
    }
    uint32_t count = 0;
    const xcb_window_t* children = ChildrenOf(tree, &count);
    xcb_connection_t* c = x11.connection;
    bool found = false;
    for (uint32_t end = count; end > 0 && !found && !X11Broken();) {
        uint32_t first = end > kBatch ? end - kBatch : 0;
        xcb_get_window_attributes_cookie_t cookies[kBatch];
        for (uint32_t i = first; i < end; i++) {
            cookies[i - first] = xcb_get_window_attributes(c, children[i]);
        }
        for (uint32_t i = end; i-- > first;) {
            if (found) {
                xcb_discard_reply(c, cookies[i - first].sequence);
                continue;
            }
            auto* attributes = static_cast<xcb_get_window_attributes_reply_t*>(
                X11Reply(cookies[i - first].sequence));
            bool shows = Shows(attributes);
            free(attributes);
            xcb_window_t client = shows ? ClientOf(children[i]) : xcb_window_t{XCB_WINDOW_NONE};
            if (client != XCB_WINDOW_NONE && IsWorkWindow(client, desktop)) {
                x11.client = client;
                x11.frame = children[i];
                found = true;
            }
        }
        end = first;
    }
    free(tree);
    return found;
}

} // namespace

bool FindTargetWindow() {
    x11.client = XCB_WINDOW_NONE;
    x11.frame = XCB_WINDOW_NONE;
    if (X11Broken()) {
        return false;
    }
    CurrentDesktop desktop = {};
    desktop.known = x11.ewmh && ReadCardinal(x11.root, NET_CURRENT_DESKTOP, &desktop.current);
    if (TakeActiveWindow(desktop)) {
        TellWhy("the window manager's active window");
        return true;
    }
    if (TakeTopmostWindow(desktop)) {
        TellWhy("the topmost normal window shown");
        return true;
    }
    TellWhy("no normal window shows on the current desktop, and none is active");
    return false;
}
