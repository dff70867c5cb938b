// What the parts of the X11 desktop share: the one connection, the atoms,
// replies that never wait past the run's deadline, properties checked
// against what the server really sent, and the target window.
#ifndef DESKSLIM_PLATFORM_X11_X11_H
#define DESKSLIM_PLATFORM_X11_X11_H

#include <stdint.h>
#include <xcb/xcb.h>

#include "platform/desktop.h"
#include "platform/x11/display.h"

enum Atom {
    NET_SUPPORTED,
    NET_SUPPORTING_WM_CHECK,
    NET_ACTIVE_WINDOW,
    NET_CURRENT_DESKTOP,
    NET_WM_DESKTOP,
    NET_FRAME_EXTENTS,
    GTK_FRAME_EXTENTS,
    NET_WM_WINDOW_TYPE,
    // The window types deskslim knows (target.cpp): the first two may be
    // the target, the others never are.
    NET_WM_WINDOW_TYPE_NORMAL,
    NET_WM_WINDOW_TYPE_DIALOG,
    NET_WM_WINDOW_TYPE_NOTIFICATION,
    NET_WM_WINDOW_TYPE_TOOLTIP,
    NET_WM_WINDOW_TYPE_POPUP_MENU,
    NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
    NET_WM_WINDOW_TYPE_COMBO,
    NET_WM_WINDOW_TYPE_DND,
    NET_WM_WINDOW_TYPE_SPLASH,
    NET_WM_WINDOW_TYPE_TOOLBAR,
    NET_WM_WINDOW_TYPE_MENU,
    NET_WM_WINDOW_TYPE_UTILITY,
    NET_WM_WINDOW_TYPE_DOCK,
    NET_WM_WINDOW_TYPE_DESKTOP,
    KDE_NET_WM_WINDOW_TYPE_OVERRIDE,
    KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY,
    NET_WM_STATE,
    NET_WM_STATE_HIDDEN,
    NET_WM_STATE_MAXIMIZED_HORZ,
    NET_WM_STATE_MAXIMIZED_VERT,
    NET_WM_STATE_FULLSCREEN,
    NET_MOVERESIZE_WINDOW,
    NET_CLIENT_LIST,
    NET_WM_STRUT,
    NET_WM_STRUT_PARTIAL,
    NET_WM_NAME,
    WM_STATE,
    WM_NORMAL_HINTS,
    DESKSLIM_WIDTHS,
    kAtomCount
};

// The connection and what is known of the server and its window manager.
struct X11 {
    xcb_connection_t* connection; // null: not connected
    xcb_window_t root;
    int32_t width;
    int32_t height;
    xcb_atom_t atoms[kAtomCount];
    bool ewmh;            // an EWMH window manager runs: its check window names itself
    xcb_window_t wmCheck; // that check window
    bool canMoveResize;   // it takes _NET_MOVERESIZE_WINDOW
    bool canActivate;     // it takes _NET_ACTIVE_WINDOW
    xcb_window_t client;  // the target: the window the application draws
    xcb_window_t frame;   // its ancestor just below the root (the client itself when none)
    xcb_window_t watched; // the window whose events are selected
    // The visible frame's width less the inside's, measured before the
    // first change of the target (-1 until then).
    int32_t decoration;
};

extern X11 x11;

// socket.cpp
// Connects to $DISPLAY within the deadline and arms the watchdog that shuts
// the socket down when the deadline passes; null when it cannot.
xcb_connection_t* X11OpenSocket(int* screen);
void X11StopWatchdog();

// connection.cpp
// Takes the run's display (display.h) as the desktop's connection, and
// learns the atoms and the window manager; X11Disconnect closes it.
void X11Attach(const X11Display& display);
void X11Disconnect();
bool X11Broken();
xcb_atom_t AtomOf(Atom atom);
// X11ReplyOn on the desktop's connection.
void* X11Reply(unsigned int sequence);
// Waits for an event until boundMs (cut to the deadline) has passed; null
// then. The caller frees it.
xcb_generic_event_t* X11Event(int32_t boundMs);
void X11CountConfirmation();

// A 32-bit property as the server sent it: count values, never more than
// the reply holds; none when its type or format is not the one asked for.
struct Property {
    void* reply;
    const uint32_t* values;
    uint32_t count;
};
xcb_get_property_cookie_t AskProperty(xcb_window_t window, Atom atom);
// Takes the reply to AskProperty; a longer value than the first reply
// holds is asked for again whole.
Property TakeProperty(xcb_window_t window, Atom atom, xcb_get_property_cookie_t cookie,
                      xcb_atom_t type);
Property ReadProperty(xcb_window_t window, Atom atom, xcb_atom_t type);
void FreeProperty(Property* property);
bool PropertyHas(const Property& property, uint32_t value);

// target.cpp
bool FindTargetWindow();

// measure.cpp
// Where the target is on screen, in X coordinates (y down): the client's
// inside and border, the frame the window manager keeps around it (the box
// its gravity refers to, ICCCM 4.1.2.3: decoration and borders, and an
// invisible shadow the client draws), and the margins from the inside to
// the visible frame (decoration and border, less that shadow).
struct Placement {
    int32_t innerX, innerY, innerWidth, innerHeight;
    int32_t border;
    DeskRect frame;
    int32_t left, right, top, bottom;
    // The frame was measured around the client (a reparenting window
    // manager that gives no _NET_FRAME_EXTENTS): it may hold more than the
    // decoration.
    bool around;
};
bool MeasureWindow(Placement* placement);
// The visible frame and the part of the inside within it.
DeskFrame VisibleFrameOf(const Placement& p);

// place.cpp
bool PlaceWindow(const DeskRect& outer);
void ActivateWindow();

// workarea.cpp
// The part of monitor that the docks' struts leave free.
DeskRect X11WorkAreaOf(const DeskRect& monitor);

// describe.cpp
void X11DescribeTarget(char* text, size_t size);
void X11DescribeWindowManager(char* text, size_t size);

#endif
