// The monitors of an X screen, and the one a window belongs to.
#ifndef DESKSLIM_PLATFORM_X11_MONITORS_H
#define DESKSLIM_PLATFORM_X11_MONITORS_H

#include <xcb/xcb.h>

#include "platform/desktop.h"

// The monitor that holds the largest part of frame (ties: the one that
// holds its lower-left corner, then the primary one), from RandR 1.5
// monitors, else Xinerama heads, else the whole screen. With no frame
// (null), the primary monitor. Cut to the run's deadline.
DeskRect X11MonitorOf(xcb_connection_t* connection, xcb_window_t root, const DeskRect* frame,
                      DeskRect screen);

#endif
