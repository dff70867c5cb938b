// What deskslim knows of the Wayland compositors whose X programs it reaches
// through Xwayland: how a session of each shows itself, what reaches its
// Wayland windows, which X11 cannot, and what it draws around an X window
// without telling X. Sessions that name several desktops ("Phosh:GNOME")
// take the first entry that matches, so the more particular come first.
#include <cstdlib>
#include <cstring>

#include "platform/desktop.h"
#include "platform/wayland/wayland.h"

#ifndef DESKSLIM_DOC_DIR
#define DESKSLIM_DOC_DIR "/usr/share/doc/deskslim"
#endif

namespace {

// labwc's built-in theme: a 1 px border on each side and a 26 px title bar
// above, with its own 1 px border (labwc-theme(5): border.width; the
// title's height follows the theme's font). Mir's: a 24 px title bar. Both
// were measured on screenshots; neither reparents the X window or sets
// _NET_FRAME_EXTENTS.
constexpr WaylandCompositor kCompositors[] = {
    {"Phosh", "Phosh", nullptr, "Phosh lets no program resize another's Wayland windows", {}},
    {"GNOME Shell",
     "GNOME",
     "GNOME Shell",
     "deskslim's GNOME Shell extension reaches them: enable it with \"gnome-extensions enable "
     "deskslim@deskslim.invalid\"",
     {}},
    {"KWin",
     "KDE",
     "KWin",
     "deskslim reaches them through KWin's scripting on the session bus",
     {}},
    {"sway", "sway", nullptr, "deskslim reaches them through sway's IPC, at $SWAYSOCK", {}},
    {"labwc",
     "labwc",
     nullptr,
     "labwc's own ResizeTo action reaches them, bound to a key in labwc's rc.xml (" DESKSLIM_DOC_DIR
     "/hotkeys.md, labwc)",
     {1, 1, 27, 1}},
    {"Mir",
     nullptr,
     "Mir XWM",
     "Mir lets no program resize another's Wayland windows",
     {0, 0, 24, 0}},
    {"weston",
     "weston",
     "Weston WM",
     "weston lets no program resize another's Wayland windows",
     {}},
    {nullptr,
     nullptr,
     nullptr,
     "this compositor lets no program resize another's Wayland windows",
     {}},
};
constexpr size_t kCount = sizeof kCompositors / sizeof kCompositors[0];

} // namespace

const WaylandCompositor* WaylandCompositorOf(const char* windowManager) {
    for (size_t i = 0; i + 1 < kCount; i++) {
        const char* session = kCompositors[i].session;
        if (session != nullptr && DeskSessionIs(session)) {
            return &kCompositors[i];
        }
    }
    for (size_t i = 0; i + 1 < kCount && windowManager != nullptr; i++) {
        const char* name = kCompositors[i].windowManager;
        if (name != nullptr && strcmp(name, windowManager) == 0) {
            return &kCompositors[i];
        }
    }
    return &kCompositors[kCount - 1];
}

bool WaylandSessionByEnvironment() {
    const char* display = getenv("WAYLAND_DISPLAY");
    const char* type = getenv("XDG_SESSION_TYPE");
    return (display != nullptr && display[0] != '\0') ||
           (type != nullptr && strcmp(type, "wayland") == 0);
}
