// What other desktops ask of the X server: i3 names its IPC socket on the
// root window.
#ifndef DESKSLIM_PLATFORM_X11_ROOT_H
#define DESKSLIM_PLATFORM_X11_ROOT_H

#include <stddef.h>

// The text of the root window's property name (8-bit format), read on a
// connection of its own within the run's deadline; false when there is no
// display, no such property, or its text does not fit in size bytes with
// its terminating NUL.
bool X11RootText(const char* name, char* text, size_t size);

#endif
