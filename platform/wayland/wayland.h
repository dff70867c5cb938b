// The Wayland compositor of a session whose X programs deskslim reaches
// through Xwayland (the X11 desktop, platform/x11/): what it knows of each
// compositor (compositors.cpp) and, where the compositor offers the wlr
// foreign-toplevel protocol, its own word on which toplevel is activated
// (toplevels.cpp).
#ifndef DESKSLIM_PLATFORM_WAYLAND_WAYLAND_H
#define DESKSLIM_PLATFORM_WAYLAND_WAYLAND_H

#include <stddef.h>
#include <stdint.h>

/* What a compositor draws around an X window without telling X (no
 * _NET_FRAME_EXTENTS, no frame window), in pixels. */
struct WaylandDecoration {
    int32_t left, right, top, bottom;
};

/* One compositor, or the last entry: any other. */
struct WaylandCompositor {
    const char* name; /* for --verbose; null in the last entry */
    /* How its session shows itself: a name in $XDG_CURRENT_DESKTOP, or the
     * name its X window manager gives itself (null: not known so). */
    const char* session;
    const char* windowManager;
    /* What reaches its Wayland windows, in a few words. */
    const char* advice;
    WaylandDecoration drawn;
};

/* The compositor of this session, by $XDG_CURRENT_DESKTOP, else by the name
 * of the X window manager (null: none); never null. */
const WaylandCompositor* WaylandCompositorOf(const char* windowManager);

/* True when the session is a Wayland one by its environment: $WAYLAND_DISPLAY
 * is set, or $XDG_SESSION_TYPE is "wayland". */
bool WaylandSessionByEnvironment();

/* A toplevel as the compositor names it, cut to these sizes. */
struct WaylandToplevel {
    char appId[128];
    char title[256];
};

enum { WAYLAND_MOST_ACTIVATED = 4 };

/* The compositor's activated toplevels: count of them, of which the first
 * WAYLAND_MOST_ACTIVATED are kept. */
struct WaylandActivated {
    int count;
    WaylandToplevel toplevels[WAYLAND_MOST_ACTIVATED];
};

/* Asks the compositor on $WAYLAND_DISPLAY which of its toplevels are
 * activated, through zwlr_foreign_toplevel_manager_v1, within boundMs (cut
 * to the run's deadline). libwayland-client is loaded then. False, with the
 * reason told (TellWhy), when there is no compositor to ask, it offers no
 * such protocol, or its answer does not come in time. */
bool WaylandFindActivated(int32_t boundMs, WaylandActivated* activated);

#endif
