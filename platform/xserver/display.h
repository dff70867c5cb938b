// The X server, for every desktop that asks it something: the X11 desktop,
// and the i3 desktop, which finds i3's socket named on the root window. A
// run connects once, within its deadline, and both share that connection;
// every reply is waited for within the deadline and read only as far as
// its bytes reach (replies.h).
#ifndef DESKSLIM_PLATFORM_XSERVER_DISPLAY_H
#define DESKSLIM_PLATFORM_XSERVER_DISPLAY_H

#include <stddef.h>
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

// What the run's display carried, for the desktop benchmark: the requests
// sent until it was closed, and the replies waited for.
struct X11Traffic {
    unsigned int requests;
    int roundTrips;
};
X11Traffic X11RunTraffic();

// The text of the root window's 8-bit property name (of any type), on the
// run's display (root.cpp); false when there is no display, no such
// property, or its text is empty, holds a NUL or does not fit in size bytes
// with its terminating NUL.
bool X11RootText(const char* name, char* text, size_t size);

// socket.cpp
// Connects to $DISPLAY within the deadline and arms the watchdog that shuts
// the socket down when the deadline passes; null when it cannot.
xcb_connection_t* X11OpenSocket(int* screen);
void X11StopWatchdog();

#endif
