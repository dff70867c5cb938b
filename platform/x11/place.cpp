// Giving the target its new outer size, and activating it. The request
// names the size only, unless the frame's corner must move: window managers
// disagree on what a position means (Enlightenment takes it as the inside's),
// and a resize that keeps the height and the lower-left corner keeps the
// top-left corner too. Every wait is bounded; nothing here ends the process.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/deadline.h"
#include "platform/x11/x11.h"

namespace {

constexpr int kConfirmMs = 100;     // longest wait for a size change to show
constexpr int kSettleMs = 15;       // wait for more after a different size shows
constexpr int kStateMs = 200;       // longest wait for the window manager to leave a state
constexpr int kStateSettleMs = 50;  // wait for more after it has: it may move the window in steps
constexpr uint32_t kSourceTool = 2; // EWMH source indication: a pager or tool

constexpr uint32_t kMinSize = 1u << 4; // WM_NORMAL_HINTS flags
constexpr uint32_t kMaxSize = 1u << 5;

void SendToRoot(xcb_window_t window, Atom type, const uint32_t (&data)[5]) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = AtomOf(type);
    memcpy(message.data.data32, data, sizeof data);
    xcb_send_event(x11.connection, 0, x11.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void Watch() {
    if (x11.watched == x11.client) {
        return;
    }
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x11.connection, x11.client, XCB_CW_EVENT_MASK, &mask);
    x11.watched = x11.client;
}

bool IsEventFor(const xcb_generic_event_t* event, uint8_t type) {
    if ((event->response_type & 0x7F) != type) {
        return false;
    }
    switch (type) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == x11.client;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == x11.client;
    default: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return property->window == x11.client && property->atom == AtomOf(NET_WM_STATE);
    }
    }
}

// The states in which window managers refuse a new width.
bool FillsScreen(const Property& states) {
    return PropertyHas(states, AtomOf(NET_WM_STATE_MAXIMIZED_HORZ)) ||
           PropertyHas(states, AtomOf(NET_WM_STATE_FULLSCREEN));
}

bool IsPropertyEvent(const xcb_generic_event_t* event) {
    return (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
           reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == x11.client;
}

// Asks the window manager to leave those states and waits, within a bound,
// until it has: the state is gone, the window has its new size, and the
// window manager has gone quiet (its new extents and geometry can come in
// any order, after the state or before it). A maximized window leaves both
// directions at once: some window managers refuse every size of a window
// still maximized vertically, and the height asked for is kept anyway.
void LeaveFillingStates(const Property& states) {
    constexpr uint32_t kRemove = 0;
    if (PropertyHas(states, AtomOf(NET_WM_STATE_MAXIMIZED_HORZ))) {
        xcb_atom_t vertical = PropertyHas(states, AtomOf(NET_WM_STATE_MAXIMIZED_VERT))
                                  ? AtomOf(NET_WM_STATE_MAXIMIZED_VERT)
                                  : xcb_atom_t{XCB_ATOM_NONE};
        SendToRoot(x11.client, NET_WM_STATE,
                   {kRemove, AtomOf(NET_WM_STATE_MAXIMIZED_HORZ), vertical, kSourceTool, 0});
    }
    if (PropertyHas(states, AtomOf(NET_WM_STATE_FULLSCREEN))) {
        SendToRoot(x11.client, NET_WM_STATE,
                   {kRemove, AtomOf(NET_WM_STATE_FULLSCREEN), 0, kSourceTool, 0});
    }
    int64_t last = DeadlineNowMs() + kStateMs;
    int64_t end = last;
    bool left = false;
    bool configured = false;
    while (xcb_generic_event_t* event = X11Event(static_cast<int32_t>(end - DeadlineNowMs()))) {
        bool gone = IsEventFor(event, XCB_DESTROY_NOTIFY);
        bool configure = IsEventFor(event, XCB_CONFIGURE_NOTIFY);
        bool news = configure || IsPropertyEvent(event);
        configured = configured || configure;
        if (IsEventFor(event, XCB_PROPERTY_NOTIFY)) {
            Property now = ReadProperty(x11.client, NET_WM_STATE, XCB_ATOM_ATOM);
            left = !FillsScreen(now);
            FreeProperty(&now);
        }
        free(event);
        if (gone) {
            return;
        }
        if (left && news) {
            end = std::min(last, DeadlineNowMs() + (configured ? kStateSettleMs : 4 * kSettleMs));
        }
    }
}

// The window's own limits from WM_NORMAL_HINTS (signed fields; a limit
// below 1 is none). They may set the width; the height is the one the
// window has, so they never take it past what it was.
void ApplySizeHints(const Property& hints, int32_t heightNow, int32_t* width, int32_t* height) {
    auto field = [&hints](uint32_t flag, uint32_t index) {
        bool given = hints.count > index && (hints.values[0] & flag) != 0;
        return given ? static_cast<int32_t>(hints.values[index]) : 0;
    };
    int32_t minWidth = field(kMinSize, 5), minHeight = field(kMinSize, 6);
    int32_t maxWidth = field(kMaxSize, 7), maxHeight = field(kMaxSize, 8);
    int32_t asked = *height;
    if (maxWidth >= 1) {
        *width = std::min(*width, maxWidth);
    }
    if (minWidth >= 1) {
        *width = std::max(*width, std::min(minWidth, kDeskMaxExtent));
    }
    if (maxHeight >= 1 && asked > maxHeight) {
        *height = std::max(maxHeight, std::min(asked, heightNow));
    }
    if (minHeight >= 1 && asked < minHeight) {
        *height = std::min(minHeight, std::max(asked, heightNow));
    }
}

enum class Seen { nothing, otherSize, askedSize };

// Waits, within a bound, for the ConfigureNotify that shows the window at
// the asked size. A different size (the window manager's word) ends the
// wait soon after; so does the window's end or the connection's.
Seen AwaitSize(int32_t width, int32_t height) {
    X11CountConfirmation();
    Seen seen = Seen::nothing;
    int64_t end = DeadlineNowMs() + kConfirmMs;
    while (xcb_generic_event_t* event = X11Event(static_cast<int32_t>(end - DeadlineNowMs()))) {
        bool gone = IsEventFor(event, XCB_DESTROY_NOTIFY);
        if (IsEventFor(event, XCB_CONFIGURE_NOTIFY)) {
            auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            bool asked = configure->width == width && configure->height == height;
            seen = asked ? Seen::askedSize : Seen::otherSize;
            end = std::min(end, DeadlineNowMs() + kSettleMs);
        }
        free(event);
        if (gone || seen == Seen::askedSize) {
            break;
        }
    }
    return seen;
}

void RequestConfigure(bool moves, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint16_t mask = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    uint32_t values[4] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    if (moves) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        uint32_t moved[4] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), values[0],
                             values[1]};
        memcpy(values, moved, sizeof values);
    }
    xcb_configure_window(x11.connection, x11.client, mask, values);
}

void RequestMoveResize(bool moves, int32_t x, int32_t y, int32_t width, int32_t height) {
    constexpr uint32_t kNorthWest = 1;
    constexpr uint32_t kPosition = 0x3u << 8;
    constexpr uint32_t kSize = 0x3u << 10;
    uint32_t flags = kNorthWest | kSize | (moves ? kPosition : 0) | (kSourceTool << 12);
    SendToRoot(x11.client, NET_MOVERESIZE_WINDOW,
               {flags, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
}

void Request(bool moves, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x11.canMoveResize) {
        RequestMoveResize(moves, x, y, width, height);
    } else {
        RequestConfigure(moves, x, y, width, height);
    }
}

// Sends the request for the outer rectangle and waits for it to show.
void Resize(const Placement& now, const Property& hints, const DeskRect& outer) {
    int32_t width =
        DeskClamp(static_cast<int64_t>(outer.width) - now.left - now.right, 1, kDeskMaxExtent);
    int32_t height =
        DeskClamp(static_cast<int64_t>(outer.height) - now.top - now.bottom, 1, kDeskMaxExtent);
    ApplySizeHints(hints, now.innerHeight, &width, &height);
    // The outer corner moves by as much as the frame's top-left must.
    int32_t bottom = outer.y + outer.height;
    int64_t dx = static_cast<int64_t>(outer.x) - (now.innerX - now.left);
    int64_t dy =
        static_cast<int64_t>(bottom) - (height + now.top + now.bottom) - (now.innerY - now.top);
    int32_t x = DeskCoordinate(now.requestX + dx);
    int32_t y = DeskCoordinate(now.requestY + dy);
    bool moves = dx != 0 || dy != 0;
    bool sameSize = width == now.innerWidth && height == now.innerHeight;
    if (sameSize && !moves) {
        return;
    }
    Request(moves, x, y, width, height);
    // A window manager that advertises _NET_MOVERESIZE_WINDOW may still
    // ignore it: then the plain request, once.
    if (!sameSize && AwaitSize(width, height) == Seen::nothing && x11.canMoveResize) {
        RequestConfigure(moves, x, y, width, height);
        AwaitSize(width, height);
    }
}

} // namespace

bool PlaceWindow(const DeskRect& outer) {
    if (X11Broken() || x11.client == XCB_WINDOW_NONE) {
        return false;
    }
    // Asked before the measuring, so that all come in one round trip.
    xcb_get_property_cookie_t statesCookie = AskProperty(x11.client, NET_WM_STATE);
    xcb_get_property_cookie_t hintsCookie = AskProperty(x11.client, WM_NORMAL_HINTS);
    Placement now = {};
    bool measured = MeasureWindow(&now);
    Property states = TakeProperty(x11.client, NET_WM_STATE, statesCookie, XCB_ATOM_ATOM);
    Property hints = TakeProperty(x11.client, WM_NORMAL_HINTS, hintsCookie, XCB_ATOM_WM_SIZE_HINTS);
    bool fills = x11.ewmh && FillsScreen(states); // only a window manager takes a state away
    if (measured) {
        Watch();
    }
    if (measured && fills) {
        LeaveFillingStates(states);
        measured = MeasureWindow(&now);
    }
    FreeProperty(&states);
    if (!measured) {
        FreeProperty(&hints);
        return false;
    }
    Resize(now, hints, outer);
    FreeProperty(&hints);
    xcb_flush(x11.connection);
    return !X11Broken();
}

void ActivateWindow() {
    if (x11.canActivate) {
        SendToRoot(x11.client, NET_ACTIVE_WINDOW, {kSourceTool, XCB_CURRENT_TIME, 0, 0, 0});
        return;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x11.connection, x11.client, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(x11.connection, XCB_INPUT_FOCUS_POINTER_ROOT, x11.client, XCB_CURRENT_TIME);
}
