// Where the target is on screen. The visible frame is the client's inside
// with the window manager's decoration around it: _NET_FRAME_EXTENTS while
// an EWMH window manager runs (a dead one leaves its extents behind), else
// the reparenting frame the client sits in. A client that draws its own
// decoration draws an invisible shadow around it too (_GTK_FRAME_EXTENTS);
// that is not part of what the user sees, so it is taken off.
#include <algorithm>
#include <cstdlib>

#include "platform/x11/x11.h"

namespace {

int32_t Extent(uint32_t value) {
    return DeskClamp(value, 0, kDeskMaxExtent);
}

struct Box {
    int32_t x, y, width, height;
};

// The margins from the client's inside to the frame's outer edges.
void FrameMargins(const Box& inner, const Box& frame, Placement* p) {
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
    xcb_connection_t* c = x11.connection;
    bool framed = x11.frame != x11.client;
    xcb_get_geometry_cookie_t clientCookie = xcb_get_geometry(c, x11.client);
    xcb_translate_coordinates_cookie_t originCookie =
        xcb_translate_coordinates(c, x11.client, x11.root, 0, 0);
    xcb_get_geometry_cookie_t frameCookie = xcb_get_geometry(c, x11.frame);
    xcb_get_property_cookie_t extentsCookie = AskProperty(x11.client, NET_FRAME_EXTENTS);
    xcb_get_property_cookie_t shadowCookie = AskProperty(x11.client, GTK_FRAME_EXTENTS);
    auto* client = static_cast<xcb_get_geometry_reply_t*>(X11Reply(clientCookie.sequence));
    auto* origin = static_cast<xcb_translate_coordinates_reply_t*>(X11Reply(originCookie.sequence));
    auto* frame = static_cast<xcb_get_geometry_reply_t*>(X11Reply(frameCookie.sequence));
    Property extents =
        TakeProperty(x11.client, NET_FRAME_EXTENTS, extentsCookie, XCB_ATOM_CARDINAL);
    Property shadow = TakeProperty(x11.client, GTK_FRAME_EXTENTS, shadowCookie, XCB_ATOM_CARDINAL);
    bool measured = client != nullptr && origin != nullptr && frame != nullptr;
    if (measured) {
        Placement p = {};
        int32_t border = client->border_width;
        Box inner = {origin->dst_x, origin->dst_y, client->width, client->height};
        p.innerX = inner.x;
        p.innerY = inner.y;
        p.innerWidth = inner.width;
        p.innerHeight = inner.height;
        p.requestX = inner.x - border;
        p.requestY = inner.y - border;
        if (x11.ewmh && extents.count >= 4) {
            p.left = border + Extent(extents.values[0]);
            p.right = border + Extent(extents.values[1]);
            p.top = border + Extent(extents.values[2]);
            p.bottom = border + Extent(extents.values[3]);
            p.requestX = inner.x - p.left;
            p.requestY = inner.y - p.top;
        } else if (framed) {
            int32_t frameBorder = 2 * frame->border_width;
            FrameMargins(
                inner,
                {frame->x, frame->y, frame->width + frameBorder, frame->height + frameBorder}, &p);
            p.requestX = frame->x;
            p.requestY = frame->y;
        } else {
            p.left = p.right = p.top = p.bottom = border;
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
        *placement = p;
    }
    free(client);
    free(origin);
    free(frame);
    FreeProperty(&extents);
    FreeProperty(&shadow);
    return measured;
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
