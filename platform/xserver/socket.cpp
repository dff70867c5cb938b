// Opening the connection to the X server so that it cannot outlast the
// run's deadline: deskslim connects the socket itself, without blocking (a
// silent or stopped server must not hold up the connect), finds the
// display's cookie as xcb would, hands the socket to xcb, and until it
// disconnects keeps a timer that shuts the socket down when the deadline
// passes, so that no wait inside xcb outlives the run.
#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/deadline.h"
#include "platform/tell.h"
#include "platform/xserver/display.h"

namespace {

constexpr unsigned short kFamilyInternet = 0; // X.h's address families
constexpr unsigned short kFamilyInternet6 = 6;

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
    int error = errno; // EAGAIN: a local server's queue is full, as when it is stopped
    if (error == EINPROGRESS && (DeadlinePoll(fd, POLLOUT, DEADLINE_RUN_MS) & POLLOUT) != 0) {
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
// costs no more than the run's time. What the lookup reads and writes is
// static: a lookup cut short may still be running when this returns.
int ConnectTcp(const char* host, int number) {
    static char name[256];
    static char port[16];
    static addrinfo hints;
    static gaicb lookup;
    size_t length = strlen(host);
    bool bracketed = length >= 2 && host[0] == '[' && host[length - 1] == ']'; // [::1]:0
    snprintf(name, sizeof name, "%.*s", static_cast<int>(bracketed ? length - 2 : length),
             bracketed ? host + 1 : host);
    snprintf(port, sizeof port, "%d", 6000 + number);
    hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    lookup = {};
    lookup.ar_name = name;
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
    int on = 1;
    if (fd >= 0) {
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // requests are small
    }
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

} // namespace

xcb_connection_t* X11OpenSocket(int* screen) {
    const char* name = getenv("DISPLAY");
    char* host = nullptr;
    int number = 0;
    if (name == nullptr || name[0] == '\0') {
        TellWhy("$DISPLAY is unset");
        return nullptr;
    }
    if (xcb_parse_display(name, &host, &number, screen) == 0) {
        TellWhy("$DISPLAY=%s names no display", name);
        return nullptr;
    }
    bool local = host[0] == '\0' || strcmp(host, "unix") == 0;
    int fd = local ? ConnectLocal(number) : ConnectTcp(host, number);
    int error = errno;
    free(host);
    if (fd < 0 || DeadlineLeftMs() == 0) {
        if (fd >= 0) {
            close(fd);
        }
        TellWhy("no X server answers on %s: %s", name,
                fd >= 0 || DeadlineLeftMs() == 0 ? "not in time" : strerror(error));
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
        TellWhy("the X server on %s did not take the connection%s", name,
                cookie == nullptr ? " (no cookie for it in $XAUTHORITY)" : "");
        return nullptr;
    }
    return c;
}

void X11StopWatchdog() {
    DisarmWatchdog();
}
