// The monitors of an X screen, the one a window belongs to, and the part of
// it that docks leave free.
#ifndef DESKSLIM_PLATFORM_X11_MONITORS_H
#define DESKSLIM_PLATFORM_X11_MONITORS_H

#include <stddef.h>
#include <stdint.h>
#include <xcb/xcb.h>

#include "platform/desktop.h"

// Which of the monitor extensions the server has. Asked without waiting
// (X11AskMonitorExtensions), so that the answers come with those of the
// requests sent after; taken once a reply to one of those has come
// (X11TakeMonitorExtensions), or else none is taken for there.
struct X11MonitorExtensions {
    bool randr;
    bool xinerama;
};
void X11AskMonitorExtensions(xcb_connection_t* connection);
X11MonitorExtensions X11TakeMonitorExtensions(xcb_connection_t* connection, bool answered);

// The monitor that holds the largest part of frame (ties: the one that
// holds its lower-left corner, then the primary one), from RandR 1.5
// monitors, else Xinerama heads, else the whole screen. With no frame
// (null), the primary monitor. connection is the X11 desktop's own: its
// replies are waited for as all of its replies are, within the deadline.
DeskRect X11MonitorOf(xcb_connection_t* connection, xcb_window_t root, const DeskRect* frame,
                      DeskRect screen, X11MonitorExtensions extensions);

// The choice among the monitors of one reply of size bytes as it came from
// the server: a RandR GetMonitors or a Xinerama QueryScreens reply. Counts
// that reach past size are cut to it. False when the reply names none.
enum X11MonitorReply { X11_RANDR_MONITORS, X11_XINERAMA_HEADS };
int X11MonitorFromReply(X11MonitorReply kind, const void* reply, size_t size, const DeskRect* frame,
                        DeskRect* monitor);

// What a window reserves along the screen's edges, as
// _NET_WM_STRUT_PARTIAL holds it: the left, right, top and bottom widths,
// then the first and last row of the left and the right one, and the first
// and last column of the top and the bottom one.
struct X11Strut {
    uint32_t values[12];
};

// The same from a _NET_WM_STRUT, whose widths span the whole edges of a
// screen of that size.
X11Strut X11StrutAcross(const uint32_t (&widths)[4], int32_t screenWidth, int32_t screenHeight);

// The part of monitor that count struts leave free, on a screen of that
// size (the screen's edges are where struts are measured from). A strut
// counts on a monitor that it reaches into along the rows or columns it
// names, and only where it covers part of the monitor: one that covers it
// from edge to edge reserves the edge of a monitor beside it. The monitor
// itself when the struts leave nothing.
DeskRect X11WorkArea(const DeskRect& monitor, int32_t screenWidth, int32_t screenHeight,
                     const X11Strut* struts, size_t count);

// The part of monitor within a window manager's work area (_NET_WORKAREA:
// x, y, width and height, one rectangle across all monitors); the monitor
// itself when the two do not meet.
DeskRect X11WorkAreaWithin(const DeskRect& monitor, const uint32_t (&workArea)[4]);

#endif
