#include "tool/tool.h"

namespace {

void SetFrameWidth(HWND frame, int32_t width, const SWP* current) {
    WinSetWindowPos(frame, HWND_BOTTOM, 0, 0, width, current->cy, SWP_SIZE);
}

// The width a toggle widens the frame back to: the one its note keeps, when
// the frame still has the width the narrowing gave it. 0 when the toggle
// narrows instead.
int32_t WidthToWidenTo(HWND frame, const SWP* current) {
    FRAMENOTE note = {};
    if (!WinQueryFrameNote(frame, &note) || note.cxBefore <= 0 || note.cxAfter != current->cx) {
        return 0;
    }
    return note.cxBefore;
}

} // namespace

void FitFrameControls(HWND client, HWND titleBar, const SWP* frame, const SWP* title) {
    int32_t belowTitle = frame->cy - title->cy;
    WinSetWindowPos(client, HWND_BOTTOM, 0, 0, frame->cx, belowTitle, SWP_SIZE);
    WinSetWindowPos(titleBar, HWND_BOTTOM, 0, belowTitle, frame->cx, title->cy,
                    SWP_SIZE | SWP_MOVE);
}

void RelayoutDesktopFrame(HAB hab) {
    // Records that a failed query leaves unfilled read as zero.
    SWP desktopPos = {};
    SWP framePos = {};
    SWP titlePos = {};

    HWND desktop = WinQueryDesktopWindow(hab, NULLHANDLE);
    WinQueryWindowPos(desktop, &desktopPos);
    HWND frame = WinQueryWindow(desktop, QW_PREVTOP);
    WinQueryWindowPos(frame, &framePos);
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    HWND titleBar = WinWindowFromID(frame, FID_TITLEBAR);
    WinQueryWindowPos(titleBar, &titlePos);

    bool toggle = toolSettings.toggle != 0 && toolSettings.restore == 0;
    int32_t widthBefore = framePos.cx;
    int32_t widenTo = toggle ? WidthToWidenTo(frame, &framePos) : 0;
    if (toolSettings.restore) {
        WinQueryWindowPos(frame, &framePos);
        toolSettings.width = desktopPos.cx;
    } else if (widenTo > 0) {
        toolSettings.width = widenTo;
    } else {
        SetFrameWidth(frame, TOOL_STEP_WIDTH, &framePos);
        WinQueryWindowPos(frame, &framePos);
        FitFrameControls(client, titleBar, &framePos, &titlePos);
    }
    SetFrameWidth(frame, toolSettings.width, &framePos);
    WinQueryWindowPos(frame, &framePos);
    FitFrameControls(client, titleBar, &framePos, &titlePos);
    if (toggle) {
        // Widened back, the frame forgets; narrowed, it keeps where it was.
        FRAMENOTE note = {0, 0};
        if (widenTo == 0) {
            note = FRAMENOTE{widthBefore, framePos.cx};
        }
        WinSetFrameNote(frame, &note);
    }
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_ACTIVATE);
}
