// A window manager that behaves the way real ones were seen to, for the
// tests. It prints "ready" once it is in place and runs until killed.
//   fakewm [ewmh] [moveresize] [stacking=normal|reversed|stale] [fillers=N]
//          [reparent | refuse]
// ewmh         names a check window and the EWMH features it supports, on
//              desktop 0
// moveresize   also claims _NET_MOVERESIZE_WINDOW, and ignores it
// stacking=    keeps _NET_CLIENT_LIST_STACKING bottom to top (normal), top
//              first (reversed), or updated on maps only, never on a
//              raise (stale)
// fillers=N    maps N tiny windows before any client, all in the list
// reparent     puts each client into a frame with a 20 px title, sets
//              WM_STATE, and takes a configured position as the inside's
//              (as Enlightenment does); requests on frames are ignored
// refuse       maps each client as it is and grants no request to move or
//              resize one
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Height of the strip a frame has above its client. Manage adds it to the frame's height, and
// Configure also takes it off a requested y.
constexpr int kTitle = 20;

xcb_connection_t* c;
xcb_screen_t* screen;
// reparent only decides in main whether requests are redirected here; Handle itself looks at
// refuse alone.
bool ewmh = false, moveResize = false, reparent = false, refuse = false;
std::string stacking;
// Manage adds each frame here as well, which keeps frames out of the published list.
std::vector<xcb_window_t> ownWindows; // the check window
// A client and its frame share an index, so both lists must grow together.
std::vector<xcb_window_t> clients, frames;

xcb_atom_t Intern(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
    free(reply);
    return atom;
}

// Replaces the whole property, so an empty list clears the old entries. The count is in 32-bit
// items, not bytes.
void SetWords(xcb_window_t window, const char* name, xcb_atom_t type,
              const std::vector<uint32_t>& values) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(name), type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
}

xcb_window_t NewWindow(xcb_window_t parent, int16_t x, int16_t y, uint16_t width, uint16_t height,
                       uint32_t mask) {
    xcb_window_t window = xcb_generate_id(c);
    // The values must follow the order of the mask bits: the back pixel comes before the event
    // mask.
    const uint32_t values[] = {screen->black_pixel, mask};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, parent, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    return window;
}

void StartEwmh() {
    xcb_window_t check = NewWindow(screen->root, -10, -10, 1, 1, 0);
    ownWindows.push_back(check);
    // The window names itself too, so that a client can tell a live window manager from a root
    // property left behind by a dead one.
    SetWords(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    SetWords(screen->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    std::vector<uint32_t> supported = {Intern("_NET_SUPPORTED"), Intern("_NET_ACTIVE_WINDOW"),
                                       Intern("_NET_WM_STATE"), Intern("_NET_CURRENT_DESKTOP"),
                                       Intern("_NET_CLIENT_LIST_STACKING")};
    // Only the claim is made: the client message that asks for the move falls to the default case
    // in Handle.
    if (moveResize) {
        supported.push_back(Intern("_NET_MOVERESIZE_WINDOW"));
    }
    SetWords(screen->root, "_NET_SUPPORTED", XCB_ATOM_ATOM, supported);
    SetWords(screen->root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
}

bool Own(xcb_window_t window) {
    for (xcb_window_t own : ownWindows) {
        if (own == window) {
            return true;
        }
    }
    return false;
}

// The mapped children of the root, bottom to top, as the list names them.
void PublishStacking() {
    if (stacking.empty()) {
        return;
    }
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    if (tree == nullptr) {
        return;
    }
    std::vector<uint32_t> list;
    xcb_window_t* children = xcb_query_tree_children(tree);
    // All requests go out before the first reply is read, so a long list of fillers does not cost
    // a round trip for each window.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(static_cast<size_t>(xcb_query_tree_children_length(tree)));
    for (int i = 0; i < xcb_query_tree_children_length(tree); i++) {
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    }
    // children points into tree, so tree can be freed only after this loop. A window destroyed in
    // the meantime gives no attributes and is left out.
    for (size_t i = 0; i < cookies.size(); i++) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, cookies[i], nullptr);
        if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            !Own(children[i])) {
            list.push_back(children[i]);
        }
        free(attributes);
    }
    free(tree);
    // QueryTree answers bottom to top, so children 1, 2, 3 are published here as 3, 2, 1; the
    // other modes keep the server's order.
    if (stacking == "reversed") {
        std::reverse(list.begin(), list.end());
    }
    SetWords(screen->root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, list);
}

int IndexOf(const std::vector<xcb_window_t>& windows, xcb_window_t window) {
    for (size_t i = 0; i < windows.size(); i++) {
        if (windows[i] == window) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The geometry is read before reparenting, while x and y are still relative to the root. A client
// at 100,100 of 400x300 gets a frame at 100,100 of 400x320 and sits at 0,20 inside it. A client
// that has already gone is skipped.
void Manage(xcb_window_t client) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
    if (geometry == nullptr) {
        return;
    }
    // Redirect is selected on the frame because the frame becomes the client's parent: without it
    // the client's later configure requests would take effect directly and never reach Configure.
    xcb_window_t frame = NewWindow(screen->root, geometry->x, geometry->y, geometry->width,
                                   static_cast<uint16_t>(geometry->height + kTitle),
                                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    free(geometry);
    ownWindows.push_back(frame);
    xcb_reparent_window(c, client, frame, 0, kTitle);
    SetWords(client, "WM_STATE", Intern("WM_STATE"), {1, 0});
    // The client is mapped inside the still unmapped frame, so both become visible together when
    // the frame is mapped.
    xcb_map_window(c, client);
    xcb_map_window(c, frame);
    clients.push_back(client);
    frames.push_back(frame);
}

void Configure(const xcb_configure_request_event_t* request) {
    int managed = IndexOf(clients, request->window);
    if (IndexOf(frames, request->window) >= 0) {
        return;
    }
    // A window without a frame gets the position and size it asked for; the mask drops border
    // width, sibling and stack mode.
    if (managed < 0) {
        uint32_t values[7];
        int n = 0;
        uint16_t mask = request->value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                               XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
        // The server reads the values packed in the order of the mask bits, so these tests must
        // stay in the order x, y, width, height. A request for y and height alone sends two
        // values.
        if ((mask & XCB_CONFIG_WINDOW_X) != 0) {
            values[n++] = static_cast<uint32_t>(request->x);
        }
        if ((mask & XCB_CONFIG_WINDOW_Y) != 0) {
            values[n++] = static_cast<uint32_t>(request->y);
        }
        if ((mask & XCB_CONFIG_WINDOW_WIDTH) != 0) {
            values[n++] = request->width;
        }
        if ((mask & XCB_CONFIG_WINDOW_HEIGHT) != 0) {
            values[n++] = request->height;
        }
        xcb_configure_window(c, request->window, mask, values);
        return;
    }
    xcb_window_t frame = frames[static_cast<size_t>(managed)];
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, request->window), nullptr);
    xcb_get_geometry_reply_t* frameGeometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
    if (geometry != nullptr && frameGeometry != nullptr) {
        // What the request leaves out keeps its current value: the size is taken from the client,
        // the position from the frame.
        uint32_t width =
            (request->value_mask & XCB_CONFIG_WINDOW_WIDTH) != 0 ? request->width : geometry->width;
        uint32_t height = (request->value_mask & XCB_CONFIG_WINDOW_HEIGHT) != 0 ? request->height
                                                                                : geometry->height;
        int32_t x =
            (request->value_mask & XCB_CONFIG_WINDOW_X) != 0 ? request->x : frameGeometry->x;
        // The requested y is meant for the client's inside: y 100 puts the frame at 80, and the
        // client, 20 px below the frame's top, lands on 100.
        int32_t y = (request->value_mask & XCB_CONFIG_WINDOW_Y) != 0 ? request->y - kTitle
                                                                     : frameGeometry->y;
        const uint32_t frameValues[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), width,
                                        height + kTitle};
        xcb_configure_window(c, frame,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             frameValues);
        const uint32_t clientValues[] = {width, height};
        xcb_configure_window(c, request->window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             clientValues);
    }
    free(geometry);
    free(frameGeometry);
}

// Handles one event; true when the stacking list needs publishing.
bool Handle(const xcb_generic_event_t* event) {
    // The top bit only marks events that came through SendEvent, so it is masked off before the
    // type is compared.
    switch (event->response_type & 0x7F) {
    case XCB_MAP_REQUEST: {
        xcb_window_t window = reinterpret_cast<const xcb_map_request_event_t*>(event)->window;
        if (refuse) {
            xcb_map_window(c, window);
        } else {
            Manage(window);
        }
        return false;
    }
    case XCB_CONFIGURE_REQUEST:
        // With redirect selected, the server leaves the request undone and only reports it, so
        // dropping the event is the refusal.
        if (!refuse) {
            Configure(reinterpret_cast<const xcb_configure_request_event_t*>(event));
        }
        return false;
    // Destroying a mapped window unmaps it first, so a destroy needs no case of its own.
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
        return true;
    case XCB_CONFIGURE_NOTIFY:
        // A raise arrives as this event. In stale mode the old order stays published until the
        // next map or unmap.
        return stacking != "stale";
    default:
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    int fillers = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "ewmh") == 0) {
            ewmh = true;
        } else if (strcmp(argv[i], "moveresize") == 0) {
            moveResize = true;
        } else if (strcmp(argv[i], "reparent") == 0) {
            reparent = true;
        } else if (strcmp(argv[i], "refuse") == 0) {
            refuse = true;
        } else if (strncmp(argv[i], "stacking=", 9) == 0) {
            stacking = argv[i] + 9;
        } else if (sscanf(argv[i], "fillers=%d", &fillers) != 1) {
            fprintf(stderr, "fakewm: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error state has to be
    // asked for.
    if (xcb_connection_has_error(c) != 0) {
        return 1;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Without redirect, windows map and move themselves and this program only watches; with it,
    // their requests come to Handle instead.
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                    (reparent || refuse ? XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT : 0);
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    if (ewmh) {
        StartEwmh();
    }
    for (int i = 0; i < fillers; i++) {
        // Fillers are not entered in ownWindows, so PublishStacking lists them.
        xcb_map_window(c, NewWindow(screen->root, 0, 0, 1, 1, 0));
    }
    PublishStacking();
    xcb_flush(c);
    // The server handles a connection's requests in order, so this reply shows that everything
    // above has been processed before "ready" is printed.
    xcb_get_input_focus_reply_t* sync =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    free(sync);
    printf("ready\n");
    fflush(stdout);
    // The list is published once the events that came together are handled.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        bool changed = false;
        do {
            // Handle must come first: with the operands swapped, || would skip the events that
            // follow the first one to set changed.
            changed = Handle(event) || changed;
            free(event);
        } while ((event = xcb_poll_for_event(c)) != nullptr);
        if (changed) {
            PublishStacking();
        }
        // Waiting for an event does not send queued requests, so without this the maps, moves and
        // property changes could sit in the buffer.
        xcb_flush(c);
    }
    return 0;
}
