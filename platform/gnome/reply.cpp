/*
 * Turns replies of GNOME Shell and deskslim's extension into plain records. Reads advance a cursor
 * in the message, so values are taken in the order the sender wrote them, and a failed read ends
 * the parse with false. The caller keeps ownership of the message and unrefs it.
 */
#include "platform/gnome/reply.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/bus.h"

// Sizes are cut to 0..32767 and coordinates to -32767..32767: x 40000 becomes 32767, width -5
// becomes 0. On failure rect is left untouched.
bool GnomeReadRect(sd_bus_message* reply, DeskRect* rect) {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (sdbus.message_read(reply, "(iiii)", &x, &y, &width, &height) < 0) {
        return false;
    }
    *rect = {DeskCoordinate(x), DeskCoordinate(y), DeskClamp(width, 0, kDeskMaxExtent),
             DeskClamp(height, 0, kDeskMaxExtent)};
    return true;
}

// A failure part way leaves the earlier fields already overwritten, so focused counts only when
// this returns true.
bool GnomeReadFocused(sd_bus_message* reply, GnomeFocused* focused) {
    return sdbus.message_read(reply, "t", &focused->id) >= 0 &&
           GnomeReadRect(reply, &focused->frame.outer) &&
           GnomeReadRect(reply, &focused->frame.inner) && GnomeReadRect(reply, &focused->workArea);
}

bool GnomeReadPlaced(sd_bus_message* reply, bool* placed, DeskRect* frame) {
    // sd-bus stores a "b" as an int; a bool here would be written past its end.
    int value = 0;
    if (sdbus.message_read(reply, "b", &value) < 0 || !GnomeReadRect(reply, frame)) {
        return false;
    }
    *placed = value != 0;
    return true;
}

namespace {

// Reads the value of one "{sv}" entry whose key was read: those of the
// three keys, when of their type; skips any other.
bool ReadExtensionEntry(sd_bus_message* reply, const char* key, GnomeExtensionInfo* info) {
    if (strcmp(key, "state") == 0) {
        double state = 0;
        if (sdbus.message_read(reply, "v", "d", &state) < 0) {
            return sdbus.message_skip(reply, "v") >= 0;
        }
        // Checked before the cast, since converting NaN or an out-of-range double to int is
        // undefined: 2.0 gives 2, 1000 gives GNOME_EXTENSION_UNKNOWN.
        info->state = std::isfinite(state) && state >= 0 && state < 1000 ? static_cast<int>(state)
                                                                         : GNOME_EXTENSION_UNKNOWN;
        return true;
    }
    if (strcmp(key, "error") == 0) {
        const char* error = nullptr;
        if (sdbus.message_read(reply, "v", "s", &error) < 0) {
            return sdbus.message_skip(reply, "v") >= 0;
        }
        // Copied, cut to the buffer, because the string lives in the message, which the caller
        // unrefs before using info.
        snprintf(info->error, sizeof info->error, "%s", error);
        return true;
    }
    if (strcmp(key, "shell-version") == 0 && sdbus.message_enter_container(reply, 'v', "as") > 0) {
        if (sdbus.message_enter_container(reply, 'a', "s") <= 0) {
            return false;
        }
        const char* version = nullptr;
        int read = 0;
        // Keeps the first version but reads on to the end (read is 0), since sd-bus refuses to
        // leave an array with elements unread.
        while ((read = sdbus.message_read(reply, "s", &version)) > 0) {
            if (info->shellVersion[0] == '\0') {
                snprintf(info->shellVersion, sizeof info->shellVersion, "%s", version);
            }
        }
        return read == 0 && sdbus.message_exit_container(reply) >= 0 &&
               sdbus.message_exit_container(reply) >= 0;
    }
    return sdbus.message_skip(reply, "v") >= 0;
}

} // namespace

bool GnomeReadExtensionInfo(sd_bus_message* reply, GnomeExtensionInfo* info) {
    *info = GnomeExtensionInfo{};
    if (sdbus.message_enter_container(reply, 'a', "{sv}") <= 0) {
        return false;
    }
    for (;;) {
        // 0 means the array has no more entries; a negative result is an error.
        int entered = sdbus.message_enter_container(reply, 'e', "sv");
        if (entered == 0) {
            break;
        }
        const char* key = nullptr;
        if (entered < 0 || sdbus.message_read(reply, "s", &key) < 0 ||
            !ReadExtensionEntry(reply, key, info) || sdbus.message_exit_container(reply) < 0) {
            return false;
        }
    }
    return sdbus.message_exit_container(reply) >= 0;
}
