// A real desktop behind the PM window calls: the few operations deskslim
// needs of it, as one plain record per kind of desktop (X11, the i3/sway
// IPC, KWin, GNOME Shell). WinInitialize chooses one record, and every PM
// call from then on goes through it (platform/desktop.cpp).
#ifndef DESKSLIM_PLATFORM_DESKTOP_H
#define DESKSLIM_PLATFORM_DESKTOP_H

#include <algorithm>
#include <stddef.h>
#include <stdint.h>

#include "platform/pm.h"

/* The largest coordinate and size any desktop's rectangles hold: X11's
 * 16-bit fields, and so every desktop's. */
constexpr int32_t kDeskMaxExtent = 32767;

/* value cut to low..high: how every reading from a desktop, and every
 * rectangle sent to one, is kept within what the other side can hold. */
constexpr int32_t DeskClamp(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}
/* A coordinate cut to what every desktop holds. */
constexpr int32_t DeskCoordinate(int64_t value) {
    return DeskClamp(value, -kDeskMaxExtent, kDeskMaxExtent);
}

/* A rectangle in the desktop's own coordinates: pixels, origin at the
 * top-left corner of the whole screen area, y growing downwards. */
typedef struct DeskRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} DeskRect;

/* A top-level window as the user sees it: the visible frame with its
 * decoration, and the inside that the application draws. */
typedef struct DeskFrame {
    DeskRect outer;
    DeskRect inner;
} DeskFrame;

/* The left edge that puts frame inside area from side to side, moved as
 * little as it takes: left when it would reach past the area's right edge,
 * right when it starts left of its left edge, and to the left edge when it
 * is wider than the area. What the frame holds is all the user sees of the
 * window: a compositor's decoration around an X client is counted in it
 * (platform/x11/xwayland.cpp). */
constexpr int32_t DeskLeftWithin(const DeskRect& frame, const DeskRect& area) {
    int64_t least = area.x;
    int64_t most = int64_t{area.x} + area.width - frame.width;
    return DeskClamp(std::clamp<int64_t>(frame.x, least, std::max(least, most)), -kDeskMaxExtent,
                     kDeskMaxExtent);
}

/* One kind of desktop. Each operation is bounded by the run's deadline
 * (platform/deadline.h) and reports failure rather than waiting past it;
 * it gives the reason of a failure with TellWhy (platform/tell.h), and the
 * forwarding layer tells it under --verbose. Operations after open() act
 * on one target window, found by findTarget. */
typedef struct Desktop {
    const char* name; /* the value of DESKSLIM_DESKTOP that forces it */
    /* One line on what it reaches and how, for the user who asks which
     * desktop was chosen (the chooser reports it under --verbose). */
    const char* description;
    /* Connects when this desktop is where deskslim runs, or always when
     * forced; false when it is not there or cannot be reached. */
    int (*open)(int forced);
    void (*close)(void);
    /* The window the user works in; its id is the desktop's own, kept only
     * to tell windows apart. False when there is none. */
    int (*findTarget)(uint64_t* id);
    /* The target in a few words for --verbose: its id, class and title as
     * the desktop knows them. Null when the desktop has no more to say
     * than the id. */
    void (*describe)(char* text, size_t size);
    /* Where the target is now. The forwarding layer keeps what it gives
     * until the next place, so a run measures once, not once per query. */
    int (*measure)(DeskFrame* frame);
    /* The area the target's width is restored to: the monitor or output
     * that holds target, the frame measure gave (or, when target is null
     * because there is none, the whole desktop's or its primary monitor). */
    int (*desktopArea)(const DeskFrame* target, DeskRect* area);
    /* Gives the target this outer rectangle and waits, within its bound,
     * until the desktop shows the change (or refuses it); then confirmed
     * holds the frame as the desktop shows it, which the forwarding layer
     * keeps in place of a new measure. */
    int (*place)(const DeskRect* outer, DeskFrame* confirmed);
    int (*activate)(void);
    /* Where the desktop can keep a note on the window itself; null when
     * it cannot, and the note is kept in a file instead. A note of zeros
     * is none: keepNote gets it to forget, readNote may give it back. */
    int (*readNote)(FRAMENOTE* note);
    int (*keepNote)(const FRAMENOTE* note);
} Desktop;

/* A toggle's note is none when both widths are 0, and valid when both are
 * widths a desktop can give a frame: 1 to kDeskMaxExtent. Every note read
 * from a desktop or a file, and every note to be kept, is checked so. */
constexpr bool DeskNoteIsNone(const FRAMENOTE& note) {
    return note.cxBefore == 0 && note.cxAfter == 0;
}
constexpr bool DeskNoteIsValid(const FRAMENOTE& note) {
    return note.cxBefore >= 1 && note.cxBefore <= kDeskMaxExtent && note.cxAfter >= 1 &&
           note.cxAfter <= kDeskMaxExtent;
}

/* The desktops deskslim knows, in the order they are tried
 * (platform/desktops.cpp). */
extern const Desktop* const desktops[];
extern const size_t desktopCount;

/* True when $XDG_CURRENT_DESKTOP, the session's desktop names separated by
 * colons ("ubuntu:GNOME"), holds name, in any case: how a desktop reached
 * over the session bus knows its session before it connects
 * (platform/session.cpp). */
bool DeskSessionIs(const char* name);

#endif
