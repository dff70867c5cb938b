// A plain top-level X window for the end-to-end tests, arranged from its
// command line, that lives until the server goes or the process is killed.
//   testwindow NAME WIDTH HEIGHT X Y [option]...
// Options (atoms by name):
//   min=WxH             smallest size in WM_NORMAL_HINTS (signed, may be < 1)
//   base=WxH, inc=WxH   base size and size increments in WM_NORMAL_HINTS, as a
//                       terminal's character cells
//   gravity=N           win_gravity in WM_NORMAL_HINTS (10: static, as Qt sets)
//   state=ATOM          appended to _NET_WM_STATE; pad-states=N puts N
//                       unknown atoms before them
//   type=ATOM           appended to _NET_WM_WINDOW_TYPE; pad-types=N as above;
//                       types-as-cardinal gives the list the wrong type
//   extents=L,R,T,B     _NET_FRAME_EXTENTS, as a window manager left it
//   gtk=L,R,T,B         _GTK_FRAME_EXTENTS: an invisible shadow drawn around
//   desktop=N           _NET_WM_DESKTOP
//   strut=L,R,T,B       _NET_WM_STRUT
//   strut-partial=L,R,T,B,LY0,LY1,RY0,RY1,TX0,TX1,BX0,BX1
//                       _NET_WM_STRUT_PARTIAL
//   input-only          an InputOnly window
//   activate            names the window in the root's _NET_ACTIVE_WINDOW;
//                       activate-as-cardinal does so with the wrong type
//   exit-on-resize, kill-on-resize=PID, stop-on-resize=PID
//                       end the window, or kill or stop (SIGSTOP, once) a
//                       process (the X server), as soon as someone changes
//                       the window's size: a fault in the middle of a resize.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name);

void SetWords(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type,
              const std::vector<uint32_t>& values) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, name), type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
}

// N atoms that mean nothing, to push the ones that matter down a list.
void Pad(xcb_connection_t* c, std::vector<xcb_atom_t>* atoms, int count) {
    for (int i = 0; i < count; i++) {
        char name[40];
        snprintf(name, sizeof name, "_DESKSLIM_TEST_PAD_%d", i);
        atoms->push_back(Intern(c, name));
    }
}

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
        fprintf(stderr, "usage: testwindow NAME WIDTH HEIGHT X Y [option]...\n");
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
    auto width = static_cast<uint16_t>(atoi(argv[2]));
    auto height = static_cast<uint16_t>(atoi(argv[3]));
    bool inputOnly = false;
    for (int i = 6; i < argc; i++) {
        inputOnly = inputOnly || strcmp(argv[i], "input-only") == 0;
    }
    if (inputOnly) {
        xcb_create_window(c, 0, window, screen->root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          values + 1);
    } else {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(strlen(argv[1])), argv[1]);
    const char wmClass[] = "testwindow\0testwindow";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);

    // WM_NORMAL_HINTS: user-given position and size, and a smallest size.
    uint32_t hints[18] = {};
    constexpr uint32_t kUserPosition = 1, kUserSize = 2, kMinSize = 16, kResizeInc = 64,
                       kBaseSize = 256, kWinGravity = 512;
    hints[0] = kUserPosition | kUserSize;
    std::vector<xcb_atom_t> states;
    std::vector<xcb_atom_t> types;
    xcb_atom_t typesType = XCB_ATOM_ATOM;
    bool exitOnResize = false;
    int killOnResize = 0;
    int stopOnResize = 0;
    for (int i = 6; i < argc; i++) {
        int minWidth = 0, minHeight = 0, count = 0;
        uint32_t desktop = 0, gravity = 0;
        std::vector<uint32_t> four(4);
        std::vector<uint32_t> twelve(12);
        if (strcmp(argv[i], "exit-on-resize") == 0) {
            exitOnResize = true;
        } else if (sscanf(argv[i], "kill-on-resize=%d", &killOnResize) == 1 ||
                   sscanf(argv[i], "stop-on-resize=%d", &stopOnResize) == 1) {
        } else if (sscanf(argv[i], "min=%dx%d", &minWidth, &minHeight) == 2) {
            hints[0] |= kMinSize;
            hints[5] = static_cast<uint32_t>(minWidth);
            hints[6] = static_cast<uint32_t>(minHeight);
        } else if (sscanf(argv[i], "base=%ux%u", &hints[15], &hints[16]) == 2) {
            hints[0] |= kBaseSize;
        } else if (sscanf(argv[i], "inc=%ux%u", &hints[9], &hints[10]) == 2) {
            hints[0] |= kResizeInc;
        } else if (sscanf(argv[i], "gravity=%u", &gravity) == 1) {
            hints[0] |= kWinGravity;
            hints[17] = gravity;
        } else if (strncmp(argv[i], "state=", 6) == 0) {
            states.push_back(Intern(c, argv[i] + 6));
        } else if (sscanf(argv[i], "pad-states=%d", &count) == 1) {
            Pad(c, &states, count);
        } else if (strncmp(argv[i], "type=", 5) == 0) {
            types.push_back(Intern(c, argv[i] + 5));
        } else if (sscanf(argv[i], "pad-types=%d", &count) == 1) {
            Pad(c, &types, count);
        } else if (strcmp(argv[i], "types-as-cardinal") == 0) {
            typesType = XCB_ATOM_CARDINAL;
        } else if (sscanf(argv[i], "extents=%u,%u,%u,%u", &four[0], &four[1], &four[2], &four[3]) ==
                   4) {
            SetWords(c, window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, four);
        } else if (sscanf(argv[i], "gtk=%u,%u,%u,%u", &four[0], &four[1], &four[2], &four[3]) ==
                   4) {
            SetWords(c, window, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, four);
        } else if (sscanf(argv[i], "desktop=%u", &desktop) == 1) {
            SetWords(c, window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {desktop});
        } else if (sscanf(argv[i], "strut=%u,%u,%u,%u", &four[0], &four[1], &four[2], &four[3]) ==
                   4) {
            SetWords(c, window, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, four);
        } else if (sscanf(argv[i], "strut-partial=%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u", &twelve[0],
                          &twelve[1], &twelve[2], &twelve[3], &twelve[4], &twelve[5], &twelve[6],
                          &twelve[7], &twelve[8], &twelve[9], &twelve[10], &twelve[11]) == 12) {
            SetWords(c, window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, twelve);
        } else if (strcmp(argv[i], "activate") == 0) {
            SetWords(c, screen->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {window});
        } else if (strcmp(argv[i], "activate-as-cardinal") == 0) {
            SetWords(c, screen->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_CARDINAL, {window});
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (!states.empty()) {
        SetWords(c, window, "_NET_WM_STATE", XCB_ATOM_ATOM, states);
    }
    if (!types.empty()) {
        SetWords(c, window, "_NET_WM_WINDOW_TYPE", typesType, types);
    }
    xcb_map_window(c, window);
    xcb_flush(c);
    printf("0x%x\n", window);
    fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        bool resized = (event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
                       reinterpret_cast<xcb_configure_notify_event_t*>(event)->width != width;
        free(event);
        if (resized && killOnResize > 0) {
            kill(killOnResize, SIGKILL);
        }
        if (resized && stopOnResize > 0) {
            kill(stopOnResize, SIGSTOP);
            stopOnResize = 0;
        }
        if (resized && exitOnResize) {
            return 0; // the server destroys the window with the connection
        }
    }
    xcb_disconnect(c);
    return 0;
}
