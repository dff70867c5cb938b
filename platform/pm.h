/* The Presentation Manager window calls and OS/2 base calls that deskslim and
 * its library make, declared under their own names. The platform layer gives
 * them their meaning: the base calls on Linux (platform/host/), the window
 * calls on the desktop chosen when WinInitialize runs (platform/desktop.h),
 * or all of them on the simulated desktop of the tests (platform/sim/). */
#ifndef DESKSLIM_PLATFORM_PM_H
#define DESKSLIM_PLATFORM_PM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t LHANDLE;
typedef LHANDLE HAB;  /* anchor block: one connection to the window system */
typedef LHANDLE HMQ;  /* message queue */
typedef LHANDLE HWND; /* window */
typedef LHANDLE HDC;  /* device context */
typedef int BOOL;

#define NULLHANDLE ((LHANDLE)0)

/* WinQueryWindow relations */
#define QW_PREVTOP 7

/* Frame control identifiers for WinWindowFromID */
#define FID_TITLEBAR 0x8003u
#define FID_CLIENT 0x8008u

/* Insert-behind values for WinSetWindowPos */
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

/* WinSetWindowPos flags */
#define SWP_SIZE 0x0001u
#define SWP_MOVE 0x0002u
#define SWP_ZORDER 0x0004u
#define SWP_ACTIVATE 0x0080u

/* A window's position record. Coordinates are pixels relative to the parent,
 * origin at its lower-left corner, y growing upwards. */
typedef struct SWP {
    uint32_t fl;
    int32_t x;
    int32_t y;
    int32_t cx;
    int32_t cy;
    HWND hwndInsertBehind;
    HWND hwnd;
} SWP;

HAB WinInitialize(uint32_t options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, int32_t queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);
HWND WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND WinQueryWindow(HWND hwnd, int32_t relation);
HWND WinWindowFromID(HWND parent, uint32_t id);
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     uint32_t flags);

/* deskslim's own calls in PM's style, not PM's: a note kept with a frame
 * window, where "/TOGGLE" finds the width it took the frame from. The
 * desktop keeps it on the window itself where it can, so that it goes
 * with the window. A note of zeros means none. */
typedef struct FRAMENOTE {
    int32_t cxBefore; /* the frame's width before it was narrowed */
    int32_t cxAfter;  /* the width the narrowing gave it */
} FRAMENOTE;

/* The frame's note, into note; false when it has none. */
BOOL WinQueryFrameNote(HWND hwnd, FRAMENOTE* note);
/* Keeps note with the frame; zeros forget it. */
BOOL WinSetFrameNote(HWND hwnd, const FRAMENOTE* note);

/* deskslim's own calls in PM's style, not PM's: a run told step by step on
 * standard error, for "--verbose". Quiet until WinSetVerbose(1); each line
 * is prefixed "deskslim: " and ends in a new line. */
void WinSetVerbose(BOOL verbose);
void WinTell(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* deskslim's own call in PM's style, not PM's: the kinds of desktop this
 * program was built to work on, in the order they are tried, as one line
 * of comma-separated names ("i3/sway, GNOME, KWin, X11") in text, cut to
 * size bytes with its NUL, for "--version". */
void WinQueryDesktopKinds(char* text, size_t size);

/* DosExit actions */
#define EXIT_THREAD 0u
#define EXIT_PROCESS 1u

/* DosQuerySysInfo indexes */
#define QSV_MAX_PATH_LENGTH 1u
#define QSV_BOOT_DRIVE 5u
#define QSV_MAX_COMP_LENGTH 23u

uint32_t DosQueryCp(uint32_t size, uint32_t* codePages, uint32_t* written);
uint32_t DosQuerySysInfo(uint32_t first, uint32_t last, void* buffer, uint32_t size);
uint32_t DosSleep(uint32_t milliseconds);
void DosExit(uint32_t action, uint32_t result);

#ifdef __cplusplus
}
#endif

#endif
