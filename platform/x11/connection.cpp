// The connection to the X server (opened in socket.cpp): its setup, atoms
// and window manager, replies taken only once they are there, within the
// run's deadline, and properties whose every length is checked against
// what really came.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <xcb/xcbext.h>

#include "platform/deadline.h"
#include "platform/x11/root.h"
#include "platform/x11/x11.h"

X11 x11;

namespace {

constexpr uint32_t kFirstLongs = 1024;    // what a property request asks for first
constexpr uint32_t kMostLongs = 1u << 20; // a longer property is cut here (4 MiB)

constexpr const char* kAtomNames[kAtomCount] = {
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_MOVERESIZE_WINDOW",
    "WM_STATE",
    "WM_NORMAL_HINTS",
    "_DESKSLIM_WIDTHS",
};

// With DESKSLIM_X11_STATS defined (the desktop benchmark's build), the
// backend counts its waits for the server and reports them, with the number
// of requests, on standard error when it disconnects.
#ifdef DESKSLIM_X11_STATS
int roundTrips = 0;
int confirmations = 0;
void CountRoundTrip() {
    roundTrips++;
}
#else
void CountRoundTrip() {}
#endif

// --- the setup ---

size_t Pad4(size_t length) {
    return (length + 3) & ~static_cast<size_t>(3);
}

// The screen, found by walking the setup with every length checked against
// its size: xcb's own iterators trust them.
const xcb_screen_t* ScreenOf(const xcb_setup_t* setup, int number) {
    size_t size = 8 + static_cast<size_t>(setup->length) * 4;
    size_t at = sizeof(xcb_setup_t) + Pad4(setup->vendor_len) +
                static_cast<size_t>(setup->pixmap_formats_len) * sizeof(xcb_format_t);
    const auto* bytes = reinterpret_cast<const uint8_t*>(setup);
    for (int i = 0; i < setup->roots_len; i++) {
        if (at + sizeof(xcb_screen_t) > size) {
            return nullptr;
        }
        const auto* screen = reinterpret_cast<const xcb_screen_t*>(bytes + at);
        if (i == number) {
            return screen;
        }
        at += sizeof(xcb_screen_t);
        for (int d = 0; d < screen->allowed_depths_len; d++) {
            if (at + sizeof(xcb_depth_t) > size) {
                return nullptr;
            }
            const auto* depth = reinterpret_cast<const xcb_depth_t*>(bytes + at);
            at += sizeof(xcb_depth_t) +
                  static_cast<size_t>(depth->visuals_len) * sizeof(xcb_visualtype_t);
        }
    }
    return nullptr;
}

void InternAtoms() {
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; i++) {
        cookies[i] = xcb_intern_atom(x11.connection, 0,
                                     static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
    }
    for (int i = 0; i < kAtomCount; i++) {
        auto* reply = static_cast<xcb_intern_atom_reply_t*>(X11Reply(cookies[i].sequence));
        x11.atoms[i] = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
    }
}

// An EWMH window manager runs while its check window, named on the root,
// names itself; a window manager that died leaves the root's word behind.
void FindWindowManager() {
    xcb_get_property_cookie_t checkCookie = AskProperty(x11.root, NET_SUPPORTING_WM_CHECK);
    xcb_get_property_cookie_t supportedCookie = AskProperty(x11.root, NET_SUPPORTED);
    Property check = TakeProperty(x11.root, NET_SUPPORTING_WM_CHECK, checkCookie, XCB_ATOM_WINDOW);
    Property supported = TakeProperty(x11.root, NET_SUPPORTED, supportedCookie, XCB_ATOM_ATOM);
    if (check.count >= 1) {
        Property self = ReadProperty(check.values[0], NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        x11.ewmh = self.count >= 1 && self.values[0] == check.values[0];
        FreeProperty(&self);
    }
    x11.canMoveResize = x11.ewmh && PropertyHas(supported, AtomOf(NET_MOVERESIZE_WINDOW));
    x11.canActivate = x11.ewmh && PropertyHas(supported, AtomOf(NET_ACTIVE_WINDOW));
    FreeProperty(&check);
    FreeProperty(&supported);
}

} // namespace

bool X11Connect() {
    int screenNumber = 0;
    xcb_connection_t* c = X11OpenSocket(&screenNumber);
    if (c == nullptr) {
        return false;
    }
    const xcb_screen_t* screen = ScreenOf(xcb_get_setup(c), screenNumber);
    if (screen == nullptr) {
        xcb_disconnect(c);
        X11StopWatchdog();
        return false;
    }
    x11 = X11{};
    x11.connection = c;
    x11.root = screen->root;
    x11.width = screen->width_in_pixels;
    x11.height = screen->height_in_pixels;
    InternAtoms();
    FindWindowManager();
    return true;
}

void X11Disconnect() {
    if (x11.connection == nullptr) {
        return;
    }
    // One round trip, so that everything sent has reached the server.
    xcb_get_input_focus_cookie_t last = xcb_get_input_focus(x11.connection);
    free(X11Reply(last.sequence));
#ifdef DESKSLIM_X11_STATS
    fprintf(stderr, "x11: %u requests, %d round trips, %d confirmed resizes\n", last.sequence,
            roundTrips, confirmations);
#endif
    X11StopWatchdog();
    xcb_disconnect(x11.connection);
    x11 = X11{};
}

bool X11Broken() {
    return x11.connection == nullptr || xcb_connection_has_error(x11.connection) != 0;
}

xcb_atom_t AtomOf(Atom atom) {
    return x11.atoms[atom];
}

void* X11Reply(unsigned int sequence) {
    if (X11Broken()) {
        return nullptr;
    }
    xcb_connection_t* c = x11.connection;
    xcb_flush(c);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error) != 0) {
            free(error);
            return reply;
        }
        if (X11Broken() || DeadlineLeftMs() == 0) {
            return nullptr;
        }
        CountRoundTrip();
        DeadlinePoll(xcb_get_file_descriptor(c), POLLIN, DEADLINE_RUN_MS);
    }
}

xcb_generic_event_t* X11Event(int32_t boundMs) {
    if (X11Broken()) {
        return nullptr;
    }
    xcb_connection_t* c = x11.connection;
    xcb_flush(c);
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        int64_t left = end - DeadlineNowMs();
        if (event != nullptr || X11Broken() || left <= 0) {
            return event;
        }
        DeadlinePoll(xcb_get_file_descriptor(c), POLLIN, static_cast<int32_t>(left));
    }
}

void X11CountConfirmation() {
#ifdef DESKSLIM_X11_STATS
    confirmations++;
#endif
}

xcb_get_property_cookie_t AskProperty(xcb_window_t window, Atom atom) {
    return xcb_get_property(x11.connection, 0, window, AtomOf(atom), XCB_GET_PROPERTY_TYPE_ANY, 0,
                            kFirstLongs);
}

Property TakeProperty(xcb_window_t window, Atom atom, xcb_get_property_cookie_t cookie,
                      xcb_atom_t type) {
    for (uint32_t asked = kFirstLongs;;) {
        auto* reply = static_cast<xcb_get_property_reply_t*>(X11Reply(cookie.sequence));
        if (reply == nullptr || reply->format != 32 || reply->type != type) {
            free(reply);
            return {};
        }
        // The value is what the reply holds, whatever value_len claims.
        uint32_t count = std::min(reply->value_len, reply->length);
        uint64_t whole = count + (static_cast<uint64_t>(reply->bytes_after) + 3) / 4;
        if (reply->bytes_after == 0 || asked >= kMostLongs || whole <= asked) {
            return {reply, static_cast<const uint32_t*>(xcb_get_property_value(reply)), count};
        }
        free(reply);
        asked = static_cast<uint32_t>(std::min<uint64_t>(whole, kMostLongs));
        cookie = xcb_get_property(x11.connection, 0, window, AtomOf(atom),
                                  XCB_GET_PROPERTY_TYPE_ANY, 0, asked);
    }
}

Property ReadProperty(xcb_window_t window, Atom atom, xcb_atom_t type) {
    return TakeProperty(window, atom, AskProperty(window, atom), type);
}

void FreeProperty(Property* property) {
    free(property->reply);
    *property = {};
}

bool PropertyHas(const Property& property, uint32_t value) {
    return std::find(property.values, property.values + property.count, value) !=
           property.values + property.count;
}

bool ReadCardinal(xcb_window_t window, Atom atom, uint32_t* value) {
    Property property = ReadProperty(window, atom, XCB_ATOM_CARDINAL);
    bool found = property.count >= 1;
    if (found) {
        *value = property.values[0];
    }
    FreeProperty(&property);
    return found;
}

bool X11RootText(const char* name, char* text, size_t size) {
    if (size == 0 || !X11Connect()) {
        return false;
    }
    xcb_connection_t* c = x11.connection;
    auto* atom = static_cast<xcb_intern_atom_reply_t*>(
        X11Reply(xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name).sequence));
    bool found = false;
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
        auto longs = static_cast<uint32_t>(std::min<size_t>((size + 3) / 4, kFirstLongs));
        auto* reply = static_cast<xcb_get_property_reply_t*>(X11Reply(
            xcb_get_property(c, 0, x11.root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, longs)
                .sequence));
        if (reply != nullptr && reply->format == 8) {
            // The value is what the reply holds, whatever value_len claims.
            size_t length =
                std::min<size_t>(reply->value_len, static_cast<size_t>(reply->length) * 4);
            const auto* value = static_cast<const char*>(xcb_get_property_value(reply));
            found = length > 0 && length < size && memchr(value, '\0', length) == nullptr;
            if (found) {
                memcpy(text, value, length);
                text[length] = '\0';
            }
        }
        free(reply);
    }
    free(atom);
    X11Disconnect();
    return found;
}
