// The monitors of an X screen, and the one a window belongs to.
#ifndef DESKSLIM_PLATFORM_X11_MONITORS_H
#define DESKSLIM_PLATFORM_X11_MONITORS_H

#include <stddef.h>
#include <xcb/xcb.h>

#include "platform/desktop.h"

// The monitor that holds the largest part of frame (ties: the one that
// holds its lower-left corner, then the primary one), from RandR 1.5
// monitors, else Xinerama heads, else the whole screen. With no frame
// (null), the primary monitor. connection is the X11 desktop's own: its
// replies are waited for as all of its replies are, within the deadline.
DeskRect X11MonitorOf(xcb_connection_t* connection, xcb_window_t root, const DeskRect* frame,
                      DeskRect screen);

// The choice among the monitors of one reply of size bytes as it came from
// the server: a RandR GetMonitors or a Xinerama QueryScreens reply. Counts
// that reach past size are cut to it. False when the reply names none.
enum X11MonitorReply { X11_RANDR_MONITORS, X11_XINERAMA_HEADS };
int X11MonitorFromReply(X11MonitorReply kind, const void* reply, size_t size, const DeskRect* frame,
                        DeskRect* monitor);

#endif
