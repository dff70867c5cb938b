// Giving the target its new outer size, and activating it. A position
// refers to the reference point of a gravity (ICCCM 4.1.2.3), and window
// managers read gravities each their own way, so each request says which.
// _NET_MOVERESIZE_WINDOW names the size alone, with north-west gravity, for
// a client of north-west gravity whose frame's top-left corner stays: that
// every window manager keeps. Otherwise (Qt sets static gravity) it names
// the position too, as the frame's top-left corner with north-west gravity:
// a size alone with the client's own gravity moves a static window under
// fvwm3, north-west with a size alone moves it under openbox, and every
// reference point but the top-left counts the border the client had before
// the window manager took it away (xterm's 1 px), which the window manager
// remembers and the client no longer shows. A configure request carries no
// gravity: it names the reference point of the client's own, and only when
// a size alone would not leave the frame where wanted, since window
// managers disagree on what a position means there (Enlightenment, twm and
// cwm take it as the inside's; one whose inside lands where the frame was
// asked is asked once more, moved back). After a state was left, both name
// the position. A step is confirmed by the size the window settles at; a
// size is asked in the window's own increments, and a frame that is right
// already is asked for nothing. Every wait is bounded; nothing here ends
// the process.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/deadline.h"
#include "platform/tell.h"
#include "platform/x11/x11.h"

namespace {

constexpr int kConfirmMs = 100;     // longest wait for a size change to show
constexpr int kSettleMs = 15;       // wait for more after a different size shows
constexpr int kStateMs = 200;       // longest wait for the window manager to leave a state
constexpr int kStateSettleMs = 50;  // wait for more after it has: it may move the window in steps
constexpr int kMostWidenings = 4;   // requests again for a frame that came out short
constexpr uint32_t kSourceTool = 2; // EWMH source indication: a pager or tool

constexpr uint32_t kNorthWest = 1; // win_gravity
constexpr uint32_t kStatic = 10;

// Each request's sequence number: events it brought about come with this
// number or a later one.
unsigned int SendToRoot(xcb_window_t window, Atom type, const uint32_t (&data)[5]) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = AtomOf(type);
    memcpy(message.data.data32, data, sizeof data);
    return xcb_send_event(x11.connection, 0, x11.root,
                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                          reinterpret_cast<const char*>(&message))
        .sequence;
}

// The client's changes and properties, and its frame window's changes.
void Watch() {
    if (x11.watched == x11.client) {
        return;
    }
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x11.connection, x11.client, XCB_CW_EVENT_MASK, &mask);
    if (x11.frame != x11.client) {
        uint32_t frameMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x11.connection, x11.frame, XCB_CW_EVENT_MASK, &frameMask);
    }
    x11.watched = x11.client;
}

bool IsEventFor(const xcb_generic_event_t* event, uint8_t type) {
    if ((event->response_type & 0x7F) != type) {
        return false;
    }
    switch (type) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == x11.client;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == x11.client;
    default: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return property->window == x11.client && property->atom == AtomOf(NET_WM_STATE);
    }
    }
}

// The states in which window managers refuse a new width.
bool FillsScreen(const WindowStates& states) {
    return states.maximizedAcross || states.fullscreen;
}

bool IsPropertyEvent(const xcb_generic_event_t* event) {
    return (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
           reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == x11.client;
}

// Asks the window manager to leave those states and waits, within a bound,
// until it has: the state is gone, the window has its new size, and the
// window manager has gone quiet (its new extents and geometry can come in
// any order, after the state or before it). A maximized window leaves both
// directions at once: some window managers refuse every size of a window
// still maximized vertically, and the height asked for is kept anyway.
// False when the window manager has not left them within the bound.
bool LeaveFillingStates(const WindowStates& states) {
    constexpr uint32_t kRemove = 0;
    if (states.maximizedAcross) {
        xcb_atom_t vertical =
            states.maximizedDown ? AtomOf(NET_WM_STATE_MAXIMIZED_VERT) : xcb_atom_t{XCB_ATOM_NONE};
        SendToRoot(x11.client, NET_WM_STATE,
                   {kRemove, AtomOf(NET_WM_STATE_MAXIMIZED_HORZ), vertical, kSourceTool, 0});
    }
    if (states.fullscreen) {
        SendToRoot(x11.client, NET_WM_STATE,
                   {kRemove, AtomOf(NET_WM_STATE_FULLSCREEN), 0, kSourceTool, 0});
    }
    int64_t last = DeadlineNowMs() + kStateMs;
    int64_t end = last;
    bool left = false;
    bool configured = false;
    while (xcb_generic_event_t* event = X11Event(static_cast<int32_t>(end - DeadlineNowMs()))) {
        bool gone = IsEventFor(event, XCB_DESTROY_NOTIFY);
        bool configure = IsEventFor(event, XCB_CONFIGURE_NOTIFY);
        bool news = configure || IsPropertyEvent(event);
        configured = configured || configure;
        if (IsEventFor(event, XCB_PROPERTY_NOTIFY)) {
            Property now = ReadProperty(x11.client, NET_WM_STATE, XCB_ATOM_ATOM);
            left = !FillsScreen(StatesOf(now));
            FreeProperty(&now);
        }
        free(event);
        if (gone) {
            return true;
        }
        if (left && news) {
            end = std::min(last, DeadlineNowMs() + (configured ? kStateSettleMs : 4 * kSettleMs));
        }
    }
    return left;
}

// A new size rounded down to the window's increments above its base (a
// terminal's cells), as the window manager would round it, never below the
// least size: the frame is then placed from the size the window will get,
// and a size the window already has is seen to be one.
int32_t RoundToIncrements(int32_t size, int32_t now, int32_t base, int32_t increment,
                          int32_t least) {
    int64_t above = int64_t{size} - std::max(base, 0);
    if (size == now || increment < 2 || above < increment) {
        return size;
    }
    auto rounded = static_cast<int32_t>(size - above % increment);
    return rounded >= least ? rounded : size;
}

// The window's own limits. They may set the width; the height is the one
// the window has, so they never take it past what it was. Both are rounded
// down to the window's increments.
void ApplySizeHints(const SizeHints& h, int32_t widthNow, int32_t heightNow, int32_t* width,
                    int32_t* height) {
    int32_t asked = *height;
    if (h.maxWidth >= 1) {
        *width = std::min(*width, h.maxWidth);
    }
    if (h.minWidth >= 1) {
        *width = std::max(*width, std::min(h.minWidth, kDeskMaxExtent));
    }
    if (h.maxHeight >= 1 && asked > h.maxHeight) {
        *height = std::max(h.maxHeight, std::min(asked, heightNow));
    }
    if (h.minHeight >= 1 && asked < h.minHeight) {
        *height = std::min(h.minHeight, std::max(asked, heightNow));
    }
    *width = RoundToIncrements(*width, widthNow, h.baseWidth, h.widthIncrement, h.minWidth);
    *height = RoundToIncrements(*height, heightNow, h.baseHeight, h.heightIncrement, h.minHeight);
}

// The size the window's ConfigureNotify events showed since a request:
// none, only the size it had before (a window manager's answer that
// changed nothing, or nothing yet), one the window manager chose instead
// of the one asked (a limit), or the one asked.
enum class SizeShown { none, unchanged, another, asked };

// What the events showed while a change was waited for: the size, the last
// ConfigureNotify the server sent of the client and of its frame window
// since the request (synthetic ones, in the root's coordinates, are passed
// over), and whether a property that shapes the frame changed since.
struct Shown {
    unsigned int since; // the request's sequence number
    SizeShown size;
    bool clientConfigured;
    xcb_configure_notify_event_t client;
    bool frameConfigured;
    xcb_configure_notify_event_t frame;
    bool reshaped;
};

// Takes in what one event shows of the client and its frame window.
void Note(const xcb_generic_event_t* event, Shown* shown) {
    if (event->full_sequence < shown->since) {
        return; // it came before the request
    }
    uint8_t type = event->response_type & 0x7F;
    bool synthetic = (event->response_type & 0x80) != 0;
    if (type == XCB_CONFIGURE_NOTIFY && !synthetic) {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == x11.client) {
            shown->client = *configure;
            shown->clientConfigured = true;
        } else if (configure->window == x11.frame) {
            shown->frame = *configure;
            shown->frameConfigured = true;
        }
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        bool shaping = false;
        for (Atom atom : {NET_FRAME_EXTENTS, GTK_FRAME_EXTENTS, NET_WM_STATE, WM_NORMAL_HINTS}) {
            shaping = shaping || property->atom == AtomOf(atom);
        }
        shown->reshaped = shown->reshaped || (property->window == x11.client && shaping);
    }
}

// Waits, within a bound, for the ConfigureNotify since the request that
// shows the window at the asked size (a move alone: at the size it has).
// One that shows the size the window had before is no answer yet: a busy
// window manager acknowledges a request at once, as the window is, and
// carries it out later, so the wait goes on for the window's settled size.
// A different size (the window manager's word) ends the wait soon after,
// unless the window manager is busy (patient: it may still be putting the
// window back where it was, and is given as long as for leaving a state);
// so does the window's end or the connection's. Those of the events that
// came with it are taken in too (the frame window's change may come just
// after the client's).
Shown AwaitSize(unsigned int request, const Placement& before, int32_t width, int32_t height,
                bool patient) {
    X11Count(X11_CONFIRMATION);
    Shown shown = {};
    shown.since = request;
    int64_t end = DeadlineNowMs() + (patient ? kStateMs : kConfirmMs);
    while (xcb_generic_event_t* event = X11Event(static_cast<int32_t>(end - DeadlineNowMs()))) {
        bool gone = IsEventFor(event, XCB_DESTROY_NOTIFY);
        Note(event, &shown);
        if (IsEventFor(event, XCB_CONFIGURE_NOTIFY) && event->full_sequence >= request) {
            auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            bool asked = configure->width == width && configure->height == height;
            bool unchanged =
                configure->width == before.innerWidth && configure->height == before.innerHeight;
            if (asked) {
                shown.size = SizeShown::asked;
            } else if (unchanged) {
                shown.size = shown.size == SizeShown::none ? SizeShown::unchanged : shown.size;
            } else {
                shown.size = SizeShown::another;
                end = patient ? end : std::min(end, DeadlineNowMs() + kSettleMs);
            }
        }
        free(event);
        if (gone) {
            break;
        }
        if (shown.size == SizeShown::asked) {
            while ((event = xcb_poll_for_event(x11.connection)) != nullptr) {
                Note(event, &shown);
                free(event);
            }
            break;
        }
    }
    return shown;
}

// Where the window is after a request for its size alone, from what the
// events showed, held against where it was; false when they do not show
// it all: then it is measured. They do when the client took the asked
// size in the same place in its parent, nothing that shapes the frame
// changed, and either the client has no frame window or it sits in that
// window, whose move then is the inside's. The decoration around the
// inside stays as it was (a frame the window manager reparented the client
// into, without _NET_FRAME_EXTENTS, is always measured).
bool PlacementShown(const Placement& before, const Shown& shown, Placement* after) {
    const xcb_configure_notify_event_t& client = shown.client;
    bool framed = x11.frame != x11.client;
    if (shown.size != SizeShown::asked || !shown.clientConfigured || shown.reshaped ||
        !before.sitsInFrameWindow || before.frameIsParent || client.x != before.clientX ||
        client.y != before.clientY || client.border_width != before.border ||
        (framed &&
         (!shown.frameConfigured || shown.frame.border_width != before.frameWindowBorder))) {
        return false;
    }
    Placement p = before;
    int32_t dx = framed ? shown.frame.x - before.frameWindowX : 0;
    int32_t dy = framed ? shown.frame.y - before.frameWindowY : 0;
    int32_t dw = client.width - before.innerWidth;
    int32_t dh = client.height - before.innerHeight;
    p.innerX += dx;
    p.innerY += dy;
    p.innerWidth = client.width;
    p.innerHeight = client.height;
    p.frame = {before.frame.x + dx, before.frame.y + dy, before.frame.width + dw,
               before.frame.height + dh};
    p.frameWindowX += dx;
    p.frameWindowY += dy;
    *after = p;
    return true;
}

// A request for the client: its inside's size, and the frame the window
// manager is to keep around it.
struct Wanted {
    int32_t width, height;
    DeskRect frame;
};

int32_t Bottom(const DeskRect& rect) {
    return rect.y + rect.height;
}

// Where a reference point of each win_gravity lies on a box, in halves of
// its width and height (ICCCM 4.1.2.3), by gravity value; StaticGravity's
// is the inside's own corner.
constexpr int32_t kHalvesAcross[] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr int32_t kHalvesDown[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 0};

// The position a request with gravity names, so that the window manager
// puts the frame where wanted: the client's top-left corner, border
// included, as if no frame held it, placed so that the reference point of
// the gravity on that box falls on the same point of the frame.
void PositionFor(uint32_t gravity, const Placement& now, const Wanted& wanted, int32_t* x,
                 int32_t* y) {
    const DeskRect& frame = wanted.frame;
    int64_t across = 0;
    int64_t down = 0;
    if (gravity == kStatic) {
        across = int64_t{now.innerX} - now.frame.x - now.border;
        down = int64_t{now.innerY} - now.frame.y - now.border;
    } else {
        int64_t decorationWidth = int64_t{frame.width} - wanted.width - 2 * int64_t{now.border};
        int64_t decorationHeight = int64_t{frame.height} - wanted.height - 2 * int64_t{now.border};
        across = kHalvesAcross[gravity] * decorationWidth / 2;
        down = kHalvesDown[gravity] * decorationHeight / 2;
    }
    *x = DeskCoordinate(frame.x + across);
    *y = DeskCoordinate(frame.y + down);
}

// True when a request that names only the size leaves the frame's top-left
// corner where wanted: it keeps the reference point of the client's gravity
// (static gravity keeps the inside, and with it the frame's top-left).
bool SizeAloneWillDo(uint32_t gravity, const Placement& now, const Wanted& wanted) {
    int64_t across = gravity == kStatic ? 0 : kHalvesAcross[gravity];
    int64_t down = gravity == kStatic ? 0 : kHalvesDown[gravity];
    int64_t x = now.frame.x + across * (int64_t{now.frame.width} - wanted.frame.width) / 2;
    int64_t y = now.frame.y + down * (int64_t{now.frame.height} - wanted.frame.height) / 2;
    return x == wanted.frame.x && y == wanted.frame.y;
}

unsigned int RequestConfigure(bool named, const Placement& now, const Wanted& wanted) {
    uint16_t mask = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    uint32_t values[4] = {static_cast<uint32_t>(wanted.width),
                          static_cast<uint32_t>(wanted.height)};
    if (named) {
        int32_t x = 0;
        int32_t y = 0;
        PositionFor(now.hints.gravity, now, wanted, &x, &y);
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        uint32_t moved[4] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), values[0],
                             values[1]};
        memcpy(values, moved, sizeof values);
    }
    return xcb_configure_window(x11.connection, x11.client, mask, values).sequence;
}

unsigned int RequestMoveResize(bool named, const Placement& now, const Wanted& wanted) {
    constexpr uint32_t kPosition = 0x3u << 8;
    constexpr uint32_t kSize = 0x3u << 10;
    int32_t x = 0;
    int32_t y = 0;
    PositionFor(kNorthWest, now, wanted, &x, &y);
    uint32_t flags = kNorthWest | (named ? kPosition : 0) | kSize | (kSourceTool << 12);
    return SendToRoot(x11.client, NET_MOVERESIZE_WINDOW,
                      {flags, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                       static_cast<uint32_t>(wanted.width), static_cast<uint32_t>(wanted.height)});
}

// Whether the step left a state that fills the screen before its request:
// no, in time, or late (the window manager had not yet when last waited
// for).
enum class StateLeft { no, inTime, late };

// The inside a step asked for, the one it would have asked for but for the
// window's own limits, and the position it named (named: it did).
struct Asked {
    int32_t width, height;
    int32_t unlimitedWidth, unlimitedHeight;
    bool named;
    int32_t x, y;
};

// Sends the request for the outer rectangle and waits for it to show. The
// inside is the outer width less the decoration, but never narrower than
// less the decoration measured before the run's first change: a frame that
// will not follow (a theme's least width) is left at the window manager's
// limit rather than chased. After a state was left, the position is named
// too, so that a window manager that restores the window's old place late
// puts it where asked all the same; one that had not left it in time is
// waited for patiently. A frame that has the asked size and place already
// is asked for nothing. Gives in shown what the events showed of a request
// for the size alone.
Asked Resize(const Placement& now, const DeskRect& outer, StateLeft stateLeft, Shown* shown) {
    *shown = {};
    bool patient = stateLeft == StateLeft::late;
    const SizeHints& hints = now.hints;
    int64_t decorationWidth = std::min<int64_t>(int64_t{now.left} + now.right, x11.decorationWidth);
    Wanted wanted = {DeskClamp(outer.width - decorationWidth, 1, kDeskMaxExtent),
                     DeskClamp(int64_t{outer.height} - now.top - now.bottom, 1, kDeskMaxExtent),
                     {}};
    Asked asked = {0, 0, wanted.width, wanted.height, false, 0, 0};
    ApplySizeHints(hints, now.innerWidth, now.innerHeight, &wanted.width, &wanted.height);
    asked.width = wanted.width;
    asked.height = wanted.height;
    // The frame's edges keep their distance from the visible frame's (the
    // client's shadow), and its decoration stays; the bottom edge is where
    // asked, whatever height the window gets.
    int64_t visibleLeft = int64_t{now.innerX} - now.left;
    int64_t visibleBottom = int64_t{now.innerY} + now.innerHeight + now.bottom;
    int64_t frameWidth = int64_t{wanted.width} + now.frame.width - now.innerWidth;
    int64_t frameHeight = int64_t{wanted.height} + now.frame.height - now.innerHeight;
    int64_t bottom = int64_t{outer.y} + outer.height + (Bottom(now.frame) - visibleBottom);
    wanted.frame = {DeskCoordinate(outer.x + (now.frame.x - visibleLeft)),
                    DeskCoordinate(bottom - frameHeight), DeskClamp(frameWidth, 1, kDeskMaxExtent),
                    DeskClamp(frameHeight, 1, kDeskMaxExtent)};
    bool sameSize = wanted.width == now.innerWidth && wanted.height == now.innerHeight;
    bool named = stateLeft != StateLeft::no || !SizeAloneWillDo(hints.gravity, now, wanted);
    if (sameSize && !named) {
        return asked;
    }
    bool moveResizeNames = named || hints.gravity != kNorthWest;
    asked.named = x11.canMoveResize ? moveResizeNames : named;
    PositionFor(x11.canMoveResize ? kNorthWest : hints.gravity, now, wanted, &asked.x, &asked.y);
    unsigned int request = x11.canMoveResize ? RequestMoveResize(moveResizeNames, now, wanted)
                                             : RequestConfigure(named, now, wanted);
    // A window manager that advertises _NET_MOVERESIZE_WINDOW may still
    // ignore it: then the plain request, once. A move alone is waited for
    // as a size is, by the ConfigureNotify it brings, so that the frame
    // measured after is where it went.
    Shown events = AwaitSize(request, now, wanted.width, wanted.height, patient);
    if (events.size == SizeShown::none && x11.canMoveResize && !sameSize) {
        request = RequestConfigure(named, now, wanted);
        events = AwaitSize(request, now, wanted.width, wanted.height, patient);
    }
    if (!named) {
        *shown = events;
    }
    return asked;
}

// Where the window is after a request: as its events showed, else as
// measured.
bool Confirm(const Placement& before, const Shown& shown, Placement* after) {
    return PlacementShown(before, shown, after) || MeasureWindow(after);
}

// True when a ConfigureNotify of the target came after the step that
// confirmed where it is: a window manager that answered late moved it
// since.
bool ChangedSince() {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11.connection)) {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        changed = changed || ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
                              (configure->window == x11.client || configure->window == x11.frame));
        free(event);
    }
    return changed;
}

const char* StatesNamed(const WindowStates& states) {
    return states.maximizedAcross && states.fullscreen ? "maximized and fullscreen states"
           : states.fullscreen                         ? "fullscreen state"
                                                       : "maximized state";
}

// Asks the window manager to leave a state that fills the screen, and
// tells how long that took.
StateLeft LeaveStatesOf(const Placement& now) {
    int64_t start = DeadlineNowMs();
    bool left = LeaveFillingStates(now.states);
    auto spent = static_cast<int>(DeadlineNowMs() - start);
    if (left) {
        TellFrameStep("left its %s in %d ms", StatesNamed(now.states), spent);
    } else {
        TellFrameStep("still in its %s after %d ms: sized all the same", StatesNamed(now.states),
                      spent);
    }
    return left ? StateLeft::inTime : StateLeft::late;
}

// True when the frame's left or bottom edge is not where asked.
bool IsOff(const DeskRect& visible, const DeskRect& outer) {
    return visible.x != outer.x || Bottom(visible) != Bottom(outer);
}

// While the frame is not where asked, waits for the window manager to move
// it on (fvwm3 moves it after sizing it): each ConfigureNotify of the target
// has it measured again, until it is there or none comes for a moment,
// within a bound. False when it can no longer be measured.
bool SettleWhereAsked(const DeskRect& outer, Placement* after) {
    int64_t last = DeadlineNowMs() + kConfirmMs;
    int64_t end = DeadlineNowMs() + kSettleMs;
    while (IsOff(VisibleFrameOf(*after).outer, outer)) {
        xcb_generic_event_t* event = X11Event(static_cast<int32_t>(end - DeadlineNowMs()));
        if (event == nullptr) {
            return true;
        }
        bool moved =
            IsEventFor(event, XCB_CONFIGURE_NOTIFY) ||
            ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
             reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == x11.frame);
        free(event);
        if (moved) {
            end = std::min(last, DeadlineNowMs() + kSettleMs);
            if (!MeasureWindow(after)) {
                return false;
            }
        }
    }
    return true;
}

// True when the inside came out at the size and the position the request
// named for the frame: the window manager took that position as the
// inside's (or as the client's border's).
bool TookPositionAsInside(const Placement& after, const Asked& asked) {
    bool atInside = after.innerX == asked.x && after.innerY == asked.y;
    bool atBorder =
        after.innerX - after.border == asked.x && after.innerY - after.border == asked.y;
    return asked.named && after.innerWidth == asked.width && after.innerHeight == asked.height &&
           (atInside || atBorder);
}

// True when size is unlimited rounded down to the increments.
bool RoundedDown(int32_t size, int32_t unlimited, int32_t increment) {
    return increment >= 2 && size < unlimited && unlimited - size < increment;
}

// Why the inside came out other than the outer rectangle asked for, where
// it is the window's own doing (WM_NORMAL_HINTS): its least or largest
// width, or its increments. Nothing when it is the window manager's.
void TellOwnLimit(const Placement& after, const Asked& asked) {
    const SizeHints& h = after.hints;
    if (after.innerWidth != asked.width || after.innerHeight != asked.height) {
        return;
    }
    if (h.minWidth >= 1 && asked.width == h.minWidth && asked.unlimitedWidth < h.minWidth) {
        TellWhy("the window's own minimum width is %d (WM_NORMAL_HINTS)", h.minWidth);
    } else if (h.maxWidth >= 1 && asked.width == h.maxWidth && asked.unlimitedWidth > h.maxWidth) {
        TellWhy("the window's own maximum width is %d (WM_NORMAL_HINTS)", h.maxWidth);
    } else if (RoundedDown(asked.width, asked.unlimitedWidth, h.widthIncrement)) {
        TellWhy("the window's width goes in steps of %d px (WM_NORMAL_HINTS)", h.widthIncrement);
    } else if (RoundedDown(asked.height, asked.unlimitedHeight, h.heightIncrement)) {
        TellWhy("the window's height goes in steps of %d px (WM_NORMAL_HINTS)", h.heightIncrement);
    }
}

} // namespace

bool PlaceWindow(const DeskRect& outer) {
    if (X11Broken() || x11.client == XCB_WINDOW_NONE) {
        return false;
    }
    // The step starts where the last one was confirmed (or the target was
    // measured, or where a late answer to the last one put it), and is
    // confirmed once the change shows: by its events, or by one measure.
    Placement now = x11.placement;
    bool known = x11.hasPlacement && !(x11.watched == x11.client && ChangedSince());
    x11.hasPlacement = false;
    if (!known && !MeasureWindow(&now)) {
        return false;
    }
    Watch();
    bool fills = x11.ewmh && FillsScreen(now.states); // only a window manager takes a state away
    StateLeft stateLeft = StateLeft::no;
    if (fills) {
        stateLeft = LeaveStatesOf(now);
        if (!MeasureWindow(&now)) {
            return false;
        }
    }
    if (x11.decorationWidth < 0) {
        x11.decorationWidth = now.left + now.right;
    }
    Shown shown = {};
    Asked asked = Resize(now, outer, stateLeft, &shown);
    Placement after = {};
    if (!Confirm(now, shown, &after)) {
        return false;
    }
    // A window manager that puts a window back at its old place some time
    // after it left a state (fvwm3 on a busy machine) may do so after the
    // request: then the frame is asked for once more, patiently.
    DeskRect visible = VisibleFrameOf(after).outer;
    if (fills && (visible.x != outer.x || Bottom(visible) != Bottom(outer))) {
        now = after;
        asked = Resize(now, outer, StateLeft::late, &shown);
        if (!Confirm(now, shown, &after)) {
            return false;
        }
    }
    // A frame that is the client's parent window (no _NET_FRAME_EXTENTS)
    // may have been held wider than the client needed, at a theme's least
    // width: its decoration seemed wider than it is, and a window widened
    // from there comes out short, its client as wide as asked. It is asked
    // again with the decoration it shows now, a few times at most.
    for (int again = 0; again < kMostWidenings && now.frameIsParent &&
                        outer.width > VisibleFrameOf(now).outer.width;
         again++) {
        int32_t decorationWidth = after.left + after.right;
        bool cameShort = VisibleFrameOf(after).outer.width < outer.width &&
                         after.innerWidth == asked.width && decorationWidth < x11.decorationWidth;
        if (!cameShort) {
            break;
        }
        x11.decorationWidth = decorationWidth;
        now = after;
        asked = Resize(now, outer, StateLeft::no, &shown);
        if (!Confirm(now, shown, &after)) {
            return false;
        }
    }
    // A frame not where asked may still be on its way there: it is measured
    // again as the window manager moves it on. One that takes a request's
    // position as the inside's (Enlightenment) leaves the inside where the
    // frame was asked, the frame off by its decoration: it is asked once
    // more, moved that much the other way.
    if (!SettleWhereAsked(outer, &after)) {
        return false;
    }
    visible = VisibleFrameOf(after).outer;
    if (IsOff(visible, outer) && TookPositionAsInside(after, asked)) {
        DeskRect moved = {DeskCoordinate(int64_t{outer.x} * 2 - visible.x),
                          DeskCoordinate(int64_t{outer.y} + Bottom(outer) - Bottom(visible)),
                          outer.width, outer.height};
        TellFrameStep(
            "put at %d,%d, its inside where the frame was asked: asked once more at %d,%d",
            visible.x, visible.y, moved.x, Bottom(moved) - visible.height);
        now = after;
        Resize(now, moved, StateLeft::no, &shown);
        if (!Confirm(now, shown, &after)) {
            return false;
        }
    }
    TellOwnLimit(after, asked);
    xcb_flush(x11.connection);
    x11.placement = after;
    x11.hasPlacement = !X11Broken();
    return x11.hasPlacement;
}

void ActivateWindow() {
    if (x11.canActivate) {
        SendToRoot(x11.client, NET_ACTIVE_WINDOW, {kSourceTool, XCB_CURRENT_TIME, 0, 0, 0});
        return;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x11.connection, x11.client, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(x11.connection, XCB_INPUT_FOCUS_POINTER_ROOT, x11.client, XCB_CURRENT_TIME);
}
