// The smallest X clients that narrow the active window, the floors the
// desktop benchmark measures deskslim against: each reads
// _NET_ACTIVE_WINDOW and sends ConfigureWindow.
//   minimal_x11 WIDTH             one request and one round trip, confirming
//                                 nothing
//   minimal_x11 --confirmed WIDTH deskslim's two steps, 10 px and then
//                                 WIDTH, each waited for (at most 1 s) until
//                                 the window manager's ConfigureNotify shows
//                                 it, and no more
//   minimal_x11 --reset WIDTH     the first, then waits (at most 2 s) until
//                                 the window has that width: the untimed step
//                                 that gives every timed run the same start
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

xcb_window_t ActiveWindow(xcb_connection_t* c, xcb_window_t root) {
    static const char kName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) {
        return XCB_WINDOW_NONE;
    }
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    free(atom);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        memcpy(&window, xcb_get_property_value(reply), sizeof window);
    }
    free(reply);
    return window;
}

// Gives the window width and waits until its ConfigureNotify shows it;
// false when that does not come within a second.
bool ResizeConfirmed(xcb_connection_t* c, xcb_window_t window, uint32_t width) {
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH, &width);
    xcb_flush(c);
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event == nullptr) {
            pollfd ready = {xcb_get_file_descriptor(c), POLLIN, 0};
            if (poll(&ready, 1, 1000) <= 0 || xcb_connection_has_error(c) != 0) {
                return false;
            }
            continue;
        }
        bool shown = (event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
                     reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == window &&
                     reinterpret_cast<xcb_configure_notify_event_t*>(event)->width == width;
        free(event);
        if (shown) {
            return true;
        }
    }
}

int32_t WidthOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    int32_t width = reply != nullptr ? reply->width : -1;
    free(reply);
    return width;
}

} // namespace

int main(int argc, char** argv) {
    bool reset = argc == 3 && strcmp(argv[1], "--reset") == 0;
    bool confirmed = argc == 3 && strcmp(argv[1], "--confirmed") == 0;
    if (argc != 2 && !reset && !confirmed) {
        fprintf(stderr, "usage: minimal_x11 [--reset | --confirmed] WIDTH\n");
        return 2;
    }
    uint32_t width = static_cast<uint32_t>(strtoul(argv[argc - 1], nullptr, 10));
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c) != 0) {
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen; i++) {
        xcb_screen_next(&screens);
    }
    xcb_window_t window = ActiveWindow(c, screens.data->root);
    if (window == XCB_WINDOW_NONE) {
        xcb_disconnect(c);
        return 1;
    }
    if (confirmed) {
        uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
        bool done = ResizeConfirmed(c, window, 10) && ResizeConfirmed(c, window, width);
        xcb_disconnect(c);
        return done ? 0 : 1;
    }
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH, &width);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    for (int i = 0; reset && i < 200 && WidthOf(c, window) != static_cast<int32_t>(width); i++) {
        timespec pause = {0, 10L * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    xcb_disconnect(c);
    return 0;
}
