// What a KWin script reports to deskslim: one text, "RUN STATUS NUMBER...
// [KEY]", read here on its own so that nothing KWin says is taken unchecked.
#ifndef DESKSLIM_PLATFORM_KWIN_REPORT_H
#define DESKSLIM_PLATFORM_KWIN_REPORT_H

#include <stddef.h>
#include <stdint.h>

constexpr size_t kKwinMaxReport = 512; // the longest text taken
constexpr int kKwinMaxValues = 12;     // frame, inside, area
constexpr size_t kKwinKeyLength = 32;  // a window's id: 32 hex digits

// What one report said: its status, up to twelve numbers, and on a survey
// the window's key ("" when it names none).
struct KwinReport {
    int count; // reports of the current script, kept by the caller
    int status;
    int32_t values[kKwinMaxValues];
    int valueCount;
    char key[kKwinKeyLength + 1];
};

// Reads text into run and report; false for anything but a run number of
// 0 or more, a status and numbers of at most six digits each, single
// spaces between, and at the end at most one key of lowercase hex digits.
// report's count is left as it is; on false, run and report may hold part.
bool KwinParseReport(const char* text, unsigned* run, KwinReport* report);

#endif
