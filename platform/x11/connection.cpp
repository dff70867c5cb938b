// The X11 desktop's connection: the run's display (platform/xserver/), its
// atoms and window manager, and properties whose every length is checked
// against what really came.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

#include "platform/deadline.h"
#include "platform/tell.h"
#include "platform/x11/x11.h"
#include "platform/xserver/replies.h"

// Holds the one X11 connection state that the rest of the backend reads, and the helpers that send
// requests and collect replies on it. X11Attach fills x11 from an open display: atoms first, then
// the window manager, which is looked up through those atoms. Property reads come in two halves,
// AskProperty and TakeProperty, so that several can be sent before the first reply is waited for.
// A reply that fails turns into an empty Property, a missing atom or a null pointer, and callers
// go on from there.
X11 x11;

namespace {

// Counted in 32-bit units, as GetProperty takes its length: 1024 of them are 4096 bytes.
constexpr uint32_t kFirstLongs = 1024; // what a property request asks for first

// The position of a name is its Atom value: LearnServer stores the atom of entry i in
// x11.atoms[i], and AtomOf reads it back by the enumerator. A name added or moved here needs the
// same change in the enum.
constexpr const char* kAtomNames[kAtomCount] = {
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
    "_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_CLIENT_LIST",
    "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL",
    "_NET_WORKAREA",
    "_NET_WM_NAME",
    "WM_STATE",
    "WM_NORMAL_HINTS",
    "_DESKSLIM_NOTE",
};

// With DESKSLIM_X11_STATS defined (the desktop benchmark's build), the
// backend counts its confirmed resizes and its measures of the target, and
// reports them with its traffic on standard error when it disconnects.
#ifdef DESKSLIM_X11_STATS
int counted[X11_COUNTED];
#endif

// What deskslim needs to know of the server before it asks anything else:
// the monitor extensions it has, whether it is Xwayland, and every atom
// deskslim knows, asked for together.
bool LearnServer() {
    X11AskMonitorExtensions(x11.connection);
    static const char kXwayland[] = "XWAYLAND";
    xcb_query_extension_cookie_t xwaylandCookie =
        xcb_query_extension(x11.connection, sizeof kXwayland - 1, kXwayland);
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    // All the requests go out before the first reply is awaited, so the atoms share a round trip
    // instead of costing one each.
    for (int i = 0; i < kAtomCount; i++) {
        cookies[i] = xcb_intern_atom(x11.connection, 0,
                                     static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
    }
    bool answered = true;
    for (int i = 0; i < kAtomCount; i++) {
        auto* reply = static_cast<xcb_intern_atom_reply_t*>(X11Reply(cookies[i].sequence));
        // The requests let the server create unknown names, so XCB_ATOM_NONE here means that the
        // reply failed. One such failure also clears answered, and then no monitor extension is
        // reported.
        x11.atoms[i] = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        answered = answered && reply != nullptr;
        free(reply);
    }
    x11.monitorExtensions = X11TakeMonitorExtensions(x11.connection, answered);
    auto* xwayland = static_cast<xcb_query_extension_reply_t*>(X11Reply(xwaylandCookie.sequence));
    bool isXwayland = xwayland != nullptr && xwayland->present != 0;
    free(xwayland);
    return isXwayland;
}

// An EWMH window manager runs while its check window, named on the root,
// names itself; a window manager that died leaves the root's word behind.
void FindWindowManager() {
    // Both properties are asked for before either is taken; only the check window's own property,
    // known by the first answer, needs another round trip.
    xcb_get_property_cookie_t checkCookie = AskProperty(x11.root, NET_SUPPORTING_WM_CHECK);
    xcb_get_property_cookie_t supportedCookie = AskProperty(x11.root, NET_SUPPORTED);
    Property check = TakeProperty(x11.root, NET_SUPPORTING_WM_CHECK, checkCookie, XCB_ATOM_WINDOW);
    Property supported = TakeProperty(x11.root, NET_SUPPORTED, supportedCookie, XCB_ATOM_ATOM);
    if (check.count >= 1) {
        Property self = ReadProperty(check.values[0], NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        // If the root names window 0x400001, that window must hold 0x400001 in the same property.
        // When it is gone, the read comes back empty and ewmh is false.
        x11.ewmh = self.count >= 1 && self.values[0] == check.values[0];
        x11.wmCheck = check.values[0];
        FreeProperty(&self);
    }
    x11.canMoveResize = x11.ewmh && PropertyHas(supported, AtomOf(NET_MOVERESIZE_WINDOW));
    x11.canActivate = x11.ewmh && PropertyHas(supported, AtomOf(NET_ACTIVE_WINDOW));
    FreeProperty(&check);
    FreeProperty(&supported);
}

} // namespace

void X11Attach(const X11Display& display) {
    x11 = X11{};
    x11.connection = display.connection;
    x11.root = display.root;
    x11.width = display.width;
    x11.height = display.height;
    bool isXwayland = LearnServer();
    FindWindowManager();
    X11LearnWayland(isXwayland);
}

// The state is cleared after the display is closed, so no pointer to the closed connection stays
// behind and X11Broken answers true until the next X11Attach.
void X11Disconnect() {
    X11CloseRunDisplay();
#ifdef DESKSLIM_X11_STATS
    X11Traffic traffic = X11RunTraffic();
    fprintf(stderr, "x11: %u requests, %d round trips, %d confirmed resizes, %d measures\n",
            traffic.requests, traffic.roundTrips, counted[X11_CONFIRMATION], counted[X11_MEASURE]);
#endif
    x11 = X11{};
}

bool X11Broken() {
    return x11.connection == nullptr || xcb_connection_has_error(x11.connection) != 0;
}

xcb_atom_t AtomOf(Atom atom) {
    return x11.atoms[atom];
}

void* X11Reply(unsigned int sequence) {
    return X11ReplyOn(x11.connection, sequence);
}

// Waits at most boundMs, cut by the run's deadline, for one event, which the caller frees; null
// when time runs out or the connection breaks. Requests are flushed first, since the server can't
// react to what still sits in the output buffer.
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
        // The queue is looked at before the time, so a bound of 0 still returns an event that is
        // already here.
        if (event != nullptr || X11Broken() || left <= 0) {
            return event;
        }
        // Readable data may be a reply or part of an event, so the loop looks again; end is fixed,
        // so such wakeups don't lengthen the wait.
        DeadlinePoll(xcb_get_file_descriptor(c), POLLIN, static_cast<int32_t>(left));
    }
}

void X11Count(X11Counted what) {
#ifdef DESKSLIM_X11_STATS
    counted[what]++;
#else
    (void)what;
#endif
}

// Asks for any type; the type is checked when TakeProperty reads the reply.
xcb_get_property_cookie_t AskProperty(xcb_window_t window, Atom atom) {
    return xcb_get_property(x11.connection, 0, window, AtomOf(atom), XCB_GET_PROPERTY_TYPE_ANY, 0,
                            kFirstLongs);
}

// Consumes the cookie of an AskProperty for the same window and atom. The result owns the reply
// and its values point into it, so they last until FreeProperty.
Property TakeProperty(xcb_window_t window, Atom atom, xcb_get_property_cookie_t cookie,
                      xcb_atom_t type) {
    for (uint32_t asked = kFirstLongs;;) {
        auto* reply = static_cast<xcb_get_property_reply_t*>(X11Reply(cookie.sequence));
        uint32_t count = 0;
        const void* values = reply != nullptr
                                 ? X11PropertyValue(reply, X11ReplySize(reply), type, 32, &count)
                                 : nullptr;
        if (values == nullptr) {
            free(reply);
            return {};
        }
        uint32_t again = X11PropertyAskAgain(reply, count, asked);
        if (again == 0) {
            return {reply, static_cast<const uint32_t*>(values), count};
        }
        free(reply);
        asked = again;
        // Starts again at offset 0 with the larger length, so the values come whole from one reply
        // and need no joining.
        cookie = xcb_get_property(x11.connection, 0, window, AtomOf(atom),
                                  XCB_GET_PROPERTY_TYPE_ANY, 0, asked);
    }
}

Property ReadProperty(xcb_window_t window, Atom atom, xcb_atom_t type) {
    return TakeProperty(window, atom, AskProperty(window, atom), type);
}

// An empty property, whose reply is null, may be passed too, and the reset makes a second call
// harmless.
void FreeProperty(Property* property) {
    free(property->reply);
    *property = {};
}

bool PropertyHas(const Property& property, uint32_t value) {
    return std::find(property.values, property.values + property.count, value) !=
           property.values + property.count;
}
