// The PM window calls on a real desktop: one record of platform/desktop.h,
// chosen when WinInitialize runs, does the desktop's part; this file keeps
// what is the same on every desktop: the handles, PM's coordinates (origin
// at the lower-left corner, y up), the lower-left corner a resize keeps.
//
// The desktop window is the area that holds the target (its monitor); the
// frame is the target; the client and the title bar are the frame's inside
// and its top decoration. Those two are laid out by the application and
// the desktop, so they answer queries and ignore changes.
//
// Under --verbose it tells each step: which desktop was chosen and why the
// ones before it were passed over, the target, each asked and confirmed
// geometry, and the reason of the first step that failed.
#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/deadline.h"
#include "platform/desktop.h"
#include "platform/handles.h"
#include "platform/lock.h"
#include "platform/notefile.h"
#include "platform/pm.h"
#include "platform/tell.h"

namespace {

// The end of the deadline kept for giving a frame back when a step fails.
constexpr int32_t kGiveBackMs = 400;

struct Session {
    const Desktop* desktop; // null: not connected
    bool searched;          // the target was looked for
    bool hasTarget;
    uint64_t targetId;
    bool hasArea;
    DeskRect area; // the desktop window, fixed at its first query
    // The target as last measured, or as the last place confirmed it: every
    // query until the next place reads it, instead of asking the desktop.
    bool hasFrame;
    DeskFrame frame;
    // The frame as first measured, which a run that fails after it changed
    // the frame gives back; whether a place was asked, and whether the
    // frame was given back.
    bool hasStart;
    DeskRect start;
    bool asked;
    int32_t askedWidth;  // the width the last place asked for
    int32_t placedWidth; // the width the last place confirmed; 0: none
    bool givenBack;
};

Session session;

// Opens the desktop and tells how that went, with the desktop's reason.
bool TryDesktop(const Desktop* desktop, bool forced) {
    TellTakeWhy();
    bool opened = desktop->open(forced ? 1 : 0) != 0;
    const char* why = TellTakeWhy();
    if (opened) {
        WinTell("%s: chosen: %s%s%s", desktop->name, desktop->description,
                why[0] != '\0' ? "; " : "", why);
    } else {
        WinTell("%s: passed over: %s", desktop->name, why[0] != '\0' ? why : "it is not there");
    }
    return opened;
}

// The desktop DESKSLIM_DESKTOP names, in any case; null for none. A name
// deskslim does not know is told and ignored, as if none were given.
const Desktop* ForcedDesktop() {
    const char* hint = getenv("DESKSLIM_DESKTOP");
    if (hint == nullptr || hint[0] == '\0') {
        return nullptr;
    }
    char names[128] = "";
    for (size_t i = 0; i < desktopCount; i++) {
        if (strcasecmp(hint, desktops[i]->name) == 0) {
            WinTell("DESKSLIM_DESKTOP=%s: trying %s alone", hint, desktops[i]->name);
            return desktops[i];
        }
        size_t used = strlen(names);
        snprintf(names + used, sizeof names - used, "%s%s", i > 0 ? ", " : "", desktops[i]->name);
    }
    WinTell("DESKSLIM_DESKTOP=%s names no desktop of this deskslim (%s): ignored", hint, names);
    return nullptr;
}

const Desktop* OpenDesktop() {
    const Desktop* forced = ForcedDesktop();
    const Desktop* opened = nullptr;
    if (forced != nullptr && TryDesktop(forced, true)) {
        opened = forced;
    }
    for (const Desktop* const* next = desktops; forced == nullptr && opened == nullptr && *next;
         next++) {
        opened = TryDesktop(*next, false) ? *next : nullptr;
    }
    if (opened == nullptr) {
        WinTell("no desktop could be reached: nothing is changed");
    }
    return opened;
}

bool Connected(HAB hab) {
    return hab == kPmAnchor && session.desktop != nullptr;
}

// The target is looked for once, when first needed: the desktop window is
// the monitor that holds it.
bool HasTarget() {
    if (session.desktop == nullptr || session.searched) {
        return session.hasTarget;
    }
    session.searched = true;
    TellTakeWhy();
    session.hasTarget = session.desktop->findTarget(&session.targetId) != 0;
    char why[256];
    snprintf(why, sizeof why, "%s", TellTakeWhy());
    if (!session.hasTarget) {
        WinTell("target: none: %s", why[0] != '\0' ? why : "the desktop names no window to act on");
        return false;
    }
    char text[256] = "";
    if (TellWanted() && session.desktop->describe != nullptr) {
        session.desktop->describe(text, sizeof text);
    }
    if (text[0] == '\0') {
        snprintf(text, sizeof text, "window %" PRIu64, session.targetId);
    }
    WinTell("target: %s%s%s", text, why[0] != '\0' ? ", " : "", why);
    return true;
}

bool MeasureFrame(DeskFrame* frame) {
    if (!HasTarget()) {
        return false;
    }
    if (!session.hasFrame) {
        TellTakeWhy();
        if (session.desktop->measure(&session.frame) == 0) {
            const char* why = TellTakeWhy();
            WinTell("frame: not measured: %s", why[0] != '\0' ? why : "the window is gone");
            return false;
        }
        session.hasFrame = true;
        if (!session.hasStart) {
            session.start = session.frame.outer;
            session.hasStart = true;
        }
    }
    *frame = session.frame;
    return true;
}

bool DesktopArea(DeskRect* area) {
    if (!session.hasArea) {
        DeskFrame frame = {};
        bool measured = MeasureFrame(&frame);
        TellTakeWhy();
        session.hasArea =
            session.desktop->desktopArea(measured ? &frame : nullptr, &session.area) != 0;
        const char* why = TellTakeWhy();
        const DeskRect& a = session.area;
        if (session.hasArea) {
            WinTell("desktop window: %dx%d at %d,%d%s%s", a.width, a.height, a.x, a.y,
                    why[0] != '\0' ? ", " : "", why);
        } else {
            WinTell("desktop window: unknown: %s", why[0] != '\0' ? why : "the desktop says none");
        }
    }
    *area = session.area;
    return session.hasArea;
}

void TellRect(const char* what, const DeskRect& r) {
    WinTell("%s %dx%d at %d,%d", what, r.width, r.height, r.x, r.y);
}

int32_t Bottom(const DeskRect& rect) {
    return rect.y + rect.height;
}

// Places a rectangle in PM coordinates within the desktop window.
SWP PmPosition(HWND hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    return SWP{0, x, y, cx, cy, NULLHANDLE, hwnd};
}

bool QueryFramePart(HWND hwnd, SWP* swp) {
    DeskFrame frame = {};
    DeskRect area = {};
    if (!MeasureFrame(&frame)) {
        return false;
    }
    const DeskRect& outer = frame.outer;
    const DeskRect& inner = frame.inner;
    switch (hwnd) {
    case kPmFrame:
        DesktopArea(&area);
        *swp = PmPosition(hwnd, outer.x - area.x, Bottom(area) - Bottom(outer), outer.width,
                          outer.height);
        return true;
    case kPmClient:
        *swp = PmPosition(hwnd, inner.x - outer.x, Bottom(outer) - Bottom(inner), inner.width,
                          inner.height);
        return true;
    default: { // the title bar: the decoration above the inside
        int32_t titleHeight = std::max(inner.y - outer.y, 0);
        *swp = PmPosition(hwnd, 0, outer.height - titleHeight, outer.width, titleHeight);
        return true;
    }
    }
}

// A frame that a size leaves at least as wide as it was before the run
// (restored, widened) lies inside the desktop window from side to side,
// moved across as little as it takes; its bottom edge stays. A narrowed
// frame keeps its place.
void KeepWideFrameWithin(DeskRect* want) {
    DeskRect area = {};
    if (!session.hasStart || want->width < session.start.width || !DesktopArea(&area)) {
        return;
    }
    want->x = DeskLeftWithin(*want, area);
}

// Sizes keep the frame's lower-left corner (a wide frame stays within the
// desktop window); a move puts that corner at (x, y) in the desktop window.
bool AskPlace(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
    DeskFrame frame = {};
    if (!MeasureFrame(&frame)) {
        return false;
    }
    DeskRect want = frame.outer;
    int32_t bottom = Bottom(want);
    if ((flags & SWP_MOVE) != 0) {
        DeskRect area = {};
        DesktopArea(&area);
        want.x = DeskCoordinate(static_cast<int64_t>(area.x) + x);
        bottom = DeskCoordinate(static_cast<int64_t>(Bottom(area)) - y);
    }
    if ((flags & SWP_SIZE) != 0) {
        want.width = DeskClamp(cx, 1, kDeskMaxExtent);
        want.height = DeskClamp(cy, 1, kDeskMaxExtent);
    }
    if ((flags & (SWP_SIZE | SWP_MOVE)) == SWP_SIZE) {
        KeepWideFrameWithin(&want);
    }
    want.y = DeskCoordinate(static_cast<int64_t>(bottom) - want.height);
    TellRect("frame: is", frame.outer);
    if (memcmp(&want, &frame.outer, sizeof want) == 0) {
        return true;
    }
    TellRect("frame: asked", want);
    TellTakeWhy();
    session.asked = true;
    session.askedWidth = want.width;
    DeskFrame confirmed = {};
    bool placed = session.desktop->place(&want, &confirmed) != 0;
    char why[128];
    snprintf(why, sizeof why, "%s", TellTakeWhy());
    // What the place confirmed is the frame from now on; after a failure
    // the next query measures again.
    session.hasFrame = placed;
    session.frame = confirmed;
    session.placedWidth = placed ? confirmed.outer.width : session.placedWidth;
    // Where the frame came out other than asked, the desktop may say why
    // (the window's own limit); else it is the desktop's word.
    DeskFrame now = confirmed;
    const DeskRect& r = now.outer;
    if (placed && memcmp(&r, &want, sizeof want) != 0 && why[0] != '\0') {
        WinTell("frame: came out %dx%d at %d,%d: %s", r.width, r.height, r.x, r.y, why);
    } else if (placed || (TellWanted() && MeasureFrame(&now))) {
        TellRect(memcmp(&now.outer, &want, sizeof want) == 0 ? "frame: confirmed"
                                                             : "frame: the desktop made it",
                 now.outer);
    }
    if (!placed) {
        WinTell("frame: placing failed: %s", why[0] != '\0' ? why : "the desktop refused");
    }
    return placed;
}

// Whether a failed step left the frame as the step before it asked for or
// made it, or the desktop does not say: a window that took a size of its
// own near the one asked (whole character cells) did take the step.
bool LeftAsBefore(int32_t askedBefore, int32_t placedBefore) {
    DeskFrame now = {};
    return !MeasureFrame(&now) || now.outer.width == askedBefore || now.outer.width == placedBefore;
}

// A step that fails after an earlier one changed the frame (the 10 px step)
// would leave it half done, a strip: where the desktop still answers, it
// gets back the frame it had before the run, in the time kept for that.
void GiveBack() {
    session.givenBack = true;
    DeadlineReserve(0);
    if (!session.hasStart) {
        return;
    }
    TellRect("frame: asked back", session.start);
    TellTakeWhy();
    DeskFrame confirmed = {};
    bool placed = session.desktop->place(&session.start, &confirmed) != 0;
    const char* why = TellTakeWhy();
    session.hasFrame = placed;
    session.frame = confirmed;
    if (placed) {
        TellRect("frame: given back", confirmed.outer);
    } else {
        WinTell("frame: not given back: %s", why[0] != '\0' ? why : "the desktop refused");
    }
}

// One step of the run; after a failed step nothing more is changed.
bool PlaceFrame(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
    if (session.givenBack) {
        WinTell("frame: left as it was before the run");
        return false;
    }
    bool changedBefore = session.asked;
    int32_t askedBefore = session.askedWidth;
    int32_t placedBefore = session.placedWidth;
    DeadlineReserve(kGiveBackMs);
    bool placed = AskPlace(x, y, cx, cy, flags);
    if (!placed && changedBefore && LeftAsBefore(askedBefore, placedBefore)) {
        GiveBack();
    }
    return placed;
}

// A toggle's note stays on the window where the desktop can keep it there,
// else in a file of the user's runtime folder.
bool KeepsNoteOnWindow(const Desktop* desktop) {
    return desktop->readNote != nullptr && desktop->keepNote != nullptr;
}

} // namespace

extern "C" {

HAB WinInitialize(uint32_t /*options*/) {
    if (session.desktop != nullptr) {
        return kPmAnchor;
    }
    // A desktop that closes its end must not end the process with a signal.
    signal(SIGPIPE, SIG_IGN);
    DeadlineStart();
    session = Session{};
    // One run at a time: a run started beside another waits for it.
    TellTakeWhy();
    bool locked = LockTake();
    WinTell(locked ? "lock: %s" : "lock: %s; nothing is changed", TellTakeWhy());
    session.desktop = locked ? OpenDesktop() : nullptr;
    if (session.desktop == nullptr) {
        LockRelease();
    }
    return session.desktop != nullptr ? kPmAnchor : NULLHANDLE;
}

BOOL WinTerminate(HAB hab) {
    if (!Connected(hab)) {
        return 0;
    }
    session.desktop->close();
    session = Session{};
    LockRelease();
    return 1;
}

HMQ WinCreateMsgQueue(HAB hab, int32_t /*queueSize*/) {
    return Connected(hab) ? kPmQueue : NULLHANDLE;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    return hmq == kPmQueue;
}

HWND WinQueryDesktopWindow(HAB hab, HDC /*hdc*/) {
    return Connected(hab) ? kPmDesktopWindow : NULLHANDLE;
}

HWND WinQueryWindow(HWND hwnd, int32_t relation) {
    bool asked = session.desktop != nullptr && hwnd == kPmDesktopWindow && relation == QW_PREVTOP;
    return asked && HasTarget() ? kPmFrame : NULLHANDLE;
}

HWND WinWindowFromID(HWND parent, uint32_t id) {
    if (session.desktop == nullptr || parent != kPmFrame || !HasTarget()) {
        return NULLHANDLE;
    }
    switch (id) {
    case FID_CLIENT:
        return kPmClient;
    case FID_TITLEBAR:
        return kPmTitleBar;
    default:
        return NULLHANDLE;
    }
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
    if (session.desktop == nullptr || swp == nullptr) {
        return 0;
    }
    if (hwnd == kPmDesktopWindow) {
        DeskRect area = {};
        if (!DesktopArea(&area)) {
            return 0;
        }
        *swp = PmPosition(hwnd, 0, 0, area.width, area.height);
        return 1;
    }
    if (hwnd != kPmFrame && hwnd != kPmClient && hwnd != kPmTitleBar) {
        return 0;
    }
    return QueryFramePart(hwnd, swp) ? 1 : 0;
}

BOOL WinSetWindowPos(HWND hwnd, HWND /*insertBehind*/, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     uint32_t flags) {
    if (session.desktop == nullptr || !HasTarget()) {
        return 0;
    }
    if (hwnd == kPmClient || hwnd == kPmTitleBar) {
        return 1; // laid out by the application and the desktop
    }
    if (hwnd != kPmFrame) {
        return 0;
    }
    bool done = true;
    if ((flags & (SWP_SIZE | SWP_MOVE)) != 0) {
        done = PlaceFrame(x, y, cx, cy, flags);
    }
    if ((flags & SWP_ACTIVATE) != 0) {
        TellTakeWhy();
        bool activated = session.desktop->activate() != 0;
        const char* why = TellTakeWhy();
        if (activated) {
            WinTell("activated");
        } else {
            WinTell("activation failed: %s", why[0] != '\0' ? why : "the desktop refused");
        }
        done = activated && done;
    }
    return done ? 1 : 0;
}

BOOL WinQueryFrameNote(HWND hwnd, FRAMENOTE* note) {
    if (session.desktop == nullptr || hwnd != kPmFrame || note == nullptr || !HasTarget()) {
        return 0;
    }
    FRAMENOTE kept = {};
    bool found = KeepsNoteOnWindow(session.desktop)
                     ? session.desktop->readNote(&kept) != 0
                     : NoteFileRead(session.desktop->name, session.targetId, &kept);
    if (!found || !DeskNoteIsValid(kept)) {
        bool none = !found || DeskNoteIsNone(kept); // a note forgotten is none
        WinTell(none ? "note: none" : "note: ignored, it holds no widths a frame can have");
        return 0;
    }
    // Any program of the session can write the note: the width it gives
    // back is at most the /RESTORE width.
    DeskRect area = {};
    if (!DesktopArea(&area)) {
        WinTell("note: ignored, the desktop window's width to hold it to is unknown");
        return 0;
    }
    int32_t widest = std::max(area.width, 1);
    if (kept.cxBefore > widest) {
        WinTell("note: the width %d before is more than the desktop window's: %d taken",
                kept.cxBefore, widest);
        kept.cxBefore = widest;
    }
    WinTell("note: the width was %d before it was narrowed to %d", kept.cxBefore, kept.cxAfter);
    *note = kept;
    return 1;
}

BOOL WinSetFrameNote(HWND hwnd, const FRAMENOTE* note) {
    if (session.desktop == nullptr || hwnd != kPmFrame || note == nullptr || !HasTarget()) {
        return 0;
    }
    if (!DeskNoteIsNone(*note) && !DeskNoteIsValid(*note)) {
        return 0;
    }
    if (session.givenBack) {
        WinTell("note: left as it was: the frame was given back");
        return 0;
    }
    bool onWindow = KeepsNoteOnWindow(session.desktop);
    bool done = onWindow ? session.desktop->keepNote(note) != 0
                         : NoteFileKeep(session.desktop->name, session.targetId, note);
    if (!done) {
        WinTell("note: not kept");
    } else if (DeskNoteIsNone(*note)) {
        WinTell("note: forgotten");
    } else {
        WinTell("note: kept %s: %d before, %d after", onWindow ? "on the window" : "in a file",
                note->cxBefore, note->cxAfter);
    }
    return done ? 1 : 0;
}

} // extern "C"
