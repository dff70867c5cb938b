/* deskslim: narrows the topmost frame on the desktop to a strip, or widens it
 * back to the desktop's width, or to the width a toggle took it from. */
#ifndef DESKSLIM_TOOL_TOOL_H
#define DESKSLIM_TOOL_TOOL_H

#include <stdint.h>

#include "platform/pm.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOOL_DEFAULT_WIDTH 70
/* Narrow mode first takes the frame down to this width. */
#define TOOL_STEP_WIDTH 10

typedef struct ToolSettings {
    int32_t language;   /* 1 Japanese, 0 English */
    int32_t beep;       /* set by /B, /BEEP */
    int32_t restore;    /* widen back to the desktop's width */
    int32_t noTaskList; /* set by /NT, /NOTASKLIST */
    int32_t width;      /* frame width in pixels */
    int32_t toggle;     /* narrow, or widen back a frame a toggle narrowed */
    int32_t verbose;    /* tell each step on standard error */
    int32_t sizeNext;   /* "--size" came last: the next plain argument is its value */
} ToolSettings;

#define TOOL_SETTINGS_INIT                                                                         \
    { 0, 0, 0, 0, TOOL_DEFAULT_WIDTH, 0, 0, 0 }

/* The one settings record of the process. */
extern ToolSettings toolSettings;

/* What a command line asks for: a run on the desktop, or only an answer on
 * standard output, given before anything connects to the desktop. */
#define TOOL_RUN 0
#define TOOL_HELP 1    /* "--help", "-h" or "/?" */
#define TOOL_VERSION 2 /* "--version" */

/* The first of those arguments decides; TOOL_RUN when there is none. */
int ToolRequestOf(int argc, char** argv);

/* 1 when the command line asks for each step to be told ("/V", "-v",
 * "--verbose"): decided before anything connects to the desktop, so that
 * the choice of the desktop is told too. */
int ToolVerboseOf(int argc, char** argv);

/* The texts printed for TOOL_HELP and TOOL_VERSION, each ending in a new
 * line; the version is followed by a line naming the kinds of desktop the
 * program was built for (WinQueryDesktopKinds). */
extern const char toolUsage[];
extern const char toolVersion[];

/* The command-line scanner's callback: records the options it knows in
 * toolSettings and ignores everything else. Always returns 0. */
int32_t OnToolOption(uintptr_t user, int32_t message, const char* option, const char* value);

/* Resizes the desktop's topmost frame as toolSettings says, lays out its
 * client and title bar, and activates it. */
void RelayoutDesktopFrame(HAB hab);

/* Gives the client the frame's width and all its height below the title bar,
 * and puts the title bar across the frame's top. */
void FitFrameControls(HWND client, HWND titleBar, const SWP* frame, const SWP* title);

#ifdef __cplusplus
}
#endif

#endif
