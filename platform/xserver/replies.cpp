/*
 * Turns raw X server bytes into pointers and counts bounded by the size the caller passes.
 * X11ReplySize gives that size for a reply, and the property and child readers cap the server's
 * item counts to it. Nothing is copied: the returned pointers lead into the caller's buffer and
 * last only as long as it does.
 */
#include "platform/xserver/replies.h"

#include <algorithm>

namespace {

// Rounds up to a multiple of 4, as the protocol pads: 5 gives 8, and 8 stays 8.
size_t Pad4(size_t length) {
    return (length + 3) & ~static_cast<size_t>(3);
}

} // namespace

size_t X11ReplySize(const void* reply) {
    return 32 + size_t{static_cast<const xcb_generic_reply_t*>(reply)->length} * 4;
}

// xcb's own iterators trust every length of the setup; this walk checks
// each against size.
const xcb_screen_t* X11ScreenOf(const xcb_setup_t* setup, size_t size, int number) {
    if (size < sizeof(xcb_setup_t)) {
        return nullptr;
    }
    size_t at = sizeof(xcb_setup_t) + Pad4(setup->vendor_len) +
                static_cast<size_t>(setup->pixmap_formats_len) * sizeof(xcb_format_t);
    const auto* bytes = reinterpret_cast<const uint8_t*>(setup);
    for (int i = 0; i < setup->roots_len; i++) {
        if (at + sizeof(xcb_screen_t) > size) {
            return nullptr;
        }
        const auto* screen = reinterpret_cast<const xcb_screen_t*>(bytes + at);
        if (i == number) {
            return screen;
        }
        at += sizeof(xcb_screen_t);
        for (int d = 0; d < screen->allowed_depths_len; d++) {
            if (at + sizeof(xcb_depth_t) > size) {
                return nullptr;
            }
            const auto* depth = reinterpret_cast<const xcb_depth_t*>(bytes + at);
            // A large visuals_len may carry at past size; the check before the next depth or
            // screen stops the walk before reading there.
            at += sizeof(xcb_depth_t) +
                  static_cast<size_t>(depth->visuals_len) * sizeof(xcb_visualtype_t);
        }
    }
    return nullptr;
}

const void* X11PropertyValue(const xcb_get_property_reply_t* reply, size_t size, xcb_atom_t type,
                             uint8_t format, uint32_t* count) {
    *count = 0;
    // A missing property comes with format 0 and ends here. The last test keeps the divisor format
    // / 8 from being zero.
    if (size < sizeof *reply || reply->format != format ||
        (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type) ||
        (format != 8 && format != 16 && format != 32)) {
        return nullptr;
    }
    // The value is what the reply holds, whatever value_len claims.
    size_t room = (size - sizeof *reply) / (format / 8);
    *count = static_cast<uint32_t>(std::min<size_t>(reply->value_len, room));
    return reinterpret_cast<const uint8_t*>(reply) + sizeof *reply;
}

uint32_t X11PropertyAskAgain(const xcb_get_property_reply_t* reply, uint32_t count,
                             uint32_t asked) {
    // The bytes left are rounded up to 32-bit units, in 64 bits so that the sum cannot wrap: count
    // 10 with 5 bytes left makes 12. If 12 were already asked for, the answer is 0.
    uint64_t whole = count + (static_cast<uint64_t>(reply->bytes_after) + 3) / 4;
    if (reply->bytes_after == 0 || asked >= kX11MostLongs || whole <= asked) {
        return 0;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(whole, kX11MostLongs));
}

const xcb_window_t* X11TreeChildren(const xcb_query_tree_reply_t* tree, size_t size,
                                    uint32_t* count) {
    *count = 0;
    if (size < sizeof *tree) {
        return nullptr;
    }
    // In a reply of 44 bytes, 12 follow the fixed 32, so room is 3 whatever children_len says.
    size_t room = (size - sizeof *tree) / sizeof(xcb_window_t);
    *count = static_cast<uint32_t>(std::min<size_t>(tree->children_len, room));
    return reinterpret_cast<const xcb_window_t*>(reinterpret_cast<const uint8_t*>(tree) +
                                                 sizeof *tree);
}
