// The target and the window manager in a few words, for --verbose: asked
// for only when someone listens, since each costs a round trip.
#include <cstdio>
#include <cstdlib>

#include "platform/x11/x11.h"
#include "platform/xserver/replies.h"

namespace {

constexpr uint32_t kLongs = 64; // a title longer than 256 bytes is cut

// An 8-bit text property, as printable as it comes: the NULs between the
// parts of WM_CLASS become blanks; empty when there is none.
void ReadText(xcb_window_t window, xcb_atom_t atom, char* text, size_t size) {
    text[0] = '\0';
    auto* reply = static_cast<xcb_get_property_reply_t*>(X11Reply(
        xcb_get_property(x11.connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs)
            .sequence));
    uint32_t length = 0;
    const auto* value =
        reply != nullptr ? static_cast<const char*>(X11PropertyValue(
                               reply, X11ReplySize(reply), XCB_GET_PROPERTY_TYPE_ANY, 8, &length))
                         : nullptr;
    // A STRING is Latin-1: its upper half is written as UTF-8, as every
    // other text is told.
    bool latin1 = reply != nullptr && reply->type == XCB_ATOM_STRING;
    size_t used = 0;
    for (uint32_t i = 0; value != nullptr && i < length && used + 2 < size; i++) {
        auto byte = static_cast<unsigned char>(value[i]);
        if (latin1 && byte >= 0x80) {
            text[used++] = static_cast<char>(0xC0 | byte >> 6);
            text[used++] = static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            text[used++] = byte != '\0' ? value[i] : ' ';
        }
    }
    while (used > 0 && text[used - 1] == ' ') {
        used--;
    }
    text[used] = '\0';
    free(reply);
}

} // namespace

void X11DescribeTarget(char* text, size_t size) {
    char name[128];
    char kind[128];
    ReadText(x11.client, AtomOf(NET_WM_NAME), name, sizeof name);
    if (name[0] == '\0') {
        ReadText(x11.client, XCB_ATOM_WM_NAME, name, sizeof name);
    }
    ReadText(x11.client, XCB_ATOM_WM_CLASS, kind, sizeof kind);
    snprintf(text, size, "window 0x%x, class \"%s\", title \"%s\"", x11.client, kind, name);
}

void X11DescribeWindowManager(char* text, size_t size) {
    if (!x11.ewmh) {
        snprintf(text, size, "no EWMH window manager");
        return;
    }
    char name[64];
    ReadText(x11.wmCheck, AtomOf(NET_WM_NAME), name, sizeof name);
    snprintf(text, size, "window manager \"%s\"", name);
}
