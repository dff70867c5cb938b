// The simulated desktop: a test arranges it, runs code against the PM and
// base calls, and reads back every call that was made, in order.
#ifndef DESKSLIM_PLATFORM_SIM_H
#define DESKSLIM_PLATFORM_SIM_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/pm.h"

struct SimDesktop {
    bool pmAvailable = true; // false: WinInitialize cannot connect
    int32_t desktopCx = 1024;
    int32_t desktopCy = 768;
    bool hasFrame = true;
    bool hasClient = true;
    bool hasTitleBar = true;
    int32_t frameX = 100;
    int32_t frameY = 50;
    int32_t frameCx = 400;
    int32_t frameCy = 300;
    int32_t frameMinCx = 0; // the window system makes the frame no narrower
    int32_t titleCy = 20;
    int32_t titleCyAfterResize = 0; // when not 0, the title bar's height after a frame resize
    FRAMENOTE frameNote = {};       // the frame's note; zeros: none
    std::vector<uint32_t> codePages = {850};
    uint32_t codePageBytes = 4;
    uint32_t codePageResult = 0;
    uint32_t bootDrive = 3;
    uint32_t sysInfoResult = 0;
};

struct SimWindow {
    int32_t x, y, cx, cy;
};

// Starts a fresh desktop arranged as given; the call log and counters are
// emptied.
void SimReset(const SimDesktop& desktop = SimDesktop{});

// Every PM call since the last reset, one line each, such as
// "WinSetWindowPos(frame, 4, 0, 0, 10, 300, 0x1)". Handles appear by name.
const std::vector<std::string>& SimCalls();

int SimSleepCount();
SimWindow SimWindowState(HWND hwnd);
HWND SimActiveWindow();
// The frame's note as the last WinSetFrameNote left it.
FRAMENOTE SimFrameNote();

#endif
