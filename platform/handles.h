// The handles the platform layer gives out, on a real desktop
// (platform/desktop.cpp) and on the simulated one (platform/sim/): one
// connection, one queue, the desktop window, and the one frame deskslim
// acts on with its client and title bar.
#ifndef DESKSLIM_PLATFORM_HANDLES_H
#define DESKSLIM_PLATFORM_HANDLES_H

#include "platform/pm.h"

constexpr HAB kPmAnchor = 0x1;
constexpr HMQ kPmQueue = 0x2;
constexpr HWND kPmDesktopWindow = 0x10;
constexpr HWND kPmFrame = 0x20;
constexpr HWND kPmClient = 0x21;
constexpr HWND kPmTitleBar = 0x22;

#endif
