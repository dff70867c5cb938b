// A plain top-level X window for the end-to-end tests, arranged from its
// command line, that lives until the server goes or the process is killed.
//   testwindow NAME WIDTH HEIGHT X Y [min=WxH] [state=ATOM]... [type=ATOM]
//              [exit-on-resize] [kill-on-resize=PID]
// The last two end the window, or kill a process (the X server), as soon as
// someone changes the window's size: a fault in the middle of a resize.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
    free(reply);
    return atom;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: testwindow NAME WIDTH HEIGHT X Y [min=WxH] [state=ATOM] "
                        "[type=ATOM]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    auto x = static_cast<int16_t>(atoi(argv[4]));
    auto y = static_cast<int16_t>(atoi(argv[5]));
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y,
                      static_cast<uint16_t>(atoi(argv[2])), static_cast<uint16_t>(atoi(argv[3])), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(strlen(argv[1])), argv[1]);
    const char wmClass[] = "testwindow\0testwindow";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);

    // WM_NORMAL_HINTS: user-given position and size, and a smallest size.
    uint32_t hints[18] = {};
    constexpr uint32_t kUserPosition = 1, kUserSize = 2, kMinSize = 16;
    hints[0] = kUserPosition | kUserSize;
    std::vector<xcb_atom_t> states;
    bool exitOnResize = false;
    int killOnResize = 0;
    for (int i = 6; i < argc; i++) {
        unsigned width = 0, height = 0;
        if (strcmp(argv[i], "exit-on-resize") == 0) {
            exitOnResize = true;
        } else if (sscanf(argv[i], "kill-on-resize=%d", &killOnResize) == 1) {
        } else if (sscanf(argv[i], "min=%ux%u", &width, &height) == 2) {
            hints[0] |= kMinSize;
            hints[5] = width;
            hints[6] = height;
        } else if (strncmp(argv[i], "state=", 6) == 0) {
            states.push_back(Intern(c, argv[i] + 6));
        } else if (strncmp(argv[i], "type=", 5) == 0) {
            xcb_atom_t type = Intern(c, argv[i] + 5);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &type);
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (!states.empty()) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()), states.data());
    }
    xcb_map_window(c, window);
    xcb_flush(c);
    printf("0x%x\n", window);
    fflush(stdout);
    const int width = atoi(argv[2]);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        bool resized = (event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
                       reinterpret_cast<xcb_configure_notify_event_t*>(event)->width != width;
        free(event);
        if (resized && killOnResize > 0) {
            kill(killOnResize, SIGKILL);
        }
        if (resized && exitOnResize) {
            return 0; // the server destroys the window with the connection
        }
    }
    xcb_disconnect(c);
    return 0;
}
