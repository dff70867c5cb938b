// What the parts of the X11 desktop share: the connection, the atoms,
// properties checked against what the server really sent, the target
// window and where it is.
#ifndef DESKSLIM_PLATFORM_X11_X11_H
#define DESKSLIM_PLATFORM_X11_X11_H

#include <stdint.h>
#include <xcb/xcb.h>

#include "platform/desktop.h"
#include "platform/wayland/wayland.h"
#include "platform/x11/monitors.h"
#include "platform/xserver/display.h"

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
    NET_WORKAREA,
    NET_WM_NAME,
    WM_STATE,
    WM_NORMAL_HINTS,
    DESKSLIM_NOTE,
    kAtomCount
};

// The states of the target that take a new width away (place.cpp leaves
// them).
struct WindowStates {
    bool maximizedAcross; // _NET_WM_STATE_MAXIMIZED_HORZ
    bool maximizedDown;   // _NET_WM_STATE_MAXIMIZED_VERT
    bool fullscreen;
};

// What WM_NORMAL_HINTS asks for (signed fields; a limit below 1 is none).
// The sizes the window takes are its base size and whole increments above
// it (a terminal's character cells).
struct SizeHints {
    int32_t minWidth, minHeight, maxWidth, maxHeight;
    int32_t widthIncrement, heightIncrement, baseWidth, baseHeight;
    uint32_t gravity; // win_gravity, NorthWest when none is given
};

// Where the target is on screen, in X coordinates (y down), and what limits
// a change of it (measure.cpp): the client's inside and border, the frame
// the window manager keeps around it (the box its gravity refers to, ICCCM
// 4.1.2.3: decoration and borders, and an invisible shadow the client
// draws), and the margins from the inside to the visible frame (decoration
// and border, less that shadow).
struct Placement {
    int32_t innerX, innerY, innerWidth, innerHeight;
    int32_t border;
    DeskRect frame;
    int32_t left, right, top, bottom;
    // The frame is the window the client was reparented into, for a window
    // manager that gives no _NET_FRAME_EXTENTS: it may hold more than the
    // decoration.
    bool frameIsParent;
    WindowStates states; // under an EWMH window manager
    SizeHints hints;
    // What a change's ConfigureNotify events are held against, to know
    // where they put the window without measuring it (place.cpp): the
    // client's place in its parent, and the frame window's in the root.
    // sitsInFrameWindow: the client is the frame window's own child (or the
    // frame window itself), so that those two events say where its inside
    // is.
    int32_t clientX, clientY;
    int32_t frameWindowX, frameWindowY, frameWindowBorder;
    bool sitsInFrameWindow;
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
    X11MonitorExtensions monitorExtensions;
    // The server is Xwayland (it offers the XWAYLAND extension), or the
    // session a Wayland one: the compositor of that session, as far as it
    // is known (xwayland.cpp); null on X11.
    bool xwayland;
    const WaylandCompositor* compositor;
    xcb_window_t client;  // the target: the window the application draws
    xcb_window_t frame;   // its ancestor just below the root (the client itself when none)
    xcb_window_t watched; // the window whose events are selected
    // The width of the decoration (the visible frame's width less the
    // inside's) that a new inside's width is reckoned with: as measured
    // before the first change of the target (-1 until then), or less where
    // a window manager showed less since.
    int32_t decorationWidth;
    // The target as last measured or as the last place confirmed it, where
    // the next place starts (hasPlacement: it is).
    bool hasPlacement;
    Placement placement;
};

extern X11 x11;

// connection.cpp
// Takes the run's display (platform/xserver/display.h) as the desktop's connection, and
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
// Counts one for the desktop benchmark's build (DESKSLIM_X11_STATS).
enum X11Counted { X11_CONFIRMATION, X11_MEASURE, X11_COUNTED };
void X11Count(X11Counted what);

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

// xwayland.cpp
// Learns whether this is Xwayland or a Wayland session, and its compositor.
void X11LearnWayland(bool xwaylandExtension);
// In a Wayland session, with the target found among the X windows: false,
// with the reason told, when the compositor names another toplevel
// activated (a Wayland window); true when it names the target, or cannot
// say.
bool X11CompositorAgrees();
// In a Wayland session, when no X window has the focus or is active: why
// nothing is done, told with what reaches the window in use. False.
bool X11TellWaylandWindow();
// Adds what the compositor draws around the target unknown to X to the
// margins of a placement measured without frame extents or a frame window.
void X11AddHiddenDecoration(Placement* placement);

// measure.cpp
// Measures the target into placement: one round trip.
bool MeasureWindow(Placement* placement);
// The visible frame and the part of the inside within it.
DeskFrame VisibleFrameOf(const Placement& p);
// The states of _NET_WM_STATE in which window managers refuse a new width.
WindowStates StatesOf(const Property& states);

// place.cpp
// Gives the target the outer rectangle, waits for the change to show, and
// keeps the placement it confirmed (x11.placement).
bool PlaceWindow(const DeskRect& outer);
void ActivateWindow();

// workarea.cpp
// The part of monitor that the docks' struts leave free, or where no dock
// reserves an edge, the part within the window manager's work area
// (fromWorkArea).
struct X11Area {
    DeskRect area;
    bool fromWorkArea;
};
X11Area X11WorkAreaOf(const DeskRect& monitor);

// describe.cpp
void X11DescribeTarget(char* text, size_t size);
// A window's names as a compositor shows them: its title as its bytes came
// (_NET_WM_NAME, else WM_NAME) and as told (WM_NAME, Latin-1 as UTF-8), and
// the two parts of WM_CLASS; each cut to its size.
struct X11Names {
    char title[256];
    char printableTitle[256];
    char instance[128];
    char kind[128];
};
void X11ReadNames(xcb_window_t window, X11Names* names);
void X11DescribeWindowManager(char* text, size_t size);
// The name the EWMH window manager gives itself; empty when there is none.
void X11ReadWindowManagerName(char* name, size_t size);

#endif
