// The monitors of an X screen: RandR 1.5 monitors, else Xinerama heads, else
// the screen itself. Every reply is waited for within the run's deadline and
// read only as far as its real length reaches. And the part of a monitor
// that the docks' struts leave free.
#include "platform/x11/monitors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include "platform/xserver/display.h"
#include "platform/xserver/replies.h"

namespace {

bool Present(xcb_connection_t* c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data != nullptr && data->present != 0;
}

// The best monitor so far for one frame.
struct Choice {
    const DeskRect* frame;
    DeskRect monitor;
    int64_t overlap;
    bool holdsCorner;
    bool primary;
    bool found;
};

int64_t Overlap(const DeskRect& a, const DeskRect& b) {
    int64_t width = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width) -
                    std::max<int64_t>(a.x, b.x);
    int64_t height = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height) -
                     std::max<int64_t>(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

bool Holds(const DeskRect& rect, int64_t x, int64_t y) {
    return x >= rect.x && x < int64_t{rect.x} + rect.width && y >= rect.y &&
           y < int64_t{rect.y} + rect.height;
}

// Weighs one monitor: the largest part of the frame, then its lower-left
// corner, then the primary monitor; the first of equals stays.
void Consider(Choice* choice, DeskRect monitor, bool primary) {
    if (monitor.width <= 0 || monitor.height <= 0) {
        return;
    }
    int64_t overlap = 0;
    bool holdsCorner = false;
    if (choice->frame != nullptr) {
        const DeskRect& frame = *choice->frame;
        overlap = Overlap(frame, monitor);
        holdsCorner = Holds(monitor, frame.x, int64_t{frame.y} + frame.height - 1);
    }
    bool better =
        !choice->found || overlap > choice->overlap ||
        (overlap == choice->overlap &&
         (holdsCorner != choice->holdsCorner ? holdsCorner : primary && !choice->primary));
    if (better) {
        *choice = {choice->frame, monitor, overlap, holdsCorner, primary, true};
    }
}

// Weighs every monitor of a GetMonitors reply of size bytes, as far as the
// bytes reach whatever its counts say.
void ConsiderRandrReply(Choice* choice, const void* reply, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(reply);
    size_t offset = sizeof(xcb_randr_get_monitors_reply_t);
    if (size < offset) {
        return;
    }
    uint32_t count = static_cast<const xcb_randr_get_monitors_reply_t*>(reply)->nMonitors;
    for (uint32_t i = 0; i < count && size - offset >= sizeof(xcb_randr_monitor_info_t); i++) {
        xcb_randr_monitor_info_t info = {};
        memcpy(&info, bytes + offset, sizeof info);
        size_t infoSize = sizeof info + size_t{info.nOutput} * sizeof(xcb_randr_output_t);
        if (size - offset < infoSize) {
            break;
        }
        Consider(choice, {info.x, info.y, info.width, info.height}, info.primary != 0);
        offset += infoSize;
    }
}

// Weighs every head of a QueryScreens reply of size bytes; Xinerama names no
// primary head, so the first one stands for it.
void ConsiderXineramaReply(Choice* choice, const void* reply, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(reply);
    size_t offset = sizeof(xcb_xinerama_query_screens_reply_t);
    if (size < offset) {
        return;
    }
    size_t room = (size - offset) / sizeof(xcb_xinerama_screen_info_t);
    size_t count = std::min<size_t>(
        static_cast<const xcb_xinerama_query_screens_reply_t*>(reply)->number, room);
    for (size_t i = 0; i < count; i++) {
        xcb_xinerama_screen_info_t head = {};
        memcpy(&head, bytes + offset + i * sizeof head, sizeof head);
        Consider(choice, {head.x_org, head.y_org, head.width, head.height}, i == 0);
    }
}

// Weighs the monitors of the reply to sequence with consider, when the
// extension said it has them (ready); otherwise drops the reply.
bool ChooseFromReply(xcb_connection_t* c, bool ready, unsigned int sequence,
                     void (*consider)(Choice*, const void*, size_t), Choice* choice) {
    if (!ready) {
        xcb_discard_reply(c, sequence);
        return false;
    }
    void* reply = X11ReplyOn(c, sequence);
    if (reply == nullptr) {
        return false;
    }
    consider(choice, reply, X11ReplySize(reply));
    free(reply);
    return choice->found;
}

bool ChooseRandrMonitor(xcb_connection_t* c, xcb_window_t root, Choice* choice) {
    // The server speaks RandR 1.5 to a client only once it asked for it.
    xcb_randr_query_version_cookie_t version = xcb_randr_query_version(c, 1, 5);
    xcb_randr_get_monitors_cookie_t monitors = xcb_randr_get_monitors(c, root, 1);
    auto* versionReply =
        static_cast<xcb_randr_query_version_reply_t*>(X11ReplyOn(c, version.sequence));
    bool speaks15 = versionReply != nullptr &&
                    (versionReply->major_version > 1 ||
                     (versionReply->major_version == 1 && versionReply->minor_version >= 5));
    free(versionReply);
    return ChooseFromReply(c, speaks15, monitors.sequence, ConsiderRandrReply, choice);
}

bool ChooseXineramaHead(xcb_connection_t* c, Choice* choice) {
    xcb_xinerama_is_active_cookie_t active = xcb_xinerama_is_active(c);
    xcb_xinerama_query_screens_cookie_t screens = xcb_xinerama_query_screens(c);
    auto* activeReply =
        static_cast<xcb_xinerama_is_active_reply_t*>(X11ReplyOn(c, active.sequence));
    bool isActive = activeReply != nullptr && activeReply->state != 0;
    free(activeReply);
    return ChooseFromReply(c, isActive, screens.sequence, ConsiderXineramaReply, choice);
}

// True when the rows (or columns) first..last reach into start..+length.
bool Along(uint32_t first, uint32_t last, int32_t start, int32_t length) {
    return first <= last && int64_t{first} < int64_t{start} + length && int64_t{last} >= start;
}

// True when an edge at position cuts a monitor's span start..+length in two.
bool Cuts(int64_t position, int32_t start, int32_t length) {
    return position > start && position < int64_t{start} + length;
}

// The sides of a strut, in _NET_WM_STRUT_PARTIAL's order: where its width
// and its first and last row (or column) sit among the values, the axis it
// reserves along (0: x, for the left and right sides), and whether it is
// measured from the screen's far edge.
struct StrutSide {
    int width, range, axis;
    bool fromEnd;
};
constexpr StrutSide kStrutSides[] = {
    {0, 4, 0, false}, {1, 6, 0, true}, {2, 8, 1, false}, {3, 10, 1, true}};

} // namespace

X11Strut X11StrutAcross(const uint32_t (&widths)[4], int32_t screenWidth, int32_t screenHeight) {
    uint32_t lastRow = static_cast<uint32_t>(std::max(screenHeight, 1) - 1);
    uint32_t lastColumn = static_cast<uint32_t>(std::max(screenWidth, 1) - 1);
    return {{widths[0], widths[1], widths[2], widths[3], 0, lastRow, 0, lastRow, 0, lastColumn, 0,
             lastColumn}};
}

DeskRect X11WorkArea(const DeskRect& monitor, int32_t screenWidth, int32_t screenHeight,
                     const X11Strut* struts, size_t count) {
    // Each axis of the monitor (x, then y), and where its free part begins
    // and ends.
    const int32_t starts[2] = {monitor.x, monitor.y};
    const int32_t lengths[2] = {monitor.width, monitor.height};
    const int32_t extents[2] = {screenWidth, screenHeight};
    int64_t first[2] = {monitor.x, monitor.y};
    int64_t end[2] = {int64_t{monitor.x} + monitor.width, int64_t{monitor.y} + monitor.height};
    for (size_t i = 0; i < count; i++) {
        const uint32_t* v = struts[i].values;
        for (const StrutSide& side : kStrutSides) {
            int axis = side.axis;
            int along = 1 - axis;
            int64_t edge = side.fromEnd ? int64_t{extents[axis]} - v[side.width] : v[side.width];
            if (v[side.width] == 0 ||
                !Along(v[side.range], v[side.range + 1], starts[along], lengths[along]) ||
                !Cuts(edge, starts[axis], lengths[axis])) {
                continue;
            }
            if (side.fromEnd) {
                end[axis] = std::min(end[axis], edge);
            } else {
                first[axis] = std::max(first[axis], edge);
            }
        }
    }
    if (first[0] >= end[0] || first[1] >= end[1]) {
        return monitor;
    }
    return {static_cast<int32_t>(first[0]), static_cast<int32_t>(first[1]),
            static_cast<int32_t>(end[0] - first[0]), static_cast<int32_t>(end[1] - first[1])};
}

DeskRect X11WorkAreaWithin(const DeskRect& monitor, const uint32_t (&workArea)[4]) {
    // The values are unsigned 32-bit: read them as such, not as coordinates.
    int64_t left = std::max<int64_t>(monitor.x, workArea[0]);
    int64_t top = std::max<int64_t>(monitor.y, workArea[1]);
    int64_t right =
        std::min<int64_t>(int64_t{monitor.x} + monitor.width, int64_t{workArea[0]} + workArea[2]);
    int64_t bottom =
        std::min<int64_t>(int64_t{monitor.y} + monitor.height, int64_t{workArea[1]} + workArea[3]);
    if (left >= right || top >= bottom) {
        return monitor;
    }
    return {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

int X11MonitorFromReply(X11MonitorReply kind, const void* reply, size_t size, const DeskRect* frame,
                        DeskRect* monitor) {
    Choice choice = {frame, {}, 0, false, false, false};
    if (kind == X11_RANDR_MONITORS) {
        ConsiderRandrReply(&choice, reply, size);
    } else {
        ConsiderXineramaReply(&choice, reply, size);
    }
    if (choice.found) {
        *monitor = choice.monitor;
    }
    return choice.found ? 1 : 0;
}

void X11AskMonitorExtensions(xcb_connection_t* connection) {
    xcb_prefetch_extension_data(connection, &xcb_randr_id);
    xcb_prefetch_extension_data(connection, &xcb_xinerama_id);
}

// Replies come in order: once one to a later request is here, theirs are
// too, and xcb_get_extension_data returns without waiting.
X11MonitorExtensions X11TakeMonitorExtensions(xcb_connection_t* connection, bool answered) {
    if (!answered || xcb_connection_has_error(connection) != 0) {
        return {};
    }
    return {Present(connection, &xcb_randr_id), Present(connection, &xcb_xinerama_id)};
}

DeskRect X11MonitorOf(xcb_connection_t* connection, xcb_window_t root, const DeskRect* frame,
                      DeskRect screen, X11MonitorExtensions extensions) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return screen;
    }
    Choice choice = {frame, screen, 0, false, false, false};
    if (extensions.randr && ChooseRandrMonitor(connection, root, &choice)) {
        return choice.monitor;
    }
    choice = {frame, screen, 0, false, false, false};
    if (extensions.xinerama && ChooseXineramaHead(connection, &choice)) {
        return choice.monitor;
    }
    return screen;
}
