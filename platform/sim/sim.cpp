/*
 * Answers the window and base calls from one desktop held in memory, so that a caller can be run
 * without a window system. SimReset lays out the windows from a SimDesktop and must come first,
 * since until then there is nothing to find. The Win calls then look windows up by handle, change
 * them in place and log themselves as text. The other Sim functions read back what the calls left:
 * the log, the sleeps, the windows, the active one and the note.
 */
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct SimState {
    // Kept as given for later answers such as the smallest frame width; moves and resizes change
    // only the windows map.
    SimDesktop arranged;
    std::map<HWND, SimWindow> windows;
    std::vector<std::string> calls;
    HWND active = NULLHANDLE;
    FRAMENOTE frameNote = {};
    int sleeps = 0;
};

// Built on first use, so it is ready however early a call comes.
SimState& State() {
    static SimState state;
    return state;
}

// Fixed names keep the log readable; any other handle is shown in hexadecimal, so 26 becomes 0x1a.
std::string Name(LHANDLE handle) {
    switch (handle) {
    case NULLHANDLE:
        return "null";
    case kPmAnchor:
        return "hab";
    case kPmQueue:
        return "hmq";
    case kPmDesktopWindow:
        return "desktop";
    case kPmFrame:
        return "frame";
    case kPmClient:
        return "client";
    case kPmTitleBar:
        return "titlebar";
    default: {
        char text[16];
        snprintf(text, sizeof text, "0x%x", handle);
        return text;
    }
    }
}

// A line longer than 255 characters is cut to fit.
__attribute__((format(printf, 1, 2))) void Log(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_start is right above
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    State().calls.emplace_back(line);
}

// The pointer stays good while other windows are looked up, as map entries do not move, but not
// across SimReset, which replaces the map.
SimWindow* Find(HWND hwnd) {
    auto found = State().windows.find(hwnd);
    return found == State().windows.end() ? nullptr : &found->second;
}

// Judges the handle by its value alone: whether WinInitialize or WinTerminate was called before
// makes no difference.
bool Connected(HAB hab) {
    return hab == kPmAnchor && State().arranged.pmAvailable;
}

} // namespace

void SimReset(const SimDesktop& desktop) {
    SimState& state = State();
    // Drops the log, the active window and the sleep count of the run before, so that nothing
    // carries over.
    state = SimState{};
    state.arranged = desktop;
    state.frameNote = desktop.frameNote;
    // With no windows laid out, each later lookup fails by itself.
    if (!desktop.pmAvailable) {
        return;
    }
    state.windows[kPmDesktopWindow] = {0, 0, desktop.desktopCx, desktop.desktopCy};
    if (desktop.hasFrame) {
        state.windows[kPmFrame] = {desktop.frameX, desktop.frameY, desktop.frameCx,
                                   desktop.frameCy};
        // Child positions count from the frame's lower-left corner, so the title bar sits above
        // the client: a frame 300 high with a title of 20 gives a client of 280 and a title bar at
        // y 280.
        int32_t belowTitle = desktop.frameCy - desktop.titleCy;
        if (desktop.hasClient) {
            state.windows[kPmClient] = {0, 0, desktop.frameCx, belowTitle};
        }
        if (desktop.hasTitleBar) {
            state.windows[kPmTitleBar] = {0, belowTitle, desktop.frameCx, desktop.titleCy};
        }
    }
}

const std::vector<std::string>& SimCalls() {
    return State().calls;
}

int SimSleepCount() {
    return State().sleeps;
}

// Returns a copy, which later calls do not change; an unknown window gives a default SimWindow.
SimWindow SimWindowState(HWND hwnd) {
    const SimWindow* window = Find(hwnd);
    return window != nullptr ? *window : SimWindow{};
}

HWND SimActiveWindow() {
    return State().active;
}

FRAMENOTE SimFrameNote() {
    return State().frameNote;
}

extern "C" {

HAB WinInitialize(uint32_t options) {
    HAB hab = State().arranged.pmAvailable ? kPmAnchor : NULLHANDLE;
    Log("WinInitialize(%u) = %s", options, Name(hab).c_str());
    return hab;
}

BOOL WinTerminate(HAB hab) {
    Log("WinTerminate(%s)", Name(hab).c_str());
    return Connected(hab);
}

HMQ WinCreateMsgQueue(HAB hab, int32_t queueSize) {
    HMQ queue = Connected(hab) ? kPmQueue : NULLHANDLE;
    Log("WinCreateMsgQueue(%s, %d) = %s", Name(hab).c_str(), queueSize, Name(queue).c_str());
    return queue;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    Log("WinDestroyMsgQueue(%s)", Name(hmq).c_str());
    return hmq == kPmQueue;
}

HWND WinQueryDesktopWindow(HAB hab, HDC hdc) {
    HWND desktop = Connected(hab) ? kPmDesktopWindow : NULLHANDLE;
    Log("WinQueryDesktopWindow(%s, %u) = %s", Name(hab).c_str(), hdc, Name(desktop).c_str());
    return desktop;
}

HWND WinQueryWindow(HWND hwnd, int32_t relation) {
    HWND found = NULLHANDLE;
    // The frame is the only window ever reported on top, and only to this one relation asked of
    // the desktop window.
    if (hwnd == kPmDesktopWindow && relation == QW_PREVTOP && Find(kPmFrame) != nullptr) {
        found = kPmFrame;
    }
    Log("WinQueryWindow(%s, %d) = %s", Name(hwnd).c_str(), relation, Name(found).c_str());
    return found;
}

HWND WinWindowFromID(HWND parent, uint32_t id) {
    HWND found = NULLHANDLE;
    if (parent == kPmFrame && Find(kPmFrame) != nullptr) {
        // An unknown id becomes the null handle, which is never in the map, so it fails the same
        // lookup as a child that was not arranged.
        HWND child = id == FID_CLIENT ? kPmClient : id == FID_TITLEBAR ? kPmTitleBar : NULLHANDLE;
        found = Find(child) != nullptr ? child : NULLHANDLE;
    }
    Log("WinWindowFromID(%s, 0x%x) = %s", Name(parent).c_str(), id, Name(found).c_str());
    return found;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
    const SimWindow* window = Find(hwnd);
    if (window == nullptr || swp == nullptr) {
        Log("WinQueryWindowPos(%s) = fail", Name(hwnd).c_str());
        return 0;
    }
    *swp = SWP{0, window->x, window->y, window->cx, window->cy, NULLHANDLE, hwnd};
    Log("WinQueryWindowPos(%s) = %dx%d", Name(hwnd).c_str(), window->cx, window->cy);
    return 1;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     uint32_t flags) {
    SimWindow* window = Find(hwnd);
    // Logged before anything changes, with the size asked for rather than the size granted.
    Log("WinSetWindowPos(%s, %u, %d, %d, %d, %d, 0x%x)%s", Name(hwnd).c_str(), insertBehind, x, y,
        cx, cy, flags, window == nullptr ? " = fail" : "");
    if (window == nullptr) {
        return 0;
    }
    const SimDesktop& arranged = State().arranged;
    if (flags & SWP_SIZE) {
        // The frame refuses to go below its arranged minimum yet the call still succeeds: asked
        // for 100 with a minimum of 120, it becomes 120, which a caller learns only by querying
        // the position.
        int32_t smallest = hwnd == kPmFrame ? std::max(arranged.frameMinCx, 0) : 0;
        window->cx = std::max(cx, smallest);
        window->cy = std::max(cy, 0);
        // Resizing the frame can also give the title bar another height; 0 means that it keeps its
        // own.
        SimWindow* title = Find(kPmTitleBar);
        if (hwnd == kPmFrame && title != nullptr && arranged.titleCyAfterResize != 0) {
            title->cy = arranged.titleCyAfterResize;
        }
    }
    if (flags & SWP_MOVE) {
        window->x = x;
        window->y = y;
    }
    if (flags & SWP_ACTIVATE) {
        State().active = hwnd;
    }
    return 1;
}

BOOL WinQueryFrameNote(HWND hwnd, FRAMENOTE* note) {
    const FRAMENOTE& kept = State().frameNote;
    // One width other than zero is enough to count as a note; two zeros read as none.
    bool has = hwnd == kPmFrame && Find(hwnd) != nullptr && note != nullptr &&
               (kept.cxBefore != 0 || kept.cxAfter != 0);
    if (!has) {
        Log("WinQueryFrameNote(%s) = none", Name(hwnd).c_str());
        return 0;
    }
    *note = kept;
    Log("WinQueryFrameNote(%s) = %d/%d", Name(hwnd).c_str(), kept.cxBefore, kept.cxAfter);
    return 1;
}

BOOL WinSetFrameNote(HWND hwnd, const FRAMENOTE* note) {
    bool kept = hwnd == kPmFrame && Find(hwnd) != nullptr && note != nullptr;
    Log("WinSetFrameNote(%s, %d, %d)%s", Name(hwnd).c_str(), note ? note->cxBefore : 0,
        note ? note->cxAfter : 0, kept ? "" : " = fail");
    // Zeros are stored like any other note, and WinQueryFrameNote then reports none.
    if (kept) {
        State().frameNote = *note;
    }
    return kept;
}

void WinQueryDesktopKinds(char* text, size_t size) {
    snprintf(text, size, "simulated");
}

uint32_t DosQueryCp(uint32_t size, uint32_t* codePages, uint32_t* written) {
    const SimDesktop& arranged = State().arranged;
    // Copies only whole entries that fit: 8 bytes take two of three code pages. The byte count and
    // the result come from the arrangement, whatever was copied.
    size_t room = std::min<size_t>(size / sizeof(uint32_t), arranged.codePages.size());
    std::copy_n(arranged.codePages.begin(), room, codePages);
    *written = arranged.codePageBytes;
    return arranged.codePageResult;
}

uint32_t DosQuerySysInfo(uint32_t first, uint32_t last, void* buffer, uint32_t size) {
    const SimDesktop& arranged = State().arranged;
    // An arranged failure comes before the argument checks and leaves the buffer untouched.
    if (arranged.sysInfoResult != 0) {
        return arranged.sysInfoResult;
    }
    // Testing last against first beforehand keeps the unsigned subtraction from wrapping; indexes
    // 1 to 5 need 20 bytes.
    if (first == 0 || last < first || size < (last - first + 1) * sizeof(uint32_t)) {
        return 87; // ERROR_INVALID_PARAMETER
    }
    auto* values = static_cast<uint32_t*>(buffer);
    for (uint32_t index = first; index <= last; index++) {
        // Slots count from first, so a query from 1 to 5 finds the boot drive in slot 4 and zeros
        // elsewhere.
        values[index - first] = index == QSV_BOOT_DRIVE ? arranged.bootDrive : 0;
    }
    return 0;
}

// Returns at once and only counts the call, so waiting costs a test no time.
uint32_t DosSleep(uint32_t /*milliseconds*/) {
    State().sleeps++;
    return 0;
}

// Ends the whole process whichever action is asked for, with result as its exit status.
void DosExit(uint32_t /*action*/, uint32_t result) {
    exit(static_cast<int>(result));
}

} // extern "C"
