// The run's one connection to the X server and its screen: the desktops
// that ask the X server something (i3 names its socket on the root) and
// the X11 desktop itself share it, so that a run connects once.
#ifndef DESKSLIM_PLATFORM_X11_DISPLAY_H
#define DESKSLIM_PLATFORM_X11_DISPLAY_H

#include <stdint.h>
#include <xcb/xcb.h>

struct X11Display {
    xcb_connection_t* connection; // null: none
    xcb_window_t root;
    int32_t width;
    int32_t height;
};

// The run's display: connected to $DISPLAY within the run's deadline
// (socket.cpp), its screen found, on the first ask, and the same one on
// every ask after; null when it cannot be reached (asked again, it tries
// again).
const X11Display* X11RunDisplay();
// Sends what is left, within the deadline, and disconnects; the next ask
// connects again. Nothing when no display is open.
void X11CloseRunDisplay();

// The reply to a request on connection, or null when it is an error, the
// connection breaks or the run's deadline passes first. The caller frees it.
void* X11ReplyOn(xcb_connection_t* connection, unsigned int sequence);

#endif
