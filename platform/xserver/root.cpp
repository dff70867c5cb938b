/*
 * Reads a root window property in two requests, first for the atom of its name, then for the
 * value, as the second needs the first one's answer. The caller's text is written only once every
 * check has passed.
 */
#include "platform/xserver/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/xserver/replies.h"

bool X11RootText(const char* name, char* text, size_t size) {
    const X11Display* display = X11RunDisplay();
    if (display == nullptr || size == 0) {
        return false;
    }
    xcb_connection_t* c = display->connection;
    // The 1 is only_if_exists: a name the server does not know gives no atom, instead of creating
    // one there.
    auto* atom = static_cast<xcb_intern_atom_reply_t*>(
        X11ReplyOn(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name).sequence));
    bool found = false;
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
        // Enough for the longest text that fits, and no more.
        auto longs = static_cast<uint32_t>(std::min<size_t>((size + 3) / 4, kX11MostLongs));
        auto* reply = static_cast<xcb_get_property_reply_t*>(
            X11ReplyOn(c, xcb_get_property(c, 0, display->root, atom->atom,
                                           XCB_GET_PROPERTY_TYPE_ANY, 0, longs)
                              .sequence));
        uint32_t length = 0;
        const void* value = reply != nullptr
                                ? X11PropertyValue(reply, X11ReplySize(reply),
                                                   XCB_GET_PROPERTY_TYPE_ANY, 8, &length)
                                : nullptr;
        // With size 64, 16 units are asked for, so a longer text comes back as 64 bytes, fails
        // length < size and is refused, not cut.
        found = value != nullptr && length > 0 && length < size &&
                memchr(value, '\0', length) == nullptr;
        if (found) {
            memcpy(text, value, length);
            text[length] = '\0';
        }
        free(reply);
    }
    free(atom);
    return found;
}
