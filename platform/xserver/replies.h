// Readers of what an X server sends, on bytes alone, so that nothing a
// server says about its own lengths is trusted: each takes a reply (or the
// setup) of size bytes as it came, and reads only as far as those bytes
// reach, whatever its counts say.
#ifndef DESKSLIM_PLATFORM_X11_REPLIES_H
#define DESKSLIM_PLATFORM_X11_REPLIES_H

#include <stddef.h>
#include <stdint.h>
#include <xcb/xcb.h>

constexpr uint32_t kX11MostLongs = 1u << 20; // a longer property is read cut here (4 MiB)

// The bytes of a reply as xcb holds it: the fixed 32 and the length it
// gives in 4-byte units.
size_t X11ReplySize(const void* reply);

// The screen numbered number in a setup of size bytes; null when there is
// none or the setup is cut short before it.
const xcb_screen_t* X11ScreenOf(const xcb_setup_t* setup, size_t size, int number);

// The value of a GetProperty reply of size bytes: count items of format
// bits (8, 16 or 32), never more than the reply holds. Null, with count 0,
// when the format is another or the type is not type
// (XCB_GET_PROPERTY_TYPE_ANY takes any).
const void* X11PropertyValue(const xcb_get_property_reply_t* reply, size_t size, xcb_atom_t type,
                             uint8_t format, uint32_t* count);

// After a reply that X11PropertyValue read count 32-bit units from, the
// answer to a request for asked of them: how many to ask for to read the value whole, or 0 when it
// is whole already (or as long as deskslim reads one).
uint32_t X11PropertyAskAgain(const xcb_get_property_reply_t* reply, uint32_t count, uint32_t asked);

// The children of a QueryTree reply of size bytes, bottom to top; null,
// with count 0, when the reply is cut short.
const xcb_window_t* X11TreeChildren(const xcb_query_tree_reply_t* tree, size_t size,
                                    uint32_t* count);

#endif
