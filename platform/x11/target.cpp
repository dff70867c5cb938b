// Which window deskslim acts on: the one the user works in. That is the
// window that has the keyboard focus, when it is a normal window the user
// can see on the current desktop; else the window manager's active window
// when it is one; otherwise, but in a Wayland session (xwayland.cpp), the
// topmost such window in the server's own stacking order, which no window
// manager can leave stale. Under a window manager that lists its clients
// (_NET_CLIENT_LIST), only one of them. Window managers put each client into
// a frame: a window is mapped to its client the ICCCM way, as the nearest of
// it and its ancestors that carries WM_STATE, or as the window below its
// frame that does.
#include <algorithm>
#include <cstdlib>

#include "platform/tell.h"
#include "platform/x11/x11.h"
#include "platform/xserver/replies.h"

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

// The clients an EWMH window manager lists in _NET_CLIENT_LIST, where it
// publishes one: the target is one of them. A window of the manager's own
// may carry WM_STATE and hold the focus (Enlightenment's canvas does), and
// is never listed. Read once per search.
struct ClientList {
    bool published;
    Property clients;
};
ClientList listed;

void TakeClientList(xcb_get_property_cookie_t cookie) {
    listed.clients = TakeProperty(x11.root, NET_CLIENT_LIST, cookie, XCB_ATOM_WINDOW);
    listed.published = listed.clients.reply != nullptr;
}

void ForgetClientList() {
    FreeProperty(&listed.clients);
    listed = {};
}

bool IsListedClient(xcb_window_t client) {
    return !listed.published || PropertyHas(listed.clients, client);
}

// The children of a tree reply, bottom to top, never more than it holds.
const xcb_window_t* ChildrenOf(const xcb_query_tree_reply_t* tree, uint32_t* count) {
    return X11TreeChildren(tree, X11ReplySize(tree), count);
}

xcb_query_tree_reply_t* QueryTree(xcb_window_t window) {
    return static_cast<xcb_query_tree_reply_t*>(
        X11Reply(xcb_query_tree(x11.connection, window).sequence));
}

// Viewable, drawn on (not input only), and left to the window manager (not
// override-redirect, as menus and tooltips are).
bool IsShownAndManaged(const xcb_get_window_attributes_reply_t* attributes) {
    return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
           attributes->override_redirect == 0;
}

// EWMH lists a window's types in order of preference: the first one
// deskslim knows decides (a normal window or a dialog may be the target; a
// dock, a menu, a notification and the like never are), and a window with
// none it knows is a normal one.
bool HasTargetType(const Property& types) {
    for (uint32_t i = 0; i < types.count; i++) {
        for (int known = NET_WM_WINDOW_TYPE_NORMAL;
             known <= KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY; known++) {
            if (types.values[i] != XCB_ATOM_NONE &&
                types.values[i] == AtomOf(static_cast<Atom>(known))) {
                return known <= NET_WM_WINDOW_TYPE_DIALOG;
            }
        }
    }
    return true;
}

// What tells whether a window is one the user works in, asked for together.
struct WorkQuestions {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t type, state, wmState, desktop;
};

WorkQuestions AskWorkWindow(xcb_window_t window) {
    return {window,
            xcb_get_window_attributes(x11.connection, window),
            AskProperty(window, NET_WM_WINDOW_TYPE),
            AskProperty(window, NET_WM_STATE),
            AskProperty(window, WM_STATE),
            AskProperty(window, NET_WM_DESKTOP)};
}

void DropWorkWindow(const WorkQuestions& asked) {
    for (unsigned int sequence :
         {asked.attributes.sequence, asked.type.sequence, asked.state.sequence,
          asked.wmState.sequence, asked.desktop.sequence}) {
        xcb_discard_reply(x11.connection, sequence);
    }
}

// A normal window that the user sees on the current desktop: shown, of a
// type that may be the target, not minimized, not on another desktop.
bool TakeWorkWindow(const WorkQuestions& asked, const CurrentDesktop& desktop) {
    xcb_window_t window = asked.window;
    auto* attributes =
        static_cast<xcb_get_window_attributes_reply_t*>(X11Reply(asked.attributes.sequence));
    Property type = TakeProperty(window, NET_WM_WINDOW_TYPE, asked.type, XCB_ATOM_ATOM);
    Property state = TakeProperty(window, NET_WM_STATE, asked.state, XCB_ATOM_ATOM);
    Property wmState = TakeProperty(window, WM_STATE, asked.wmState, AtomOf(WM_STATE));
    Property onDesktop = TakeProperty(window, NET_WM_DESKTOP, asked.desktop, XCB_ATOM_CARDINAL);
    bool otherDesktop = desktop.known && onDesktop.count >= 1 &&
                        onDesktop.values[0] != desktop.current &&
                        onDesktop.values[0] != kAllDesktops;
    bool work = IsShownAndManaged(attributes) && HasTargetType(type) &&
                !(wmState.count >= 1 && wmState.values[0] == kIconicState) &&
                !(x11.ewmh && PropertyHas(state, AtomOf(NET_WM_STATE_HIDDEN))) && !otherDesktop;
    free(attributes);
    FreeProperty(&type);
    FreeProperty(&state);
    FreeProperty(&wmState);
    FreeProperty(&onDesktop);
    return work;
}

bool IsWorkWindow(xcb_window_t window, const CurrentDesktop& desktop) {
    return TakeWorkWindow(AskWorkWindow(window), desktop);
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

// Where window belongs: its frame, the ancestor just below the root, and
// its client, the nearest of window and its ancestors that carries
// WM_STATE, else the client below the frame (none when no window there
// carries it). Each level costs one round trip, its tree and WM_STATE asked
// for together. False when the window is not on this screen or has gone.
bool Locate(xcb_window_t window, xcb_window_t* client, xcb_window_t* frame) {
    xcb_window_t nearest = XCB_WINDOW_NONE;
    for (int depth = 0; depth < kDeepestAncestry; depth++) {
        xcb_query_tree_cookie_t treeCookie = xcb_query_tree(x11.connection, window);
        bool asks = nearest == XCB_WINDOW_NONE;
        xcb_get_property_cookie_t stateCookie =
            asks ? AskProperty(window, WM_STATE) : xcb_get_property_cookie_t{};
        auto* tree = static_cast<xcb_query_tree_reply_t*>(X11Reply(treeCookie.sequence));
        if (asks && HasWmState(stateCookie, window)) {
            nearest = window;
        }
        if (tree == nullptr) {
            return false;
        }
        xcb_window_t parent = tree->parent;
        bool onScreen = tree->root == x11.root;
        free(tree);
        if (!onScreen || parent == XCB_WINDOW_NONE) {
            return false;
        }
        if (parent == x11.root) {
            *frame = window;
            *client = nearest != XCB_WINDOW_NONE ? nearest : ClientBelow(window, 1);
            return true;
        }
        window = parent;
    }
    return false;
}

// Makes client the target when it is a work window; asked holds the
// questions already sent about the window, answered here when it is the
// client.
bool TargetIfWorkWindow(xcb_window_t client, xcb_window_t frame, const CurrentDesktop& desktop,
                        const WorkQuestions* asked = nullptr) {
    bool askedAboutIt = asked != nullptr && asked->window == client;
    if (asked != nullptr && !askedAboutIt) {
        DropWorkWindow(*asked);
    }
    bool work = askedAboutIt ? TakeWorkWindow(*asked, desktop) : IsWorkWindow(client, desktop);
    if (!work || !IsListedClient(client)) {
        return false;
    }
    x11.client = client;
    x11.frame = frame;
    return true;
}

// The window with the keyboard focus, as its client. Under an EWMH window
// manager a focused window that belongs to no client is the manager's own.
// The focused window is most often the client itself: what tells whether it
// is a work window is asked for with its place in the tree.
bool TakeFocusedWindow(xcb_window_t focused, const CurrentDesktop& desktop, xcb_window_t* client) {
    xcb_window_t frame = XCB_WINDOW_NONE;
    *client = XCB_WINDOW_NONE;
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focused == x11.root) {
        return false;
    }
    WorkQuestions asked = AskWorkWindow(focused);
    if (!Locate(focused, client, &frame)) {
        DropWorkWindow(asked);
        return false;
    }
    if (*client == XCB_WINDOW_NONE && !x11.ewmh) {
        *client = frame;
    }
    if (*client == XCB_WINDOW_NONE) {
        DropWorkWindow(asked);
        return false;
    }
    return TargetIfWorkWindow(*client, frame, desktop, &asked);
}

// EWMH names the client itself; one that carries no WM_STATE is taken as
// named.
bool TakeActiveWindow(xcb_window_t active, const CurrentDesktop& desktop) {
    xcb_window_t client = XCB_WINDOW_NONE;
    xcb_window_t frame = XCB_WINDOW_NONE;
    if (active == XCB_WINDOW_NONE || active == x11.root || !Locate(active, &client, &frame)) {
        return false;
    }
    return TargetIfWorkWindow(client != XCB_WINDOW_NONE ? client : active, frame, desktop);
}

// A child of the root that may hold the target: shown and left to the
// window manager, or, under one that lists its clients, a frame it made
// override-redirect itself (Enlightenment's are), whose client it lists.
bool MayHoldTarget(const xcb_get_window_attributes_reply_t* attributes) {
    return IsShownAndManaged(attributes) || (listed.published && attributes != nullptr &&
                                             attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                                             attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT);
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
            bool shows = MayHoldTarget(attributes);
            free(attributes);
            xcb_window_t client = shows ? ClientOf(children[i]) : xcb_window_t{XCB_WINDOW_NONE};
            if (client != XCB_WINDOW_NONE && IsListedClient(client) &&
                IsWorkWindow(client, desktop)) {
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

// The target taken, with why, unless the compositor of a Wayland session
// names another window active.
bool TakenIfTheCompositorAgrees(const char* why) {
    if (!X11CompositorAgrees()) {
        x11.client = XCB_WINDOW_NONE;
        x11.frame = XCB_WINDOW_NONE;
        return false;
    }
    TellWhy("%s", why);
    return true;
}

// The focused window, else the active one, else (outside a Wayland session)
// the topmost one.
bool ChooseTarget(xcb_window_t focused, xcb_window_t active, const CurrentDesktop& desktop) {
    xcb_window_t focusedClient = XCB_WINDOW_NONE;
    if (TakeFocusedWindow(focused, desktop, &focusedClient)) {
        return TakenIfTheCompositorAgrees("the focused window");
    }
    if (active != focusedClient && TakeActiveWindow(active, desktop)) {
        return TakenIfTheCompositorAgrees("the window manager's active window");
    }
    // In a Wayland session the window in use may be a Wayland one, which
    // the X server does not see: the topmost X window is not it.
    if (x11.xwayland) {
        return X11TellWaylandWindow();
    }
    if (TakeTopmostWindow(desktop)) {
        TellWhy("the topmost normal window shown");
        return true;
    }
    return TellWhy(
        "no normal window shows on the current desktop, and none has the focus or is active");
}

} // namespace

// The focus, and an EWMH window manager's active window and current
// desktop, asked for together; then its list of clients.
bool FindTargetWindow() {
    x11.client = XCB_WINDOW_NONE;
    x11.frame = XCB_WINDOW_NONE;
    x11.decorationWidth = -1;
    x11.hasPlacement = false;
    if (X11Broken()) {
        return false;
    }
    xcb_get_input_focus_cookie_t focusCookie = xcb_get_input_focus(x11.connection);
    xcb_get_property_cookie_t activeCookie = {};
    xcb_get_property_cookie_t desktopCookie = {};
    xcb_get_property_cookie_t clientsCookie = {};
    if (x11.ewmh) {
        activeCookie = AskProperty(x11.root, NET_ACTIVE_WINDOW);
        desktopCookie = AskProperty(x11.root, NET_CURRENT_DESKTOP);
        clientsCookie = AskProperty(x11.root, NET_CLIENT_LIST);
    }
    auto* focus = static_cast<xcb_get_input_focus_reply_t*>(X11Reply(focusCookie.sequence));
    xcb_window_t focused = focus != nullptr ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
    free(focus);
    xcb_window_t active = XCB_WINDOW_NONE;
    CurrentDesktop desktop = {};
    if (x11.ewmh) {
        Property named = TakeProperty(x11.root, NET_ACTIVE_WINDOW, activeCookie, XCB_ATOM_WINDOW);
        active = named.count >= 1 ? named.values[0] : xcb_window_t{XCB_WINDOW_NONE};
        FreeProperty(&named);
        Property current =
            TakeProperty(x11.root, NET_CURRENT_DESKTOP, desktopCookie, XCB_ATOM_CARDINAL);
        desktop = {current.count >= 1, current.count >= 1 ? current.values[0] : 0};
        FreeProperty(&current);
        TakeClientList(clientsCookie);
    }
    bool found = ChooseTarget(focused, active, desktop);
    ForgetClientList();
    return found;
}
