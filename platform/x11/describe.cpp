// The target and the window manager in a few words, for --verbose: asked
// for only when someone listens, since each costs a round trip.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11.h"
#include "platform/xserver/replies.h"

namespace {

constexpr uint32_t kLongs = 64; // a title longer than 256 bytes is cut

// An 8-bit text property as its bytes came (at most size - 1 of them, a
// NUL after), with its type; 0 when there is none.
size_t ReadBytes(xcb_window_t window, xcb_atom_t atom, char* bytes, size_t size, xcb_atom_t* type) {
    auto* reply = static_cast<xcb_get_property_reply_t*>(X11Reply(
        xcb_get_property(x11.connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs)
            .sequence));
    uint32_t length = 0;
    const void* value = reply != nullptr ? X11PropertyValue(reply, X11ReplySize(reply),
                                                            XCB_GET_PROPERTY_TYPE_ANY, 8, &length)
                                         : nullptr;
    size_t used = value != nullptr ? std::min<size_t>(length, size - 1) : 0;
    memcpy(bytes, value != nullptr ? value : "", used);
    bytes[used] = '\0';
    *type = reply != nullptr ? reply->type : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return used;
}

// length bytes of text, cut to size with a NUL after.
void CopyPart(char* to, size_t size, const char* text, size_t length) {
    size_t used = std::min(length, size - 1);
    memcpy(to, text, used);
    to[used] = '\0';
}

// An 8-bit text property, as printable as it comes: the NULs between the
// parts of WM_CLASS become blanks; empty when there is none.
void ReadText(xcb_window_t window, xcb_atom_t atom, char* text, size_t size) {
    char value[kLongs * 4 + 1];
    xcb_atom_t type = XCB_ATOM_NONE;
    size_t length = ReadBytes(window, atom, value, sizeof value, &type);
    // A STRING is Latin-1: its upper half is written as UTF-8, as every
    // other text is told.
    bool latin1 = type == XCB_ATOM_STRING;
    size_t used = 0;
    for (size_t i = 0; i < length && used + 2 < size; i++) {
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

void X11ReadNames(xcb_window_t window, X11Names* names) {
    xcb_atom_t type = XCB_ATOM_NONE;
    if (ReadBytes(window, AtomOf(NET_WM_NAME), names->title, sizeof names->title, &type) == 0) {
        ReadBytes(window, XCB_ATOM_WM_NAME, names->title, sizeof names->title, &type);
    }
    ReadText(window, XCB_ATOM_WM_NAME, names->printableTitle, sizeof names->printableTitle);
    char both[sizeof names->instance + sizeof names->kind];
    size_t length = ReadBytes(window, XCB_ATOM_WM_CLASS, both, sizeof both, &type);
    size_t first = strnlen(both, length);
    size_t second = first < length ? strnlen(both + first + 1, length - first - 1) : 0;
    CopyPart(names->instance, sizeof names->instance, both, first);
    CopyPart(names->kind, sizeof names->kind, both + std::min(first + 1, length), second);
}

void X11ReadWindowManagerName(char* name, size_t size) {
    name[0] = '\0';
    if (x11.ewmh) {
        ReadText(x11.wmCheck, AtomOf(NET_WM_NAME), name, size);
    }
}

void X11DescribeWindowManager(char* text, size_t size) {
    char name[64];
    X11ReadWindowManagerName(name, sizeof name);
    int used = x11.ewmh ? snprintf(text, size, "window manager \"%s\"", name)
                        : snprintf(text, size, "no EWMH window manager");
    if (x11.xwayland && used >= 0 && static_cast<size_t>(used) < size) {
        const char* compositor = x11.compositor->name;
        snprintf(text + used, size - static_cast<size_t>(used), ", in a Wayland session%s%s",
                 compositor != nullptr ? " of " : "", compositor != nullptr ? compositor : "");
    }
}
