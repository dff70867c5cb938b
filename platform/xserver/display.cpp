// The run's one connection to the X server (opened in socket.cpp), its
// screen found in a setup whose lengths are checked, and replies taken only
// once they are there, within the run's deadline.
#include "platform/xserver/display.h"

#include <cstdlib>
#include <poll.h>
#include <xcb/xcbext.h>

#include "platform/deadline.h"
#include "platform/tell.h"
#include "platform/xserver/replies.h"

namespace {

X11Display runDisplay; // connection null: none open
X11Traffic traffic;

bool OpenDisplay(X11Display* display) {
    *display = X11Display{};
    int screenNumber = 0;
    xcb_connection_t* c = X11OpenSocket(&screenNumber);
    if (c == nullptr) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen =
        X11ScreenOf(setup, 8 + static_cast<size_t>(setup->length) * 4, screenNumber);
    if (screen == nullptr) {
        xcb_disconnect(c);
        X11StopWatchdog();
        return TellWhy("the X server names no screen %d", screenNumber);
    }
    *display = {c, screen->root, screen->width_in_pixels, screen->height_in_pixels};
    return true;
}

void CloseDisplay(X11Display* display) {
    if (display->connection == nullptr) {
        return;
    }
    // One round trip, so that everything sent has reached the server.
    xcb_get_input_focus_cookie_t last = xcb_get_input_focus(display->connection);
    free(X11ReplyOn(display->connection, last.sequence));
    traffic.requests = last.sequence;
    X11StopWatchdog();
    xcb_disconnect(display->connection);
    *display = X11Display{};
}

} // namespace

const X11Display* X11RunDisplay() {
    if (runDisplay.connection == nullptr && !OpenDisplay(&runDisplay)) {
        return nullptr;
    }
    return &runDisplay;
}

void X11CloseRunDisplay() {
    CloseDisplay(&runDisplay);
}

void* X11ReplyOn(xcb_connection_t* c, unsigned int sequence) {
    if (c == nullptr || xcb_connection_has_error(c) != 0) {
        return nullptr;
    }
    xcb_flush(c);
    for (bool waited = false;; waited = true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error) != 0) {
            free(error);
            return reply;
        }
        if (xcb_connection_has_error(c) != 0 || DeadlineLeftMs() == 0) {
            return nullptr;
        }
        if (!waited) {
            traffic.roundTrips++; // a reply waited for, however many reads it takes
        }
        DeadlinePoll(xcb_get_file_descriptor(c), POLLIN, DEADLINE_RUN_MS);
    }
}

X11Traffic X11RunTraffic() {
    return traffic;
}
