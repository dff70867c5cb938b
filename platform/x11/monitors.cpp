#include "platform/x11/monitors.h"

DeskRect X11MonitorOf(xcb_connection_t* /*connection*/, xcb_window_t /*root*/,
                      const DeskRect* /*frame*/, DeskRect screen) {
    return screen;
}
