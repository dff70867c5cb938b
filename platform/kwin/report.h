// What a KWin script reports to deskslim: one text, "RUN STATUS [FRAME]
// [AREA] [KEY]", read here on its own so that nothing KWin says is taken
// unchecked. FRAME is the window's frame and inside and AREA a work area,
// each rectangle four numbers (x, y, width, height); KEY names a window
// (scripts/prelude.js says how each is written).
#ifndef DESKSLIM_PLATFORM_KWIN_REPORT_H
#define DESKSLIM_PLATFORM_KWIN_REPORT_H

#include <stddef.h>
#include <stdint.h>

#include "platform/desktop.h"

constexpr size_t kKwinMaxReport = 512; // the longest text taken
constexpr size_t kKwinKeyLength = 32;  // a window's id: 32 hex digits

// What one report said, by name.
struct KwinReport {
    int count;  // reports of the current script, kept by the caller
    int status; // 1: the script did what it was asked; 0: it could not
    bool hasFrame;
    DeskFrame frame; // the window's frame (outer) and inside (inner)
    bool hasArea;
    DeskRect area;                // a work area: the window's, or the screen's
    char key[kKwinKeyLength + 1]; // a window's key; "" when it names none
};

// Reads text into run and report; false for anything but a run number of
// 0 or more, a status, then no rectangle, an area, a frame or a frame and
// an area (0, 4, 8 or 12 numbers), every number of at most six digits,
// single spaces between, and at the end at most one key of lowercase hex
// digits. report's count is left as it is; on false, run and report may
// hold part.
bool KwinParseReport(const char* text, unsigned* run, KwinReport* report);

#endif
