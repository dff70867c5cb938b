// What other desktops ask of the X server, on a display they are handed:
// i3 names its IPC socket on the root window.
#ifndef DESKSLIM_PLATFORM_X11_ROOT_H
#define DESKSLIM_PLATFORM_X11_ROOT_H

#include <stddef.h>

#include "platform/x11/display.h"

// The text of the root window's 8-bit property name (of any type); false
// when there is no such property, or its text is empty, holds a NUL or
// does not fit in size bytes with its terminating NUL.
bool X11RootText(const X11Display& display, const char* name, char* text, size_t size);

#endif
