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
#include "platform/i3ipc/tree.h"
#include "platform/tell.h"
#ifdef DESKSLIM_I3_X_ROOT
#include "platform/xserver/display.h"
#endif

namespace {

constexpr int32_t kConnectMs = 200;      // a live compositor accepts at once
constexpr int32_t kReplyMs = 500;        // longest wait for one reply
constexpr int32_t kClientAnswerMs = 200; // as long as sway waits for a client before it goes on
constexpr int32_t kClientPauseMs = 3;    // and most often within this
constexpr size_t kMaxPath = 108;         // what a Unix socket address holds

// The last new size a floating window's client was given on sway, checked
// once more before the run ends (ConfirmLastPlace).
struct LastPlace {
    bool raced = false;                // it came before the client could answer the one before
    int64_t changedMs = INT64_MIN / 2; // when (DeadlineNowMs)
    DeskRect outer;                    // what was asked
    DeskRect shown;                    // what the tree showed for it
};

struct Connection {
    int fd = -1; // -1: none
    bool sway = false;
    uint64_t target = 0; // 0: none
    I3Window found;      // the target as it was found, for --verbose
    // The target as the tree last showed it, until a command changes it: a
    // step reads the tree once, to confirm what its commands did.
    I3Window window;
    bool fresh = false;
    bool treeCame = false; // the reply holds the tree that came with the version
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
    bool came = ipc.treeCame;
    ipc.treeCame = false;
    ipc.fresh = (came || Ask(I3_GET_TREE, "")) && I3FindWindow(ipc.reply, id, ipc.sway, window);
    if (ipc.fresh) {
        ipc.window = *window;
    }
    return ipc.fresh;
}

// The target as the tree shows it: read again only after a command.
bool ReadTarget(I3Window* window) {
    if (ipc.target == 0) {
        return false;
    }
    if (ipc.fresh) {
        *window = ipc.window;
        return true;
    }
    return ReadWindow(ipc.target, window);
}

bool Run(const char* command) {
    ipc.fresh = false;
    return Ask(I3_RUN_COMMAND, command) && I3CommandsSucceeded(ipc.reply);
}

// The socket i3 names on the X root window, read on the run's display
// (which the X11 desktop then takes), where deskslim speaks to X servers.
bool RootSocketPath(char* path, size_t size) {
#ifdef DESKSLIM_I3_X_ROOT
    return X11RootText("I3_SOCKET_PATH", path, size);
#else
    (void)path;
    (void)size;
    return false;
#endif
}

// Lets go of the run's display, which no desktop needs once this one is
// chosen.
void CloseRootDisplay() {
#ifdef DESKSLIM_I3_X_ROOT
    X11CloseRunDisplay();
#endif
}

// $SWAYSOCK, else $I3SOCK, else the X root window's word. On Wayland the X
// root is Xwayland's, where no i3 runs: it is not asked, and not started
// for it.
bool SocketPath(char* path, size_t size) {
    for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
        const char* value = getenv(name);
        if (value != nullptr && value[0] != '\0') {
            size_t length = strlen(value);
            if (length >= size) {
                return TellWhy("$%s is too long for a socket's name", name);
            }
            memcpy(path, value, length + 1);
            return true;
        }
    }
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && wayland[0] != '\0') {
        return TellWhy("no socket named: $SWAYSOCK and $I3SOCK are unset, and on Wayland no X root "
                       "names i3's");
    }
    if (!RootSocketPath(path, size)) {
        return TellWhy("no socket named: $SWAYSOCK and $I3SOCK are unset, and no X root names one");
    }
    return true;
}

// Drops the connection and what it showed of the target.
void Forget() {
    Drop();
    ipc.target = 0;
    ipc.fresh = false;
    ipc.treeCame = false;
    ipc.last = LastPlace{};
}

int Open(int /*forced*/) {
    char path[kMaxPath];
    Forget();
    if (!SocketPath(path, sizeof path)) {
        return 0;
    }
    ipc.fd = I3Connect(path, kConnectMs);
    if (ipc.fd < 0) {
        return TellWhy("nothing answers on %s", path);
    }
    // The compositor's kind, and its tree for the target looked for next,
    // asked for together.
    ipc.treeCame = I3Send(ipc.fd, I3_GET_VERSION, "", 0, kReplyMs) &&
                   I3Send(ipc.fd, I3_GET_TREE, "", 0, kReplyMs) &&
                   I3Receive(ipc.fd, I3_GET_VERSION, kReplyMs, &ipc.reply) &&
                   I3ReadVersion(ipc.reply, &ipc.sway) &&
                   I3Receive(ipc.fd, I3_GET_TREE, kReplyMs, &ipc.reply);
    if (!ipc.treeCame) {
        Drop();
        return TellWhy("%s does not answer as i3 or sway would", path);
    }
    CloseRootDisplay(); // the desktops after this one are not tried
    TellWhy("%s on %s", ipc.sway ? "sway" : "i3", path);
    return 1;
}

void Close() {
    Forget();
    I3FreeReply(&ipc.reply);
}

int FindTarget(uint64_t* id) {
    I3Window window = {};
    ipc.target = ReadWindow(0, &window) ? window.id : 0;
    *id = ipc.target;
    if (ipc.target == 0) {
        return TellWhy(ipc.fd < 0 ? "the compositor stopped answering" : "no window has the focus");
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
    if (!ReadTarget(&window)) {
        return 0;
    }
    *frame = window.frame;
    return 1;
}

int DesktopArea(const DeskFrame* /*target*/, DeskRect* area) {
    I3Window window = {};
    if (!ReadTarget(&window)) {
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
// client commits it, while the tree shows at once the size sway laid out:
// a client's answer to one new size, come after the next was asked, undoes
// that next one. (i3 sizes X windows itself.)
bool ClientHasTheLastWord(const I3Window& window) {
    return ipc.sway && window.floating;
}

// Notes a new size the client was given, and whether it came before the
// client had time to answer the one before.
void NoteNewSize(const DeskRect& outer, const DeskRect& shown) {
    int64_t now = DeadlineNowMs();
    LastPlace& last = ipc.last;
    last.raced = last.raced || now - last.changedMs < kClientAnswerMs;
    last.changedMs = now;
    last.outer = outer;
    last.shown = shown;
}

// Whether asking outer would give the window a size other than the one the
// tree showed for the last size asked. A side the compositor raised to its
// least (sway's 75 px floor for the 10 px step) stays there for any size up
// to it.
bool WouldResize(const LastPlace& last, const DeskRect& outer) {
    auto changes = [](int32_t asked, int32_t shown, int32_t next) {
        return next != shown && !(shown > asked && next < shown);
    };
    return changes(last.outer.width, last.shown.width, outer.width) ||
           changes(last.outer.height, last.shown.height, outer.height);
}

// The outer size and, in the same command, the top-left corner where the
// lower-left one belongs at that size (sway keeps a resized window's centre,
// not a corner); the corner once more when the compositor gave another
// height. True when the tree shows the corner where it belongs.
bool PlaceFloating(const I3Window& window, const DeskRect& outer) {
    char action[128];
    I3Window now = window;
    // A size the client was given this run tells what sway makes of the
    // next: a side it raised to its least stays there.
    bool resizes = !SameSize(now.frame.outer, outer) &&
                   (!ClientHasTheLastWord(now) || WouldResize(ipc.last, outer));
    if (resizes) {
        snprintf(action, sizeof action,
                 "resize set width %d px height %d px, move absolute position %d px %d px",
                 outer.width, outer.height, outer.x, outer.y);
        if (!RunOn(window, action) || !ReadWindow(window.id, &now)) {
            return false;
        }
        if (ClientHasTheLastWord(now) && !SameSize(now.frame.outer, window.frame.outer)) {
            NoteNewSize(outer, now.frame.outer);
        } else if (ClientHasTheLastWord(now) &&
                   DeadlineNowMs() - ipc.last.changedMs < kClientAnswerMs) {
            // The size from before, where a new one was due: the client's
            // late answer to the size before came in between and undid this
            // one, which is then the size to check before the run ends.
            NoteNewSize(outer, outer);
        }
    }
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

int Place(const DeskRect* outer, DeskFrame* confirmed) {
    I3Window window = {};
    // A client that has the last word is given a moment to answer a new
    // size before the next one, so that its answer seldom comes after that
    // (which ConfirmLastPlace then mends, at a greater cost); the window is
    // read again for what it answered.
    int64_t pause = ipc.last.changedMs + kClientPauseMs - DeadlineNowMs();
    if (ipc.fresh && ClientHasTheLastWord(ipc.window) && pause > 0 &&
        WouldResize(ipc.last, *outer)) {
        DeadlineSleep(static_cast<int32_t>(std::min<int64_t>(pause, kClientPauseMs)));
        ipc.fresh = false;
    }
    if (!ReadTarget(&window)) {
        return TellWhy("the window is gone, or the compositor stopped answering");
    }
    bool placed = window.floating ? PlaceFloating(window, *outer) : PlaceTiled(window, *outer);
    // Each way ends on a reading of the tree, or sent nothing.
    placed = placed && ReadTarget(&window);
    *confirmed = window.frame;
    if (!placed) {
        ipc.last.raced = false; // nothing to ask again
        TellWhy("%s did not give the window that place", ipc.sway ? "sway" : "i3");
    }
    return placed ? 1 : 0;
}

// Before the run ends, where the client was given a new size before it had
// time to answer the one before: once it has had that time, the window is
// read again, and the last size asked once more if the window fell back.
// The wait is paid only then: the tree cannot tell what the client has
// answered, and a run that gave it one new size has nothing to be undone.
bool ConfirmLastPlace() {
    LastPlace last = ipc.last;
    ipc.last = LastPlace{};
    if (!last.raced) {
        return true;
    }
    DeadlineSleep(static_cast<int32_t>(last.changedMs + kClientAnswerMs - DeadlineNowMs()));
    I3Window now = {};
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
        return TellWhy("sway did not keep the window at the size asked last");
    }
    snprintf(command, sizeof command, "[con_id=%" PRIu64 "] focus", ipc.target);
    if (!Run(command)) {
        return TellWhy("%s did not focus the window", ipc.sway ? "sway" : "i3");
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
    .readNote = nullptr,
    .keepNote = nullptr,
};
