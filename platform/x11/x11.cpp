// The X11 desktop, through xcb.
//
// The desktop is the root window. A frame is a top-level client window,
// measured by its outer size on screen: the window manager's decoration
// (_NET_FRAME_EXTENTS) and the window's border included. Every operation
// fails quietly when there is no connection or the window has gone; nothing
// here ever ends the process or waits past the run's deadline.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <xcb/xcb.h>

#include "platform/deadline.h"
#include "platform/desktop.h"
#include "platform/x11/monitors.h"

namespace {

constexpr int32_t kMaxExtent = 32767; // what X coordinates and sizes can hold
constexpr int kConfirmMs = 100;       // longest wait for a size change to show
constexpr int kSettleMs = 15;         // wait for more after a different size shows

enum Atom {
    NET_SUPPORTED,
    NET_SUPPORTING_WM_CHECK,
    NET_CLIENT_LIST_STACKING,
    NET_FRAME_EXTENTS,
    NET_WM_WINDOW_TYPE,
    NET_WM_WINDOW_TYPE_DOCK,
    NET_WM_WINDOW_TYPE_DESKTOP,
    NET_WM_STATE,
    NET_WM_STATE_MAXIMIZED_HORZ,
    NET_WM_STATE_FULLSCREEN,
    NET_MOVERESIZE_WINDOW,
    NET_ACTIVE_WINDOW,
    WM_NORMAL_HINTS,
    kAtomCount
};

constexpr const char* kAtomNames[kAtomCount] = {
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_ACTIVE_WINDOW",
    "WM_NORMAL_HINTS",
};

struct Display {
    xcb_connection_t* connection;
    xcb_window_t root;
    int32_t width;
    int32_t height;
    xcb_atom_t atoms[kAtomCount];
    bool ewmh;            // an EWMH window manager is running
    bool canMoveResize;   // it takes _NET_MOVERESIZE_WINDOW
    bool canActivate;     // it takes _NET_ACTIVE_WINDOW
    xcb_window_t watched; // the window whose ConfigureNotify we receive
    xcb_window_t target;  // the window deskslim acts on
};

Display display;

// With DESKSLIM_X11_STATS defined (the desktop benchmark's build), the
// backend counts the replies it waits for and reports them, with the number
// of requests, on standard error when it disconnects.
#ifdef DESKSLIM_X11_STATS
int roundTrips = 0;
int confirmations = 0;
void CountRoundTrip() {
    roundTrips++;
}
void CountConfirmation() {
    confirmations++;
}
#else
void CountRoundTrip() {}
void CountConfirmation() {}
#endif

// Where a top-level window is on screen, in X coordinates (y down).
struct Placement {
    int32_t innerX, innerY, innerWidth, innerHeight;
    int32_t left, right, top, bottom; // decoration and border around the inside
    int32_t OuterWidth() const { return innerWidth + left + right; }
    int32_t OuterHeight() const { return innerHeight + top + bottom; }
};

bool Connected() {
    return display.connection != nullptr;
}

bool ConnectionBroken() {
    return !Connected() || xcb_connection_has_error(display.connection) != 0;
}

xcb_atom_t AtomOf(Atom atom) {
    return display.atoms[atom];
}

// Reads a 32-bit-format property; returns the number of values copied.
struct PropertyRequest {
    xcb_get_property_cookie_t cookie;
};

PropertyRequest AskProperty(xcb_window_t window, Atom atom, uint32_t maxValues) {
    return {xcb_get_property(display.connection, 0, window, AtomOf(atom), XCB_GET_PROPERTY_TYPE_ANY,
                             0, maxValues)};
}

uint32_t TakeProperty(PropertyRequest request, uint32_t* values, uint32_t maxValues) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(display.connection, request.cookie, nullptr);
    if (reply == nullptr) {
        return 0;
    }
    uint32_t count = 0;
    if (reply->format == 32) {
        count = std::min<uint32_t>(xcb_get_property_value_length(reply) / 4, maxValues);
        memcpy(values, xcb_get_property_value(reply), count * sizeof(uint32_t));
    }
    free(reply);
    return count;
}

uint32_t ReadProperty(xcb_window_t window, Atom atom, uint32_t* values, uint32_t maxValues) {
    return TakeProperty(AskProperty(window, atom, maxValues), values, maxValues);
}

bool Contains(const uint32_t* values, uint32_t count, uint32_t wanted) {
    return std::find(values, values + count, wanted) != values + count;
}

void InternAtoms() {
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; i++) {
        cookies[i] = xcb_intern_atom(display.connection, 0,
                                     static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
    }
    CountRoundTrip();
    for (int i = 0; i < kAtomCount; i++) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(display.connection, cookies[i], nullptr);
        display.atoms[i] = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
    }
}

// An EWMH window manager names a check window on the root that names itself.
void FindWindowManager() {
    constexpr uint32_t kMaxSupported = 1024;
    static uint32_t supported[kMaxSupported];
    PropertyRequest checkRequest = AskProperty(display.root, NET_SUPPORTING_WM_CHECK, 1);
    PropertyRequest supportedRequest = AskProperty(display.root, NET_SUPPORTED, kMaxSupported);
    CountRoundTrip();
    uint32_t check = 0;
    uint32_t selfCheck = 0;
    bool named = TakeProperty(checkRequest, &check, 1) == 1;
    uint32_t count = TakeProperty(supportedRequest, supported, kMaxSupported);
    if (named) {
        CountRoundTrip();
        display.ewmh =
            ReadProperty(check, NET_SUPPORTING_WM_CHECK, &selfCheck, 1) == 1 && check == selfCheck;
    }
    display.canMoveResize =
        display.ewmh && Contains(supported, count, AtomOf(NET_MOVERESIZE_WINDOW));
    display.canActivate = display.ewmh && Contains(supported, count, AtomOf(NET_ACTIVE_WINDOW));
}

// What a resize needs to know of a frame besides where it is.
struct FrameFacts {
    uint32_t hints[18]; // WM_NORMAL_HINTS
    uint32_t hintCount;
    uint32_t states[32]; // _NET_WM_STATE
    uint32_t stateCount;
};

// Measures a top-level window, and reads its facts when asked, in one round
// trip.
bool Measure(xcb_window_t window, Placement* placement, FrameFacts* facts = nullptr) {
    if (ConnectionBroken()) {
        return false;
    }
    xcb_connection_t* c = display.connection;
    xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
    xcb_translate_coordinates_cookie_t originCookie =
        xcb_translate_coordinates(c, window, display.root, 0, 0);
    PropertyRequest extentsRequest = AskProperty(window, NET_FRAME_EXTENTS, 4);
    PropertyRequest hintsRequest = {};
    PropertyRequest statesRequest = {};
    if (facts != nullptr) {
        hintsRequest = AskProperty(window, WM_NORMAL_HINTS, 18);
        statesRequest = AskProperty(window, NET_WM_STATE, 32);
    }
    CountRoundTrip();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(c, originCookie, nullptr);
    uint32_t extents[4] = {};
    TakeProperty(extentsRequest, extents, 4);
    if (facts != nullptr) {
        *facts = FrameFacts{};
        facts->hintCount = TakeProperty(hintsRequest, facts->hints, 18);
        facts->stateCount = TakeProperty(statesRequest, facts->states, 32);
    }
    bool measured = geometry != nullptr && origin != nullptr;
    if (measured) {
        auto border = static_cast<int32_t>(geometry->border_width);
        auto extent = [border](uint32_t value) {
            return border + static_cast<int32_t>(std::min<uint32_t>(value, kMaxExtent));
        };
        *placement = {origin->dst_x,      origin->dst_y,      geometry->width,
                      geometry->height,   extent(extents[0]), extent(extents[1]),
                      extent(extents[2]), extent(extents[3])};
    }
    free(geometry);
    free(origin);
    return measured;
}

// The topmost window of the window manager's stacking list that is neither a
// dock nor the desktop.
xcb_window_t TopmostManagedWindow() {
    constexpr uint32_t kMaxWindows = 4096;
    static uint32_t stacking[kMaxWindows];
    static PropertyRequest types[kMaxWindows];
    CountRoundTrip();
    uint32_t count = ReadProperty(display.root, NET_CLIENT_LIST_STACKING, stacking, kMaxWindows);
    for (uint32_t i = 0; i < count; i++) {
        types[i] = AskProperty(stacking[i], NET_WM_WINDOW_TYPE, 16);
    }
    CountRoundTrip();
    xcb_window_t topmost = XCB_WINDOW_NONE;
    for (uint32_t i = count; i-- > 0;) {
        uint32_t type[16];
        uint32_t typeCount = TakeProperty(types[i], type, 16);
        bool skipped = Contains(type, typeCount, AtomOf(NET_WM_WINDOW_TYPE_DOCK)) ||
                       Contains(type, typeCount, AtomOf(NET_WM_WINDOW_TYPE_DESKTOP));
        if (topmost == XCB_WINDOW_NONE && !skipped) {
            topmost = stacking[i];
        }
    }
    return topmost;
}

// Without a window manager: the topmost viewable child of the root that is
// not override-redirect.
xcb_window_t TopmostChildWindow() {
    xcb_connection_t* c = display.connection;
    CountRoundTrip();
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(c, xcb_query_tree(c, display.root), nullptr);
    if (tree == nullptr) {
        return XCB_WINDOW_NONE;
    }
    int count = xcb_query_tree_children_length(tree);
    xcb_window_t* children = xcb_query_tree_children(tree);
    constexpr int kMaxWindows = 4096;
    static xcb_get_window_attributes_cookie_t cookies[kMaxWindows];
    int first = std::max(0, count - kMaxWindows);
    for (int i = first; i < count; i++) {
        cookies[i - first] = xcb_get_window_attributes(c, children[i]);
    }
    CountRoundTrip();
    xcb_window_t topmost = XCB_WINDOW_NONE;
    for (int i = count; i-- > first;) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, cookies[i - first], nullptr);
        if (topmost == XCB_WINDOW_NONE && attributes != nullptr &&
            attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect) {
            topmost = children[i];
        }
        free(attributes);
    }
    free(tree);
    return topmost;
}

void SendToRoot(xcb_window_t window, Atom type, const uint32_t (&data)[5]) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = AtomOf(type);
    memcpy(message.data.data32, data, sizeof data);
    xcb_send_event(display.connection, 0, display.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

constexpr uint32_t kSourceTool = 2; // EWMH source indication: a pager or tool

// Window managers refuse to resize a window that is maximized horizontally
// or fullscreen, so it leaves those states first.
void LeaveFillingStates(xcb_window_t window, const FrameFacts& facts) {
    constexpr uint32_t kRemove = 0;
    for (Atom state : {NET_WM_STATE_MAXIMIZED_HORZ, NET_WM_STATE_FULLSCREEN}) {
        if (Contains(facts.states, facts.stateCount, AtomOf(state))) {
            SendToRoot(window, NET_WM_STATE, {kRemove, AtomOf(state), 0, kSourceTool, 0});
        }
    }
}

int32_t HintValue(uint32_t value) {
    return static_cast<int32_t>(std::min<uint32_t>(value, kMaxExtent));
}

// The window's own limits from WM_NORMAL_HINTS, which a window manager would
// enforce; applied here too so that no window manager is needed for them.
void ApplySizeHints(const FrameFacts& facts, int32_t* width, int32_t* height) {
    constexpr uint32_t kMinSize = 1u << 4;
    constexpr uint32_t kMaxSize = 1u << 5;
    const uint32_t* hints = facts.hints;
    if (facts.hintCount >= 9 && (hints[0] & kMaxSize) != 0) {
        *width = hints[7] > 0 ? std::min(*width, HintValue(hints[7])) : *width;
        *height = hints[8] > 0 ? std::min(*height, HintValue(hints[8])) : *height;
    }
    if (facts.hintCount >= 7 && (hints[0] & kMinSize) != 0) {
        *width = std::max(*width, HintValue(hints[5]));
        *height = std::max(*height, HintValue(hints[6]));
    }
}

int32_t Clamp(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

void Watch(xcb_window_t window) {
    if (display.watched == window) {
        return;
    }
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(display.connection, window, XCB_CW_EVENT_MASK, &mask);
    display.watched = window;
}

// Waits, within a bound, for the ConfigureNotify that shows the window at the
// asked size. A different size (the window manager's word) ends the wait
// soon after; so does the window's end or the connection's.
void AwaitSize(xcb_window_t window, int32_t width, int32_t height) {
    xcb_connection_t* c = display.connection;
    CountConfirmation();
    xcb_flush(c);
    int64_t deadline = DeadlineNowMs() + DeadlineBoundMs(kConfirmMs);
    for (;;) {
        xcb_generic_event_t* event = nullptr;
        while ((event = xcb_poll_for_event(c)) != nullptr) {
            uint8_t type = event->response_type & 0x7F;
            bool done = false;
            if (type == XCB_CONFIGURE_NOTIFY) {
                auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (configure->window == window) {
                    done = configure->width == width && configure->height == height;
                    deadline = std::min(deadline, DeadlineNowMs() + kSettleMs);
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                done = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window;
            }
            free(event);
            if (done) {
                return;
            }
        }
        int64_t left = deadline - DeadlineNowMs();
        if (ConnectionBroken() || left <= 0) {
            return;
        }
        DeadlinePoll(xcb_get_file_descriptor(c), POLLIN, static_cast<int32_t>(left));
    }
}

// Gives the frame the outer size cx by cy and puts its lower-left corner at
// (left, bottom), in X coordinates.
void PlaceFrame(xcb_window_t window, const Placement& now, const FrameFacts& facts, int32_t cx,
                int32_t cy, int32_t left, int32_t bottom) {
    int32_t width = Clamp(static_cast<int64_t>(cx) - now.left - now.right, 1, kMaxExtent);
    int32_t height = Clamp(static_cast<int64_t>(cy) - now.top - now.bottom, 1, kMaxExtent);
    ApplySizeHints(facts, &width, &height);
    int32_t outerX = Clamp(left, -kMaxExtent, kMaxExtent);
    int32_t outerY = Clamp(static_cast<int64_t>(bottom) - (height + now.top + now.bottom),
                           -kMaxExtent, kMaxExtent);
    bool sameSize = width == now.innerWidth && height == now.innerHeight;
    if (sameSize && outerX == now.innerX - now.left && outerY == now.innerY - now.top) {
        return;
    }
    Watch(window);
    LeaveFillingStates(window, facts);
    if (display.canMoveResize) {
        constexpr uint32_t kNorthWest = 1;
        constexpr uint32_t kAllFields = 0xFu << 8;
        SendToRoot(window, NET_MOVERESIZE_WINDOW,
                   {kNorthWest | kAllFields | (kSourceTool << 12), static_cast<uint32_t>(outerX),
                    static_cast<uint32_t>(outerY), static_cast<uint32_t>(width),
                    static_cast<uint32_t>(height)});
    } else {
        // Without a window manager's frame the window's border is its only
        // decoration, and configured positions are those of its outer corner.
        const uint32_t values[] = {static_cast<uint32_t>(outerX), static_cast<uint32_t>(outerY),
                                   static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        xcb_configure_window(display.connection, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    if (!sameSize) {
        AwaitSize(window, width, height);
    }
}

void Activate(xcb_window_t window) {
    if (display.canActivate) {
        SendToRoot(window, NET_ACTIVE_WINDOW, {kSourceTool, XCB_CURRENT_TIME, 0, 0, 0});
        return;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(display.connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(display.connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
}

DeskFrame FrameOf(const Placement& p) {
    return {{p.innerX - p.left, p.innerY - p.top, p.OuterWidth(), p.OuterHeight()},
            {p.innerX, p.innerY, p.innerWidth, p.innerHeight}};
}

int Open(int /*forced*/) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return 0;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; i++) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(c);
        return 0;
    }
    display = Display{};
    display.connection = c;
    display.root = screens.data->root;
    display.width = screens.data->width_in_pixels;
    display.height = screens.data->height_in_pixels;
    InternAtoms();
    FindWindowManager();
    return 1;
}

void Close() {
    if (!Connected()) {
        return;
    }
    // One round trip, so that everything sent has reached the server.
    xcb_get_input_focus_cookie_t last = xcb_get_input_focus(display.connection);
    CountRoundTrip();
    free(xcb_get_input_focus_reply(display.connection, last, nullptr));
#ifdef DESKSLIM_X11_STATS
    fprintf(stderr, "x11: %u requests, %d round trips, %d confirmed resizes\n", last.sequence,
            roundTrips, confirmations);
#endif
    xcb_disconnect(display.connection);
    display = Display{};
}

int FindTarget(uint64_t* id) {
    if (ConnectionBroken()) {
        return 0;
    }
    display.target = display.ewmh ? TopmostManagedWindow() : TopmostChildWindow();
    *id = display.target;
    return display.target != XCB_WINDOW_NONE ? 1 : 0;
}

int MeasureTarget(DeskFrame* frame) {
    Placement p = {};
    if (display.target == XCB_WINDOW_NONE || !Measure(display.target, &p)) {
        return 0;
    }
    *frame = FrameOf(p);
    return 1;
}

int DesktopArea(DeskRect* area) {
    if (ConnectionBroken()) {
        return 0;
    }
    DeskFrame frame = {};
    bool measured = MeasureTarget(&frame) != 0;
    *area = X11MonitorOf(display.connection, display.root, measured ? &frame.outer : nullptr,
                         {0, 0, display.width, display.height});
    return 1;
}

int PlaceTarget(const DeskRect* outer) {
    Placement now = {};
    FrameFacts facts = {};
    if (display.target == XCB_WINDOW_NONE || !Measure(display.target, &now, &facts)) {
        return 0;
    }
    PlaceFrame(display.target, now, facts, outer->width, outer->height, outer->x,
               outer->y + outer->height);
    xcb_flush(display.connection);
    return ConnectionBroken() ? 0 : 1;
}

int ActivateTarget() {
    if (display.target == XCB_WINDOW_NONE || ConnectionBroken()) {
        return 0;
    }
    Activate(display.target);
    xcb_flush(display.connection);
    return ConnectionBroken() ? 0 : 1;
}

} // namespace

extern const Desktop x11Desktop = {
    "x11",          "X11 under any window manager, on $DISPLAY",
    Open,           Close,
    FindTarget,     MeasureTarget,
    DesktopArea,    PlaceTarget,
    ActivateTarget, nullptr,
    nullptr,
};
