// The i3 (X11) and sway (Wayland) desktops, through their common IPC.
//
// The target is the focused window; its desktop is the output that holds
// it. A floating window is sized and moved as on X11; a tiled window gets
// the width of its container in its layout, within what the compositor
// allows, and keeps its place there. Each change is confirmed by reading
// the tree again. Commands carry nothing but numbers deskslim formats
// itself, and the container id read from the tree.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/deadline.h"
#include "platform/desktop.h"
#include "platform/i3ipc/ipc.h"
#include "platform/i3ipc/module.h"
#include "platform/i3ipc/tree.h"
#include "platform/tell.h"
#include "platform/x11/display.h"
#include "platform/x11/root.h"

namespace {

constexpr int32_t kConnectMs = 200;     // a live compositor accepts at once
constexpr int32_t kReplyMs = 500;       // longest wait for one reply
constexpr int32_t kClientAnswerMs = 50; // a client commits a new size well within this
constexpr size_t kMaxPath = 108;        // what a Unix socket address holds

// The last place asked for a floating window on sway, checked once more
// before the run ends (ConfirmLastPlace).
struct LastPlace {
    bool asked = false;
    DeskRect outer; // what was asked
    DeskRect shown; // what the tree showed for it when it was done
};

struct Connection {
    int fd = -1; // -1: none
    bool sway = false;
    uint64_t target = 0; // 0: none
    I3Window found;      // the target as it was found, for --verbose
    LastPlace last;
    I3Reply reply = {};
};

Connection ipc;

void Drop() {
    if (ipc.fd >= 0) {
        close(ipc.fd);
    }
    ipc.fd = -1;
}

// One request and its reply; a peer that fails once is not asked again.
bool Ask(uint32_t type, const char* payload) {
    auto length = static_cast<uint32_t>(strlen(payload));
    if (!I3Exchange(ipc.fd, type, payload, length, kReplyMs, &ipc.reply)) {
        Drop();
        return false;
    }
    return true;
}

bool ReadWindow(uint64_t id, I3Window* window) {
    return Ask(I3_GET_TREE, "") && I3FindWindow(ipc.reply, id, ipc.sway, window);
}

bool Run(const char* command) {
    return Ask(I3_RUN_COMMAND, command) && I3CommandsSucceeded(ipc.reply);
}

// $SWAYSOCK, else $I3SOCK, else the X root window's word, read on the run's
// display (which the X11 desktop then takes). On Wayland the X root is
// Xwayland's, where no i3 runs: it is not asked, and not started for it.
bool SocketPath(char* path, size_t size) {
    for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
        const char* value = getenv(name);
        if (value != nullptr && value[0] != '\0') {
            size_t length = strlen(value);
            if (length >= size) {
                TellWhy("$%s is too long for a socket's name", name);
                return false;
            }
            memcpy(path, value, length + 1);
            return true;
        }
    }
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && wayland[0] != '\0') {
        TellWhy("no socket named: $SWAYSOCK and $I3SOCK are unset, and on Wayland no X root "
                "names i3's");
        return false;
    }
    const X11Display* display = X11RunDisplay();
    if (display == nullptr || !X11RootText(*display, "I3_SOCKET_PATH", path, size)) {
        TellWhy("no socket named: $SWAYSOCK and $I3SOCK are unset, and no X root names one");
        return false;
    }
    return true;
}

int Open(int /*forced*/) {
    char path[kMaxPath];
    Drop();
    ipc.target = 0;
    ipc.last = LastPlace{};
    if (!SocketPath(path, sizeof path)) {
        return 0;
    }
    ipc.fd = I3Connect(path, kConnectMs);
    if (ipc.fd < 0) {
        TellWhy("nothing answers on %s", path);
        return 0;
    }
    if (!I3LoadModule()) { // simdjson comes with it
        Drop();
        return 0;
    }
    if (!Ask(I3_GET_VERSION, "") || !I3ReadVersion(ipc.reply, &ipc.sway)) {
        Drop();
        TellWhy("%s does not answer as i3 or sway would", path);
        return 0;
    }
    // The desktops after this one are not tried: nothing needs X now.
    X11CloseRunDisplay();
    TellWhy("%s on %s", ipc.sway ? "sway" : "i3", path);
    return 1;
}

void Close() {
    Drop();
    ipc.target = 0;
    ipc.last = LastPlace{};
    I3FreeReply(&ipc.reply);
}

int FindTarget(uint64_t* id) {
    I3Window window = {};
    ipc.target = ReadWindow(0, &window) ? window.id : 0;
    *id = ipc.target;
    if (ipc.target == 0) {
        TellWhy(ipc.fd < 0 ? "the compositor stopped answering" : "no window has the focus");
        return 0;
    }
    ipc.found = window;
    TellWhy(window.floating ? "the focused window, floating" : "the focused window, tiled");
    return 1;
}

void Describe(char* text, size_t size) {
    snprintf(text, size, "container %" PRIu64 ", %s \"%s\", title \"%s\"", ipc.found.id,
             ipc.sway ? "app_id or class" : "class", ipc.found.kind, ipc.found.title);
}

int Measure(DeskFrame* frame) {
    I3Window window = {};
    if (ipc.target == 0 || !ReadWindow(ipc.target, &window)) {
        return 0;
    }
    *frame = window.frame;
    return 1;
}

int DesktopArea(DeskRect* area) {
    I3Window window = {};
    if (ipc.target == 0 || !ReadWindow(ipc.target, &window)) {
        return 0;
    }
    *area = window.output;
    return 1;
}

// Runs an action on the target, with the criteria that pick it; a
// fullscreen window takes no size, so it leaves that state first.
bool RunOn(const I3Window& window, const char* action) {
    char command[192];
    int used = snprintf(command, sizeof command, "[con_id=%" PRIu64 "] %s%s", window.id,
                        window.fullscreen ? "fullscreen disable, " : "", action);
    return used > 0 && static_cast<size_t>(used) < sizeof command && Run(command);
}

bool SameSize(const DeskRect& a, const DeskRect& b) {
    return a.width == b.width && a.height == b.height;
}

// sway gives a floating window the size its client commits, whenever the
// client commits it: an answer to an earlier request, come late, undoes a
// later one. The tree shows at once what sway laid out, not what the client
// took. So a size is the client's once the tree reads the same after the
// client had time to answer (i3 sizes X windows itself).
bool ClientHasTheLastWord(const I3Window& window) {
    return ipc.sway && window.floating;
}

// Reads the window again, kClientAnswerMs apart, until two readings agree
// (or the deadline comes); false when it cannot be read.
bool ReadSettled(I3Window* now) {
    for (;;) {
        DeskRect before = now->frame.outer;
        if (DeadlineLeftMs() == 0) {
            return true;
        }
        DeadlineSleep(kClientAnswerMs);
        if (!ReadWindow(now->id, now)) {
            return false;
        }
        const DeskRect& after = now->frame.outer;
        if (SameSize(before, after) && before.x == after.x && before.y == after.y) {
            return true;
        }
    }
}

// The outer size, then the lower-left corner at the outer size the
// compositor gave; true when the tree shows the corner where it belongs.
// Where the client has the last word, a new size other than the one asked
// (a step the compositor keeps wider) is read until it settles, so that the
// client has answered it before anything more is asked.
bool PlaceFloating(const I3Window& window, const DeskRect& outer) {
    char action[96];
    I3Window now = window;
    if (now.frame.outer.width != outer.width || now.frame.outer.height != outer.height) {
        snprintf(action, sizeof action, "resize set width %d px height %d px", outer.width,
                 outer.height);
        if (!RunOn(window, action) || !ReadWindow(window.id, &now)) {
            return false;
        }
    }
    bool newToTheClient = !SameSize(now.frame.outer, window.frame.outer);
    if (ClientHasTheLastWord(now) && newToTheClient && !SameSize(now.frame.outer, outer) &&
        !ReadSettled(&now)) {
        return false;
    }
    ipc.last = LastPlace{ClientHasTheLastWord(now), outer, now.frame.outer};
    int32_t top = DeskCoordinate(int64_t{outer.y} + outer.height - now.frame.outer.height);
    if (now.frame.outer.x == outer.x && now.frame.outer.y == top) {
        return true;
    }
    snprintf(action, sizeof action, "move absolute position %d px %d px", outer.x, top);
    return RunOn(now, action) && ReadWindow(window.id, &now) && now.frame.outer.x == outer.x &&
           now.frame.outer.y == top;
}

// The width of its container in the layout, cut to what the compositor and
// the neighbours allow; the layout decides where it lies. True when the
// tree shows that width.
bool PlaceTiled(const I3Window& window, const DeskRect& outer) {
    int32_t width = outer.width;
    if (window.resizable) {
        width = std::clamp(width, window.minWidth, std::max(window.minWidth, window.maxWidth));
    }
    if (width == window.frame.outer.width && !window.fullscreen) {
        return true;
    }
    char action[64];
    snprintf(action, sizeof action, "resize set width %d px", width);
    I3Window now = {};
    return RunOn(window, action) && ReadWindow(window.id, &now) && now.frame.outer.width == width;
}

int Place(const DeskRect* outer) {
    I3Window window = {};
    ipc.last = LastPlace{}; // kept again by a floating window that took its size
    if (ipc.target == 0 || !ReadWindow(ipc.target, &window)) {
        TellWhy("the window is gone, or the compositor stopped answering");
        return 0;
    }
    bool placed = window.floating ? PlaceFloating(window, *outer) : PlaceTiled(window, *outer);
    if (!placed) {
        TellWhy("%s did not give the window that place", ipc.sway ? "sway" : "i3");
    }
    return placed ? 1 : 0;
}

// Before the run ends: the client of a floating window on sway may still
// answer an earlier request, and so give its window that size back. When
// the window no longer has the size the last request left it, that
// request is made once more.
bool ConfirmLastPlace() {
    LastPlace last = ipc.last;
    ipc.last = LastPlace{};
    if (!last.asked) {
        return true;
    }
    I3Window now = {};
    DeadlineSleep(kClientAnswerMs);
    if (!ReadWindow(ipc.target, &now)) {
        return false;
    }
    bool kept = SameSize(now.frame.outer, last.shown) || PlaceFloating(now, last.outer);
    ipc.last = LastPlace{};
    return kept;
}

int Activate() {
    char command[64];
    if (ipc.target == 0) {
        return 0;
    }
    if (!ConfirmLastPlace()) {
        TellWhy("sway did not keep the window at the size asked last");
        return 0;
    }
    snprintf(command, sizeof command, "[con_id=%" PRIu64 "] focus", ipc.target);
    if (!Run(command)) {
        TellWhy("%s did not focus the window", ipc.sway ? "sway" : "i3");
        return 0;
    }
    return 1;
}

} // namespace

extern const Desktop i3Desktop = {
    .name = "i3",
    .description = "i3 and sway, through the IPC socket of $SWAYSOCK, $I3SOCK or the X root",
    .open = Open,
    .close = Close,
    .findTarget = FindTarget,
    .describe = Describe,
    .measure = Measure,
    .desktopArea = DesktopArea,
    .place = Place,
    .activate = Activate,
    .recall = nullptr,
    .remember = nullptr,
};
