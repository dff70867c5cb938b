/*
 * Turns extension replies into desktop records; each read moves on through the message, so fields
 * are taken in the order they were sent.
 */
#include "platform/gnome/reply.h"

#include "platform/bus.h"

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

// A failure midway leaves earlier fields overwritten, so focused is whole only on true.
bool GnomeReadFocused(sd_bus_message* reply, GnomeFocused* focused) {
    return sdbus.message_read(reply, "t", &focused->id) >= 0 &&
           GnomeReadRect(reply, &focused->frame.outer) &&
           GnomeReadRect(reply, &focused->frame.inner) && GnomeReadRect(reply, &focused->workArea);
}

bool GnomeReadPlaced(sd_bus_message* reply, bool* placed, DeskRect* frame) {
    // sd-bus stores a "b" as an int; a bool would be too small to receive it.
    int value = 0;
    if (sdbus.message_read(reply, "b", &value) < 0 || !GnomeReadRect(reply, frame)) {
        return false;
    }
    *placed = value != 0;
    return true;
}
