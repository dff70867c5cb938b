// What deskslim reads from the JSON of the i3/sway IPC: the compositor's
// kind, a window of the layout tree and the output that holds it, and the
// outcome of commands. Every value is checked for its type and range.
#ifndef DESKSLIM_PLATFORM_I3IPC_TREE_H
#define DESKSLIM_PLATFORM_I3IPC_TREE_H

#include <stdint.h>

#include "platform/desktop.h"
#include "platform/i3ipc/ipc.h"

constexpr size_t kI3MaxDepth = 256; // JSON nesting the parser accepts

// A window (or a container the user focused) as deskslim acts on it.
struct I3Window {
    uint64_t id;      // the compositor's container id, never 0
    bool floating;    // floats, rather than being tiled in a layout
    bool fullscreen;  // fills its output, or all outputs
    DeskFrame frame;  // decoration included in the outer rectangle
    DeskRect output;  // the output (monitor) that holds it
    bool resizable;   // tiled: a container of a horizontal split can change width
    int32_t minWidth; // tiled: the narrowest the compositor allows
    int32_t maxWidth; // tiled: the widest its neighbours allow
    char title[64];   // its name in the tree, cut to fit; for --verbose
    char kind[64];    // sway's app_id, or the X class
};

// Each reader parses the reply's JSON (with json-c); false when it is
// malformed, not UTF-8 or nested deeper than kI3MaxDepth.

// From a GET_VERSION reply: whether the peer is sway (it names a variant),
// whose tree leaves the title bar out of a window's rect.
bool I3ReadVersion(const I3Reply& json, bool* sway);

// From a GET_TREE reply: the window with container id wanted, or with 0 the
// focused one. False when there is none or the tree is not well formed.
bool I3FindWindow(const I3Reply& json, uint64_t wanted, bool sway, I3Window* window);

// From a RUN_COMMAND reply: whether every command succeeded.
bool I3CommandsSucceeded(const I3Reply& json);

#endif
