// Where the target is on screen. The visible frame is the client's inside
// with the window manager's decoration around it: _NET_FRAME_EXTENTS while
// an EWMH window manager runs (a dead one leaves its extents behind), else
// the reparenting frame the client sits in; with neither, in a Wayland
// session, what the compositor is known to draw. A client that draws its own
// decoration draws an invisible shadow around it too (_GTK_FRAME_EXTENTS);
// that is not part of what the user sees, so it is taken off. With the
// geometry come the states and size hints that limit a change of it.
#include <algorithm>
#include <cstdlib>

#include "platform/x11/x11.h"

namespace {

constexpr uint32_t kMinSize = 1u << 4; // WM_NORMAL_HINTS flags
constexpr uint32_t kMaxSize = 1u << 5;
constexpr uint32_t kResizeInc = 1u << 6;
constexpr uint32_t kBaseSize = 1u << 8;
constexpr uint32_t kWinGravity = 1u << 9;

constexpr uint32_t kNorthWest = 1; // win_gravity
constexpr uint32_t kStatic = 10;

int32_t Extent(uint32_t value) {
    return DeskClamp(value, 0, kDeskMaxExtent);
}

SizeHints ReadSizeHints(const Property& hints) {
    auto field = [&hints](uint32_t flag, uint32_t index) {
        bool given = hints.count > index && (hints.values[0] & flag) != 0;
        return given ? static_cast<int32_t>(hints.values[index]) : 0;
    };
    SizeHints h = {field(kMinSize, 5),   field(kMinSize, 6),   field(kMaxSize, 7),
                   field(kMaxSize, 8),   field(kResizeInc, 9), field(kResizeInc, 10),
                   field(kBaseSize, 15), field(kBaseSize, 16), kNorthWest};
    // ICCCM: without a base size, the minimum size stands for it.
    if (hints.count <= 16 || (hints.values[0] & kBaseSize) == 0) {
        h.baseWidth = std::max(h.minWidth, 0);
        h.baseHeight = std::max(h.minHeight, 0);
    }
    uint32_t gravity = static_cast<uint32_t>(field(kWinGravity, 17));
    h.gravity = gravity >= kNorthWest && gravity <= kStatic ? gravity : kNorthWest;
    return h;
}

// The margins from the client's inside to the frame's outer edges.
void FrameMargins(const DeskRect& inner, const DeskRect& frame, Placement* p) {
    p->left = inner.x - frame.x;
    p->top = inner.y - frame.y;
    p->right = frame.x + frame.width - (inner.x + inner.width);
    p->bottom = frame.y + frame.height - (inner.y + inner.height);
}

} // namespace

bool MeasureWindow(Placement* placement) {
    if (X11Broken() || x11.client == XCB_WINDOW_NONE) {
        return false;
    }
    X11Count(X11_MEASURE);
    xcb_connection_t* c = x11.connection;
    bool framed = x11.frame != x11.client;
    xcb_get_geometry_cookie_t clientCookie = xcb_get_geometry(c, x11.client);
    xcb_translate_coordinates_cookie_t originCookie =
        xcb_translate_coordinates(c, x11.client, x11.root, 0, 0);
    xcb_get_geometry_cookie_t frameCookie = xcb_get_geometry(c, x11.frame);
    xcb_get_property_cookie_t extentsCookie = AskProperty(x11.client, NET_FRAME_EXTENTS);
    xcb_get_property_cookie_t shadowCookie = AskProperty(x11.client, GTK_FRAME_EXTENTS);
    xcb_get_property_cookie_t statesCookie = AskProperty(x11.client, NET_WM_STATE);
    xcb_get_property_cookie_t hintsCookie = AskProperty(x11.client, WM_NORMAL_HINTS);
    auto* client = static_cast<xcb_get_geometry_reply_t*>(X11Reply(clientCookie.sequence));
    auto* origin = static_cast<xcb_translate_coordinates_reply_t*>(X11Reply(originCookie.sequence));
    auto* frame = static_cast<xcb_get_geometry_reply_t*>(X11Reply(frameCookie.sequence));
    Property extents =
        TakeProperty(x11.client, NET_FRAME_EXTENTS, extentsCookie, XCB_ATOM_CARDINAL);
    Property shadow = TakeProperty(x11.client, GTK_FRAME_EXTENTS, shadowCookie, XCB_ATOM_CARDINAL);
    Property states = TakeProperty(x11.client, NET_WM_STATE, statesCookie, XCB_ATOM_ATOM);
    Property hints = TakeProperty(x11.client, WM_NORMAL_HINTS, hintsCookie, XCB_ATOM_WM_SIZE_HINTS);
    bool measured = client != nullptr && origin != nullptr && frame != nullptr;
    if (measured) {
        Placement p = {};
        int32_t border = client->border_width;
        DeskRect inner = {origin->dst_x, origin->dst_y, client->width, client->height};
        p.innerX = inner.x;
        p.innerY = inner.y;
        p.innerWidth = inner.width;
        p.innerHeight = inner.height;
        p.border = border;
        if (x11.ewmh && extents.count >= 4) {
            int32_t left = border + Extent(extents.values[0]);
            int32_t right = border + Extent(extents.values[1]);
            int32_t top = border + Extent(extents.values[2]);
            int32_t bottom = border + Extent(extents.values[3]);
            p.frame = {inner.x - left, inner.y - top, inner.width + left + right,
                       inner.height + top + bottom};
        } else if (framed) {
            int32_t frameBorder = 2 * frame->border_width;
            p.frame = {frame->x, frame->y, frame->width + frameBorder, frame->height + frameBorder};
            p.frameIsParent = true;
        } else {
            p.frame = {inner.x - border, inner.y - border, inner.width + 2 * border,
                       inner.height + 2 * border};
        }
        FrameMargins(inner, p.frame, &p);
        if (!(x11.ewmh && extents.count >= 4) && !framed) {
            X11AddHiddenDecoration(&p);
        }
        if (shadow.count >= 4) {
            int32_t left = Extent(shadow.values[0]), right = Extent(shadow.values[1]);
            int32_t top = Extent(shadow.values[2]), bottom = Extent(shadow.values[3]);
            if (left + right < inner.width && top + bottom < inner.height) {
                p.left -= left;
                p.right -= right;
                p.top -= top;
                p.bottom -= bottom;
            }
        }
        p.states = StatesOf(states);
        p.hints = ReadSizeHints(hints);
        p.clientX = client->x;
        p.clientY = client->y;
        p.frameWindowX = frame->x;
        p.frameWindowY = frame->y;
        p.frameWindowBorder = frame->border_width;
        int32_t parentX = framed ? frame->x + frame->border_width : 0;
        int32_t parentY = framed ? frame->y + frame->border_width : 0;
        p.sitsInFrameWindow =
            inner.x == parentX + client->x + border && inner.y == parentY + client->y + border;
        *placement = p;
    }
    free(client);
    free(origin);
    free(frame);
    FreeProperty(&extents);
    FreeProperty(&shadow);
    FreeProperty(&states);
    FreeProperty(&hints);
    return measured;
}

WindowStates StatesOf(const Property& states) {
    return {PropertyHas(states, AtomOf(NET_WM_STATE_MAXIMIZED_HORZ)),
            PropertyHas(states, AtomOf(NET_WM_STATE_MAXIMIZED_VERT)),
            PropertyHas(states, AtomOf(NET_WM_STATE_FULLSCREEN))};
}

// The inside reported is the part of the client within the visible frame.
DeskFrame VisibleFrameOf(const Placement& p) {
    DeskRect outer = {p.innerX - p.left, p.innerY - p.top, p.innerWidth + p.left + p.right,
                      p.innerHeight + p.top + p.bottom};
    int32_t x = std::max(p.innerX, outer.x);
    int32_t y = std::max(p.innerY, outer.y);
    int32_t right = std::min(p.innerX + p.innerWidth, outer.x + outer.width);
    int32_t bottom = std::min(p.innerY + p.innerHeight, outer.y + outer.height);
    return {outer, {x, y, std::max(right - x, 0), std::max(bottom - y, 0)}};
}
