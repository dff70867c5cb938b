// What the platform layer tells under --verbose. The lines themselves go
// through WinTell (platform/pm.h); a desktop gives only the reason behind
// the outcome of an operation ("no socket named"), which the forwarding
// layer tells together with the step (platform/desktop.cpp), and the steps
// of its own that placing a frame took.
#ifndef DESKSLIM_PLATFORM_TELL_H
#define DESKSLIM_PLATFORM_TELL_H

#include <stddef.h>

/* True when told lines are written (--verbose): what costs a request to
 * tell is asked for only then. */
bool TellWanted();

/* The reason behind what the operation at hand does, in a few words;
 * replaces an earlier one. printf-style. Always false, so that a failure
 * reads: return TellWhy("..."). */
bool TellWhy(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* The reason given since the last call, or the empty string; forgets it. */
const char* TellTakeWhy();

/* A step of its own that placing the frame took on the way (leaving a
 * maximized state, a request made once more), told at once as a line on
 * the frame. printf-style. */
void TellFrameStep(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif
