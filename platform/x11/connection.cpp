// The connection to the X server, bounded by the run's deadline from the
// first byte: deskslim opens the socket itself (a silent or stopped server
// must not hold up the connect), hands it to xcb, and until it disconnects
// keeps a timer that shuts the socket down when the deadline passes, so that
// no wait inside xcb outlives the run. Replies are taken only once they are
// there, and every length in them is checked against what really came.
#include <X11/Xauth.h>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcbext.h>

#include "platform/deadline.h"
#include "platform/x11/x11.h"

X11 x11;

namespace {

constexpr uint32_t kFirstLongs = 1024;        // what a property request asks for first
constexpr unsigned short kFamilyInternet = 0; // X.h's address families
constexpr unsigned short kFamilyInternet6 = 6;
constexpr uint32_t kMostLongs = 1u << 20; // a longer property is cut here (4 MiB)

constexpr const char* kAtomNames[kAtomCount] = {
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_MOVERESIZE_WINDOW",
    "WM_STATE",
    "WM_NORMAL_HINTS",
    "_DESKSLIM_WIDTHS",
};

// With DESKSLIM_X11_STATS defined (the desktop benchmark's build), the
// backend counts its waits for the server and reports them, with the number
// of requests, on standard error when it disconnects.
#ifdef DESKSLIM_X11_STATS
int roundTrips = 0;
int confirmations = 0;
void CountRoundTrip() {
    roundTrips++;
}
#else
void CountRoundTrip() {}
#endif

// --- the socket ---

volatile sig_atomic_t watchedSocket = -1;
struct sigaction previousAlarm;

void OnDeadline(int /*signal*/) {
    if (watchedSocket >= 0) {
        shutdown(watchedSocket, SHUT_RDWR); // every wait on it ends at once
    }
}

void ArmWatchdog(int fd) {
    int32_t left = DeadlineLeftMs();
    watchedSocket = fd;
    struct sigaction action = {};
    action.sa_handler = OnDeadline;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previousAlarm);
    itimerval timer = {};
    timer.it_value.tv_sec = left / 1000;
    timer.it_value.tv_usec = (left % 1000) * 1000 + 1; // never zero: zero disarms
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void DisarmWatchdog() {
    if (watchedSocket < 0) {
        return;
    }
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previousAlarm, nullptr);
    watchedSocket = -1;
}

// Connects without blocking and waits for the connection within the deadline.
int ConnectSocket(int domain, const sockaddr* address, socklen_t length) {
    int fd = socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, address, length) == 0) {
        return fd;
    }
    int error = errno;
    if ((error == EINPROGRESS || error == EAGAIN) &&
        (DeadlinePoll(fd, POLLOUT, DEADLINE_RUN_MS) & POLLOUT) != 0) {
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            return fd;
        }
    }
    close(fd);
    return -1;
}

// The local socket: Linux's abstract name first, then the file, as xcb does.
int ConnectLocal(int number) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    int length =
        snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", number);
    auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    int fd = ConnectSocket(AF_UNIX, reinterpret_cast<sockaddr*>(&address), size);
    if (fd >= 0) {
        return fd;
    }
    memmove(address.sun_path, address.sun_path + 1, static_cast<size_t>(length) + 1);
    return ConnectSocket(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// A host name is looked up in the background, so that a slow name server
// costs no more than the run's time.
int ConnectTcp(const char* host, int number) {
    char port[16];
    snprintf(port, sizeof port, "%d", 6000 + number);
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    gaicb lookup = {};
    lookup.ar_name = host;
    lookup.ar_service = port;
    lookup.ar_request = &hints;
    gaicb* lookups[] = {&lookup};
    if (getaddrinfo_a(GAI_NOWAIT, lookups, 1, nullptr) != 0) {
        return -1;
    }
    for (;;) {
        int32_t left = DeadlineLeftMs();
        timespec bound = {left / 1000, (left % 1000) * 1000000L};
        if (gai_error(&lookup) != EAI_INPROGRESS || left == 0) {
            break;
        }
        gai_suspend(lookups, 1, &bound);
    }
    if (gai_error(&lookup) != 0) {
        gai_cancel(&lookup);
        return -1; // a lookup still running is left to end with the process
    }
    int fd = -1;
    for (addrinfo* a = lookup.ar_result; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ConnectSocket(a->ai_family, a->ai_addr, a->ai_addrlen);
    }
    freeaddrinfo(lookup.ar_result);
    return fd;
}

bool IsLoopback(int fd) {
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
        return true; // a local socket
    }
    if (peer.ss_family == AF_INET) {
        return ntohl(reinterpret_cast<sockaddr_in*>(&peer)->sin_addr.s_addr) >> 24 == 127;
    }
    if (peer.ss_family == AF_INET6) {
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr);
    }
    return true;
}

// The MIT-MAGIC-COOKIE-1 entry of the authority file for this display, as
// xcb itself would pick it; null when there is none.
Xauth* FindCookie(int fd, int number) {
    char display[16];
    snprintf(display, sizeof display, "%d", number);
    char host[256] = {};
    unsigned short family = FamilyLocal;
    const char* address = host;
    unsigned short addressLength = 0;
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    if (IsLoopback(fd)) {
        gethostname(host, sizeof host - 1);
        addressLength = static_cast<unsigned short>(strlen(host));
    } else if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
               peer.ss_family == AF_INET) {
        family = kFamilyInternet;
        address = reinterpret_cast<const char*>(&reinterpret_cast<sockaddr_in*>(&peer)->sin_addr);
        addressLength = 4;
    } else {
        family = kFamilyInternet6;
        address = reinterpret_cast<const char*>(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr);
        addressLength = 16;
    }
    char cookieName[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {cookieName};
    int nameLengths[] = {static_cast<int>(sizeof cookieName - 1)};
    return XauGetBestAuthByAddr(family, addressLength, address,
                                static_cast<unsigned short>(strlen(display)), display, 1, names,
                                nameLengths);
}

// xcb writes the reason of a refused connection to standard error;
// deskslim prints nothing, so it goes nowhere.
xcb_connection_t* ConnectQuietly(int fd, xcb_auth_info_t* auth) {
    int saved = dup(STDERR_FILENO);
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && nowhere >= 0) {
        dup2(nowhere, STDERR_FILENO);
    }
    xcb_connection_t* c = xcb_connect_to_fd(fd, auth);
    if (saved >= 0 && nowhere >= 0) {
        dup2(saved, STDERR_FILENO);
    }
    if (saved >= 0) {
        close(saved);
    }
    if (nowhere >= 0) {
        close(nowhere);
    }
    return c;
}

xcb_connection_t* ConnectDisplay(int* screen) {
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(nullptr, &host, &number, screen) == 0) {
        return nullptr;
    }
    bool local = host[0] == '\0' || strcmp(host, "unix") == 0;
    int fd = local ? ConnectLocal(number) : ConnectTcp(host, number);
    free(host);
    if (fd < 0 || DeadlineLeftMs() == 0) {
        if (fd >= 0) {
            close(fd);
        }
        return nullptr;
    }
    Xauth* cookie = FindCookie(fd, number);
    xcb_auth_info_t auth = {};
    if (cookie != nullptr) {
        auth = {cookie->name_length, cookie->name, cookie->data_length, cookie->data};
    }
    ArmWatchdog(fd); // the setup is read with waits of xcb's own
    xcb_connection_t* c = ConnectQuietly(fd, cookie != nullptr ? &auth : nullptr);
    if (cookie != nullptr) {
        XauDisposeAuth(cookie);
    }
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c); // closes fd
        DisarmWatchdog();
        return nullptr;
    }
    return c;
}

// --- the setup ---

size_t Pad4(size_t length) {
    return (length + 3) & ~static_cast<size_t>(3);
}

// The screen, found by walking the setup with every length checked against
// its size: xcb's own iterators trust them.
const xcb_screen_t* ScreenOf(const xcb_setup_t* setup, int number) {
    size_t size = 8 + static_cast<size_t>(setup->length) * 4;
    size_t at = sizeof(xcb_setup_t) + Pad4(setup->vendor_len) +
                static_cast<size_t>(setup->pixmap_formats_len) * sizeof(xcb_format_t);
    const auto* bytes = reinterpret_cast<const uint8_t*>(setup);
    for (int i = 0; i < setup->roots_len; i++) {
        if (at + sizeof(xcb_screen_t) > size) {
            return nullptr;
        }
        const auto* screen = reinterpret_cast<const xcb_screen_t*>(bytes + at);
        if (i == number) {
            return screen;
        }
        at += sizeof(xcb_screen_t);
        for (int d = 0; d < screen->allowed_depths_len; d++) {
            if (at + sizeof(xcb_depth_t) > size) {
                return nullptr;
            }
            const auto* depth = reinterpret_cast<const xcb_depth_t*>(bytes + at);
            at += sizeof(xcb_depth_t) +
                  static_cast<size_t>(depth->visuals_len) * sizeof(xcb_visualtype_t);
        }
    }
    return nullptr;
}

void InternAtoms() {
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; i++) {
        cookies[i] = xcb_intern_atom(x11.connection, 0,
                                     static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
    }
    for (int i = 0; i < kAtomCount; i++) {
        auto* reply = static_cast<xcb_intern_atom_reply_t*>(X11Reply(cookies[i].sequence));
        x11.atoms[i] = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
    }
}

// An EWMH window manager runs while its check window, named on the root,
// names itself; a window manager that died leaves the root's word behind.
void FindWindowManager() {
    xcb_get_property_cookie_t checkCookie = AskProperty(x11.root, NET_SUPPORTING_WM_CHECK);
    xcb_get_property_cookie_t supportedCookie = AskProperty(x11.root, NET_SUPPORTED);
    Property check = TakeProperty(x11.root, NET_SUPPORTING_WM_CHECK, checkCookie, XCB_ATOM_WINDOW);
    Property supported = TakeProperty(x11.root, NET_SUPPORTED, supportedCookie, XCB_ATOM_ATOM);
    if (check.count >= 1) {
        Property self = ReadProperty(check.values[0], NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        x11.ewmh = self.count >= 1 && self.values[0] == check.values[0];
        FreeProperty(&self);
    }
    x11.canMoveResize = x11.ewmh && PropertyHas(supported, AtomOf(NET_MOVERESIZE_WINDOW));
    x11.canActivate = x11.ewmh && PropertyHas(supported, AtomOf(NET_ACTIVE_WINDOW));
    FreeProperty(&check);
    FreeProperty(&supported);
}

} // namespace

bool X11Connect() {
    int screenNumber = 0;
    xcb_connection_t* c = ConnectDisplay(&screenNumber);
    if (c == nullptr) {
        return false;
    }
    const xcb_screen_t* screen = ScreenOf(xcb_get_setup(c), screenNumber);
    if (screen == nullptr) {
        xcb_disconnect(c);
        DisarmWatchdog();
        return false;
    }
    x11 = X11{};
    x11.connection = c;
    x11.root = screen->root;
    x11.width = screen->width_in_pixels;
    x11.height = screen->height_in_pixels;
    InternAtoms();
    FindWindowManager();
    return true;
}

void X11Disconnect() {
    if (x11.connection == nullptr) {
        return;
    }
    // One round trip, so that everything sent has reached the server.
    xcb_get_input_focus_cookie_t last = xcb_get_input_focus(x11.connection);
    free(X11Reply(last.sequence));
#ifdef DESKSLIM_X11_STATS
    fprintf(stderr, "x11: %u requests, %d round trips, %d confirmed resizes\n", last.sequence,
            roundTrips, confirmations);
#endif
    DisarmWatchdog();
    xcb_disconnect(x11.connection);
    x11 = X11{};
}

bool X11Broken() {
    return x11.connection == nullptr || xcb_connection_has_error(x11.connection) != 0;
}

xcb_atom_t AtomOf(Atom atom) {
    return x11.atoms[atom];
}

void* X11Reply(unsigned int sequence) {
    if (X11Broken()) {
        return nullptr;
    }
    xcb_connection_t* c = x11.connection;
    xcb_flush(c);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error) != 0) {
            free(error);
            return reply;
        }
        if (X11Broken() || DeadlineLeftMs() == 0) {
            return nullptr;
        }
        CountRoundTrip();
        DeadlinePoll(xcb_get_file_descriptor(c), POLLIN, DEADLINE_RUN_MS);
    }
}

xcb_generic_event_t* X11Event(int32_t boundMs) {
    if (X11Broken()) {
        return nullptr;
    }
    xcb_connection_t* c = x11.connection;
    xcb_flush(c);
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        int64_t left = end - DeadlineNowMs();
        if (event != nullptr || X11Broken() || left <= 0) {
            return event;
        }
        DeadlinePoll(xcb_get_file_descriptor(c), POLLIN, static_cast<int32_t>(left));
    }
}

void X11CountConfirmation() {
#ifdef DESKSLIM_X11_STATS
    confirmations++;
#endif
}

xcb_get_property_cookie_t AskProperty(xcb_window_t window, Atom atom) {
    return xcb_get_property(x11.connection, 0, window, AtomOf(atom), XCB_GET_PROPERTY_TYPE_ANY, 0,
                            kFirstLongs);
}

Property TakeProperty(xcb_window_t window, Atom atom, xcb_get_property_cookie_t cookie,
                      xcb_atom_t type) {
    for (uint32_t asked = kFirstLongs;;) {
        auto* reply = static_cast<xcb_get_property_reply_t*>(X11Reply(cookie.sequence));
        if (reply == nullptr || reply->format != 32 || reply->type != type) {
            free(reply);
            return {};
        }
        // The value is what the reply holds, whatever value_len claims.
        uint32_t count = std::min(reply->value_len, reply->length);
        uint64_t whole = count + (static_cast<uint64_t>(reply->bytes_after) + 3) / 4;
        if (reply->bytes_after == 0 || asked >= kMostLongs || whole <= asked) {
            return {reply, static_cast<const uint32_t*>(xcb_get_property_value(reply)), count};
        }
        free(reply);
        asked = static_cast<uint32_t>(std::min<uint64_t>(whole, kMostLongs));
        cookie = xcb_get_property(x11.connection, 0, window, AtomOf(atom),
                                  XCB_GET_PROPERTY_TYPE_ANY, 0, asked);
    }
}

Property ReadProperty(xcb_window_t window, Atom atom, xcb_atom_t type) {
    return TakeProperty(window, atom, AskProperty(window, atom), type);
}

void FreeProperty(Property* property) {
    free(property->reply);
    *property = {};
}

bool PropertyHas(const Property& property, uint32_t value) {
    return std::find(property.values, property.values + property.count, value) !=
           property.values + property.count;
}

bool ReadCardinal(xcb_window_t window, Atom atom, uint32_t* value) {
    Property property = ReadProperty(window, atom, XCB_ATOM_CARDINAL);
    bool found = property.count >= 1;
    if (found) {
        *value = property.values[0];
    }
    FreeProperty(&property);
    return found;
}
