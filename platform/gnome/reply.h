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

// What GNOME Shell's GetExtensionInfo (org.gnome.Shell.Extensions) tells of
// an extension: its state (0 when the shell does not know it), the error
// that stopped it, and the first release its shell-version names.
struct GnomeExtensionInfo {
    int state; // GNOME_EXTENSION_*, or another the shell may add
    char error[160];
    char shellVersion[16];
};

// The states of GNOME Shell's extension system; 43 and 44 call ACTIVE
// "ENABLED" and INACTIVE "DISABLED".
enum {
    GNOME_EXTENSION_UNKNOWN = 0,
    GNOME_EXTENSION_ACTIVE = 1,
    GNOME_EXTENSION_INACTIVE = 2,
    GNOME_EXTENSION_ERROR = 3,
    GNOME_EXTENSION_OUT_OF_DATE = 4,
    GNOME_EXTENSION_INITIALIZED = 6,
};

// Reads GetExtensionInfo's reply, "a{sv}", taking "state" (a double),
// "error" (a string) and "shell-version" (strings); every other entry is
// passed over. False when the reply is not of that type.
bool GnomeReadExtensionInfo(sd_bus_message* reply, GnomeExtensionInfo* info);

#endif
