// A connection to the X server and its screen, as the X11 desktop and the
// desktops that ask the X server something (i3 names its socket on the
// root) both take it: one can be opened per run and handed to each.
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

// Connects to $DISPLAY within the run's deadline (socket.cpp) and finds its
// screen; false when it cannot, and then display holds no connection.
bool X11OpenDisplay(X11Display* display);
// Sends what is left, within the deadline, and disconnects; nothing when
// display holds no connection.
void X11CloseDisplay(X11Display* display);

// The reply to a request on connection, or null when it is an error, the
// connection breaks or the run's deadline passes first. The caller frees it.
void* X11ReplyOn(xcb_connection_t* connection, unsigned int sequence);

#endif
