#include "tool/tool.h"

namespace {

void SetFrameWidth(HWND frame, int32_t width, const SWP* current) {
    WinSetWindowPos(frame, HWND_BOTTOM, 0, 0, width, current->cy, SWP_SIZE);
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

    if (toolSettings.restore) {
        WinQueryWindowPos(frame, &framePos);
        toolSettings.width = desktopPos.cx;
    } else {
        SetFrameWidth(frame, TOOL_STEP_WIDTH, &framePos);
        WinQueryWindowPos(frame, &framePos);
        FitFrameControls(client, titleBar, &framePos, &titlePos);
    }
    SetFrameWidth(frame, toolSettings.width, &framePos);
    WinQueryWindowPos(frame, &framePos);
    FitFrameControls(client, titleBar, &framePos, &titlePos);
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_ACTIVATE);
}
