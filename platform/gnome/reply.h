// What deskslim's GNOME Shell extension answers, read with its exact D-Bus
// types, or not at all, and cut to what the desktop layer holds.
#ifndef DESKSLIM_PLATFORM_GNOME_REPLY_H
#define DESKSLIM_PLATFORM_GNOME_REPLY_H

#include <stdint.h>
#include <systemd/sd-bus.h>

#include "platform/desktop.h"

// What GetFocused tells of the focused window: "t(iiii)(iiii)(iiii)".
struct GnomeFocused {
    uint64_t id; // 0: no window has the focus
    DeskFrame frame;
    DeskRect workArea;
};

// Reads one "(iiii)": coordinates cut to ±kDeskMaxExtent, sizes to 0 to
// kDeskMaxExtent.
bool GnomeReadRect(sd_bus_message* reply, DeskRect* rect);

// Reads GetFocused's reply; false when it does not begin with those types.
bool GnomeReadFocused(sd_bus_message* reply, GnomeFocused* focused);

// Reads Place's reply, "b(iiii)": whether the window took the frame, and
// the frame it has now.
bool GnomeReadPlaced(sd_bus_message* reply, bool* placed, DeskRect* frame);

#endif
