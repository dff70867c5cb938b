// A window manager that behaves the way real ones were seen to, for the
// tests. It prints "ready" once it is in place and runs until killed.
//   fakewm [ewmh [clients] [canvas]] [moveresize] [stacking=normal|reversed|stale]
//          [fillers=N] [reparent [gravity] [minframe=N] [override] | refuse]
//          [states=MS] [late=MS] [requests]
// ewmh         names a check window (mapped off screen) and the EWMH
//              features it supports, on desktop 0, and gives each client
//              mapped WM_STATE
// clients      with ewmh: lists the clients it manages in _NET_CLIENT_LIST
// canvas       with ewmh: maps a window of its own over the whole screen
//              first, with WM_STATE and a normal type, gives it the focus,
//              and never lists it (as Enlightenment's canvas)
// moveresize   also claims _NET_MOVERESIZE_WINDOW, and ignores it
// stacking=    keeps _NET_CLIENT_LIST_STACKING bottom to top (normal), top
//              first (reversed), or updated on maps only, never on a
//              raise (stale)
// fillers=N    maps N tiny windows before any client, all in the list
// reparent     puts each client into a frame with a 20 px title, sets
//              WM_STATE, and takes a configured position as the inside's
//              (as Enlightenment does); requests on frames are ignored
// gravity      with reparent: a configured position is that of the
//              reference point of the client's win_gravity instead, and a
//              size alone keeps that point where it is (ICCCM 4.1.2.3)
// minframe=N   with reparent: a frame is never narrower than N px, however
//              narrow its client (a theme's least width for its buttons)
// override     with reparent: its frames are override-redirect (as
//              Enlightenment's)
// states=MS    with ewmh, manages without frames: a client mapped
//              fullscreen fills the screen, and a request to leave that
//              state is handled MS ms late (a busy window manager), giving
//              the client back the place it was mapped at; takes
//              _NET_MOVERESIZE_WINDOW (north-west gravity when it names a
//              position; a size alone keeps the top-left corner)
// refuse       maps each client as it is and grants no request to move or
//              resize one
// late=MS      manages each client (without a frame unless reparent), and
//              answers each request to move or resize it late: at once
//              with a synthetic ConfigureNotify of the geometry it has
//              (ICCCM 4.1.5), then, MS ms later, with the change, one
//              request after the other (a busy window manager, whose
//              answer to one step comes during the next one's wait)
// requests     manages each client (without a frame unless reparent), and
//              prints a line "configure WIDTHxHEIGHT" for each request to
//              move or resize one, with the size it names (0: none)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Height of the strip a frame has above its client. Manage adds it to the frame's height, and
// Configure also takes it off a requested y.
constexpr int kTitle = 20;

xcb_connection_t* c;
xcb_screen_t* screen;
bool ewmh = false, moveResize = false, reparent = false, gravity = false, refuse = false;
bool listsClients = false, canvas = false, overrideFrames = false, printsRequests = false;
int minFrame = 0;      // the least frame width, or none
int stateDelayMs = -1; // below 0: no states
int lateMs = 0;        // the delay of each answer to a request, or none
std::string stacking;
std::vector<xcb_window_t> ownWindows; // the check window, the canvas, the frames
std::vector<xcb_window_t> clients, frames;
std::vector<xcb_window_t> managed; // every client given WM_STATE, as mapped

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
                       uint32_t mask, bool overrideRedirect = false) {
    xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel, overrideRedirect ? 1u : 0u, mask};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, parent, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    return window;
}

// Marks a client as managed: WM_STATE Normal, and a place in the list.
void GiveState(xcb_window_t client) {
    SetWords(client, "WM_STATE", Intern("WM_STATE"), {1, 0});
    if (std::find(managed.begin(), managed.end(), client) == managed.end()) {
        managed.push_back(client);
    }
}

void StartEwmh() {
    // Mapped off screen, as window managers keep a window of their own to
    // hold the focus when no client has it.
    xcb_window_t check = NewWindow(screen->root, -10, -10, 1, 1, 0);
    xcb_map_window(c, check);
    ownWindows.push_back(check);
    SetWords(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    SetWords(screen->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    std::vector<uint32_t> supported = {Intern("_NET_SUPPORTED"), Intern("_NET_ACTIVE_WINDOW"),
                                       Intern("_NET_WM_STATE"), Intern("_NET_CURRENT_DESKTOP"),
                                       Intern("_NET_CLIENT_LIST_STACKING")};
    if (moveResize || stateDelayMs >= 0) {
        supported.push_back(Intern("_NET_MOVERESIZE_WINDOW"));
    }
    if (stateDelayMs >= 0) {
        supported.push_back(Intern("_NET_WM_STATE_FULLSCREEN"));
    }
    if (listsClients) {
        supported.push_back(Intern("_NET_CLIENT_LIST"));
    }
    SetWords(screen->root, "_NET_SUPPORTED", XCB_ATOM_ATOM, supported);
    SetWords(screen->root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
    if (canvas) {
        xcb_window_t own =
            NewWindow(screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels, 0);
        SetWords(own, "WM_STATE", Intern("WM_STATE"), {1, 0});
        SetWords(own, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {Intern("_NET_WM_WINDOW_TYPE_NORMAL")});
        xcb_map_window(c, own);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, own, XCB_CURRENT_TIME);
        ownWindows.push_back(own);
    }
}

bool Own(xcb_window_t window) {
    for (xcb_window_t own : ownWindows) {
        if (own == window) {
            return true;
        }
    }
    return false;
}

// The clients given WM_STATE that are still shown, as _NET_CLIENT_LIST.
void PublishClients() {
    if (!listsClients) {
        return;
    }
    std::vector<uint32_t> shown;
    for (xcb_window_t client : managed) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, client), nullptr);
        if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            shown.push_back(client);
        }
        free(attributes);
    }
    SetWords(screen->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, shown);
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

int32_t FrameWidth(int32_t clientWidth) {
    return std::max(clientWidth, minFrame);
}

// The first 32-bit values of a window's property, of any type.
std::vector<uint32_t> Words(xcb_window_t window, const char* name) {
    std::vector<uint32_t> words;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, Intern(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        words.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return words;
}

struct Saved {
    xcb_window_t client;
    uint32_t values[4]; // x, y, width, height
};
std::vector<Saved> saved; // where fullscreen clients were mapped

// A client mapped fullscreen fills the screen; where it was is kept.
void ManageState(xcb_window_t client) {
    std::vector<uint32_t> states = Words(client, "_NET_WM_STATE");
    bool fullscreen =
        std::find(states.begin(), states.end(), Intern("_NET_WM_STATE_FULLSCREEN")) != states.end();
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
    if (fullscreen && geometry != nullptr) {
        saved.push_back({client,
                         {static_cast<uint32_t>(geometry->x), static_cast<uint32_t>(geometry->y),
                          geometry->width, geometry->height}});
        const uint32_t filling[] = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
        xcb_configure_window(c, client,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             filling);
    }
    free(geometry);
    GiveState(client);
    xcb_map_window(c, client);
}

void Manage(xcb_window_t client) {
    if (!reparent) {
        ManageState(client);
        return;
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
    if (geometry == nullptr) {
        return;
    }
    xcb_window_t frame = NewWindow(screen->root, geometry->x, geometry->y,
                                   static_cast<uint16_t>(FrameWidth(geometry->width)),
                                   static_cast<uint16_t>(geometry->height + kTitle),
                                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, overrideFrames);
    free(geometry);
    ownWindows.push_back(frame);
    xcb_reparent_window(c, client, frame, 0, kTitle);
    GiveState(client);
    xcb_map_window(c, client);
    xcb_map_window(c, frame);
    clients.push_back(client);
    frames.push_back(frame);
}

// A request passed on as it came.
void PassOn(xcb_window_t window, uint16_t valueMask, int32_t x, int32_t y, uint32_t width,
            uint32_t height) {
    uint32_t values[4];
    int n = 0;
    uint16_t mask = valueMask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
    if ((mask & XCB_CONFIG_WINDOW_X) != 0) {
        values[n++] = static_cast<uint32_t>(x);
    }
    if ((mask & XCB_CONFIG_WINDOW_Y) != 0) {
        values[n++] = static_cast<uint32_t>(y);
    }
    if ((mask & XCB_CONFIG_WINDOW_WIDTH) != 0) {
        values[n++] = width;
    }
    if ((mask & XCB_CONFIG_WINDOW_HEIGHT) != 0) {
        values[n++] = height;
    }
    xcb_configure_window(c, window, mask, values);
}

// Where the reference point of a win_gravity lies on a box, in halves of
// its width and height (ICCCM 4.1.2.3), by gravity value.
constexpr int kHalvesAcross[] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr int kHalvesDown[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 0};
constexpr uint32_t kStatic = 10;

uint32_t GravityOf(xcb_window_t client) {
    std::vector<uint32_t> hints = Words(client, "WM_NORMAL_HINTS");
    constexpr uint32_t kWinGravity = 1u << 9;
    bool given = hints.size() > 17 && (hints[0] & kWinGravity) != 0 && hints[17] <= kStatic;
    return given ? hints[17] : 1;
}

// The frame's top-left corner for a client of the new size: where the
// request puts the reference point of the client's gravity, or where that
// point is now.
void PlaceByGravity(const xcb_configure_request_event_t* request,
                    const xcb_get_geometry_reply_t* client, const xcb_get_geometry_reply_t* frame,
                    int32_t frameWidth, int32_t frameHeight, int32_t* x, int32_t* y) {
    uint32_t g = GravityOf(request->window);
    int32_t border = client->border_width;
    bool named = (request->value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y)) != 0;
    if (g == kStatic) { // the inside stays, or goes where named
        *x = named ? request->x + border : frame->x;
        *y = named ? request->y + border - kTitle : frame->y;
        return;
    }
    int across = kHalvesAcross[g];
    int down = kHalvesDown[g];
    int32_t refX = frame->x + across * frame->width / 2;
    int32_t refY = frame->y + down * frame->height / 2;
    if (named) {
        int32_t width =
            (request->value_mask & XCB_CONFIG_WINDOW_WIDTH) != 0 ? request->width : client->width;
        int32_t height = (request->value_mask & XCB_CONFIG_WINDOW_HEIGHT) != 0 ? request->height
                                                                               : client->height;
        refX = request->x + across * (width + 2 * border) / 2;
        refY = request->y + down * (height + 2 * border) / 2;
    }
    *x = refX - across * frameWidth / 2;
    *y = refY - down * frameHeight / 2;
}

// The synthetic ConfigureNotify of a client's geometry as it is, in root
// coordinates, then a wait: the answer to the request comes late.
void AnswerLate(xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr);
    if (geometry != nullptr && origin != nullptr) {
        xcb_configure_notify_event_t notify = {};
        notify.response_type = XCB_CONFIGURE_NOTIFY;
        notify.event = window;
        notify.window = window;
        notify.x = origin->dst_x;
        notify.y = origin->dst_y;
        notify.width = geometry->width;
        notify.height = geometry->height;
        notify.border_width = geometry->border_width;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notify));
    }
    free(geometry);
    free(origin);
    xcb_flush(c);
    struct timespec busy = {lateMs / 1000, (lateMs % 1000) * 1000000L};
    nanosleep(&busy, nullptr);
}

void Configure(const xcb_configure_request_event_t* request) {
    if (printsRequests && IndexOf(frames, request->window) < 0) {
        bool sized =
            (request->value_mask & (XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT)) != 0;
        printf("configure %ux%u\n", sized ? request->width : 0u, sized ? request->height : 0u);
        fflush(stdout);
    }
    int framed = IndexOf(clients, request->window);
    if (lateMs > 0 && IndexOf(frames, request->window) < 0) {
        AnswerLate(request->window);
    }
    if (IndexOf(frames, request->window) >= 0) {
        return;
    }
    if (framed < 0) {
        PassOn(request->window, request->value_mask, request->x, request->y, request->width,
               request->height);
        return;
    }
    xcb_window_t frame = frames[static_cast<size_t>(framed)];
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, request->window), nullptr);
    xcb_get_geometry_reply_t* frameGeometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
    if (geometry != nullptr && frameGeometry != nullptr) {
        uint32_t width =
            (request->value_mask & XCB_CONFIG_WINDOW_WIDTH) != 0 ? request->width : geometry->width;
        uint32_t height = (request->value_mask & XCB_CONFIG_WINDOW_HEIGHT) != 0 ? request->height
                                                                                : geometry->height;
        int32_t frameWidth = FrameWidth(static_cast<int32_t>(width));
        int32_t x =
            (request->value_mask & XCB_CONFIG_WINDOW_X) != 0 ? request->x : frameGeometry->x;
        int32_t y = (request->value_mask & XCB_CONFIG_WINDOW_Y) != 0 ? request->y - kTitle
                                                                     : frameGeometry->y;
        if (gravity) {
            PlaceByGravity(request, geometry, frameGeometry, frameWidth,
                           static_cast<int32_t>(height) + kTitle, &x, &y);
        }
        const uint32_t frameValues[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                        static_cast<uint32_t>(frameWidth), height + kTitle};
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

// _NET_WM_STATE and _NET_MOVERESIZE_WINDOW, from a tool, under states=MS.
void HandleMessage(const xcb_client_message_event_t* message) {
    if (stateDelayMs < 0 || message->format != 32) {
        return;
    }
    const uint32_t* data = message->data.data32;
    if (message->type == Intern("_NET_WM_STATE") && data[0] == 0 &&
        (data[1] == Intern("_NET_WM_STATE_FULLSCREEN") ||
         data[2] == Intern("_NET_WM_STATE_FULLSCREEN"))) {
        xcb_flush(c);
        struct timespec busy = {stateDelayMs / 1000, (stateDelayMs % 1000) * 1000000L};
        nanosleep(&busy, nullptr);
        for (const Saved& place : saved) {
            if (place.client == message->window) {
                xcb_configure_window(c, place.client,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     place.values);
            }
        }
        xcb_delete_property(c, message->window, Intern("_NET_WM_STATE"));
    } else if (message->type == Intern("_NET_MOVERESIZE_WINDOW")) {
        constexpr uint32_t kX = 1u << 8, kY = 1u << 9, kWidth = 1u << 10, kHeight = 1u << 11;
        uint16_t mask = ((data[0] & kX) != 0 ? XCB_CONFIG_WINDOW_X : 0) |
                        ((data[0] & kY) != 0 ? XCB_CONFIG_WINDOW_Y : 0) |
                        ((data[0] & kWidth) != 0 ? XCB_CONFIG_WINDOW_WIDTH : 0) |
                        ((data[0] & kHeight) != 0 ? XCB_CONFIG_WINDOW_HEIGHT : 0);
        PassOn(message->window, mask, static_cast<int32_t>(data[1]), static_cast<int32_t>(data[2]),
               data[3], data[4]);
    }
}

// Handles one event; true when the stacking list needs publishing.
bool Handle(const xcb_generic_event_t* event) {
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
        if (!refuse) {
            Configure(reinterpret_cast<const xcb_configure_request_event_t*>(event));
        }
        return false;
    case XCB_CLIENT_MESSAGE:
        HandleMessage(reinterpret_cast<const xcb_client_message_event_t*>(event));
        return false;
    case XCB_MAP_NOTIFY: {
        // A client it does not frame is still managed: it gets WM_STATE.
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (ewmh && !reparent && stateDelayMs < 0 && map->override_redirect == 0 &&
            !Own(map->window) && map->event == screen->root) {
            GiveState(map->window);
        }
        return true;
    }
    case XCB_UNMAP_NOTIFY:
        return true;
    case XCB_CONFIGURE_NOTIFY:
        return stacking != "stale";
    default:
        return false;
    }
}

// True when option is one of the words that set a flag, which it sets.
bool TakeFlag(const char* option) {
    const struct {
        const char* word;
        bool* flag;
    } flags[] = {
        {"ewmh", &ewmh},       {"moveresize", &moveResize},   {"reparent", &reparent},
        {"gravity", &gravity}, {"refuse", &refuse},           {"clients", &listsClients},
        {"canvas", &canvas},   {"override", &overrideFrames}, {"requests", &printsRequests}};
    for (const auto& f : flags) {
        if (strcmp(option, f.word) == 0) {
            *f.flag = true;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    int fillers = 0;
    for (int i = 1; i < argc; i++) {
        if (TakeFlag(argv[i])) {
            continue;
        }
        if (strncmp(argv[i], "stacking=", 9) == 0) {
            stacking = argv[i] + 9;
        } else if (sscanf(argv[i], "fillers=%d", &fillers) != 1 &&
                   sscanf(argv[i], "minframe=%d", &minFrame) != 1 &&
                   sscanf(argv[i], "states=%d", &stateDelayMs) != 1 &&
                   sscanf(argv[i], "late=%d", &lateMs) != 1) {
            fprintf(stderr, "fakewm: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 1;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    bool manages = reparent || refuse || stateDelayMs >= 0 || lateMs > 0 || printsRequests;
    uint32_t mask =
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | (manages ? XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT : 0);
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    if (ewmh) {
        StartEwmh();
    }
    for (int i = 0; i < fillers; i++) {
        xcb_map_window(c, NewWindow(screen->root, 0, 0, 1, 1, 0));
    }
    PublishStacking();
    PublishClients();
    xcb_flush(c);
    xcb_get_input_focus_reply_t* sync =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    free(sync);
    printf("ready\n");
    fflush(stdout);
    // The list is published once the events that came together are handled.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        bool changed = false;
        do {
            changed = Handle(event) || changed;
            free(event);
        } while ((event = xcb_poll_for_event(c)) != nullptr);
        if (changed) {
            PublishStacking();
            PublishClients();
        }
        xcb_flush(c);
    }
    return 0;
}
