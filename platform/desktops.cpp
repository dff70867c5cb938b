// The desktops in the order they are tried when DESKSLIM_DESKTOP names none:
// the more particular first, X11 last, since it also reaches the X programs
// of most Wayland desktops.
#include "platform/desktop.h"

#ifdef DESKSLIM_HAVE_I3
extern const Desktop i3Desktop;
#endif
#ifdef DESKSLIM_HAVE_GNOME
extern const Desktop gnomeDesktop;
#endif
#ifdef DESKSLIM_HAVE_KWIN
extern const Desktop kwinDesktop;
#endif
#ifdef DESKSLIM_HAVE_X11
extern const Desktop x11Desktop;
#endif

extern const Desktop* const desktops[] = {
#ifdef DESKSLIM_HAVE_I3
    &i3Desktop,
#endif
#ifdef DESKSLIM_HAVE_GNOME
    &gnomeDesktop,
#endif
#ifdef DESKSLIM_HAVE_KWIN
    &kwinDesktop,
#endif
#ifdef DESKSLIM_HAVE_X11
    &x11Desktop,
#endif
    nullptr,
};
extern const size_t desktopCount = sizeof desktops / sizeof desktops[0] - 1;
