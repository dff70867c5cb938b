// Opening the connection to the X server so that it cannot outlast the
// run's deadline: deskslim connects the socket itself, without blocking (a
// silent or stopped server must not hold up the connect), finds the
// display's cookie as xcb would, but only in a regular file of bounded
// size, hands the socket to xcb, and from the start until it disconnects
// keeps a watchdog on the deadline: it shuts the socket down, so that no
// wait inside xcb outlives the run, and ends a run that is still reading
// the authority file (a hung network file system). A run still there a
// little later ends by the signal itself, as nothing else can end it.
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
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/deadline.h"
#include "platform/tell.h"
#include "platform/xserver/display.h"

namespace {

constexpr unsigned short kFamilyInternet = 0; // X.h's address families
constexpr unsigned short kFamilyInternet6 = 6;

constexpr int32_t kOutlivedMs = 500;           // past the deadline: the run is stuck
constexpr off_t kMostAuthorityBytes = 1 << 20; // thousands of entries

volatile sig_atomic_t watchedSocket = -1;
volatile sig_atomic_t readingAuthority = 0;
bool watching = false;
struct sigaction previousAlarm;

void SetTimer(int32_t ms) {
    itimerval timer = {};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = (ms % 1000) * 1000 + 1; // never zero: zero disarms
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void OnDeadline(int /*signal*/) {
    if (readingAuthority != 0) {
        _exit(1); // a read that a signal can cut short, on a file system that does not answer
    }
    if (watchedSocket >= 0) {
        shutdown(watchedSocket, SHUT_RDWR); // every wait on it ends at once
    }
    // A wait that no handler can cut short (a hard network mount) ends only
    // by a signal nothing handles.
    struct sigaction fatal = {};
    fatal.sa_handler = SIG_DFL;
    sigemptyset(&fatal.sa_mask);
    sigaction(SIGALRM, &fatal, nullptr);
    SetTimer(kOutlivedMs);
}

void ArmWatchdog() {
    watching = true;
    struct sigaction action = {};
    action.sa_handler = OnDeadline;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previousAlarm);
    SetTimer(DeadlineLeftMs());
}

void DisarmWatchdog() {
    if (!watching) {
        return;
    }
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previousAlarm, nullptr);
    watchedSocket = -1;
    watching = false;
}

// The local socket: Linux's abstract name first, then the file, as xcb does.
int ConnectLocal(int number) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    int length =
        snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", number);
    auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    int fd = DeadlineConnect(AF_UNIX, reinterpret_cast<sockaddr*>(&address), size, DEADLINE_RUN_MS);
    if (fd >= 0) {
        return fd;
    }
    memmove(address.sun_path, address.sun_path + 1, static_cast<size_t>(length) + 1);
    return DeadlineConnect(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address,
                           DEADLINE_RUN_MS);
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
        fd = DeadlineConnect(a->ai_family, a->ai_addr, a->ai_addrlen, DEADLINE_RUN_MS);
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

constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";

// Why no cookie was read, for the user whose server then refuses the run.
char noCookie[160];

bool SameBytes(const char* a, unsigned short aLength, const char* b, unsigned short bLength) {
    return aLength == bLength && (aLength == 0 || memcmp(a, b, aLength) == 0);
}

// An entry for this display, as libXau matches it: the same family and
// address, or either family the wildcard; the same display number, or
// either number empty.
bool EntryFits(const Xauth& entry, const Xauth& wanted) {
    bool host = wanted.family == FamilyWild || entry.family == FamilyWild ||
                (entry.family == wanted.family && SameBytes(entry.address, entry.address_length,
                                                            wanted.address, wanted.address_length));
    bool number = wanted.number_length == 0 || entry.number_length == 0 ||
                  SameBytes(entry.number, entry.number_length, wanted.number, wanted.number_length);
    return host && number &&
           SameBytes(entry.name, entry.name_length, kCookieName, sizeof kCookieName - 1);
}

// The authority file xcb would read ($XAUTHORITY, else ~/.Xauthority),
// opened only when it is a regular file of bounded size: a FIFO never
// ends its open, a device such as /dev/zero never ends its read. -1, with
// the reason in noCookie, when it is not.
int OpenAuthority() {
    char* path = XauFileName();
    if (path == nullptr) {
        snprintf(noCookie, sizeof noCookie, "no authority file is named");
        return -1;
    }
    int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status = {};
    const char* wrong = nullptr;
    if (file < 0 || fstat(file, &status) != 0) {
        wrong = strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        wrong = "a folder, not a file";
    } else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        wrong = "a FIFO or a socket, not a file";
    } else if (!S_ISREG(status.st_mode)) {
        wrong = "a device, not a file";
    } else if (status.st_size > kMostAuthorityBytes) {
        wrong = "larger than any authority file";
    }
    if (wrong != nullptr) {
        snprintf(noCookie, sizeof noCookie, "the authority file %s: %s", path, wrong);
        if (file >= 0) {
            close(file);
        }
        return -1;
    }
    return file;
}

// The MIT-MAGIC-COOKIE-1 entry of the authority file for this display, as
// xcb itself would pick it; null when there is none.
Xauth* FindCookie(int fd, int number) {
    char display[16];
    snprintf(display, sizeof display, "%d", number);
    char host[256] = {};
    Xauth wanted = {};
    wanted.family = FamilyLocal;
    wanted.address = host;
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    if (IsLoopback(fd)) {
        gethostname(host, sizeof host - 1);
        wanted.address_length = static_cast<unsigned short>(strlen(host));
    } else if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
               peer.ss_family == AF_INET) {
        wanted.family = kFamilyInternet;
        wanted.address = reinterpret_cast<char*>(&reinterpret_cast<sockaddr_in*>(&peer)->sin_addr);
        wanted.address_length = 4;
    } else {
        wanted.family = kFamilyInternet6;
        wanted.address =
            reinterpret_cast<char*>(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr);
        wanted.address_length = 16;
    }
    wanted.number = display;
    wanted.number_length = static_cast<unsigned short>(strlen(display));
    noCookie[0] = '\0';
    int file = OpenAuthority();
    FILE* entries = file >= 0 ? fdopen(file, "rb") : nullptr;
    if (entries == nullptr) {
        if (file >= 0) {
            close(file);
        }
        return nullptr;
    }
    // The watchdog ends the run if a read never returns. A file that grows
    // while it is read is read no further than the bound.
    Xauth* found = nullptr;
    readingAuthority = 1;
    while (found == nullptr && ftello(entries) <= kMostAuthorityBytes) {
        Xauth* entry = XauReadAuth(entries);
        if (entry == nullptr) {
            break;
        }
        if (EntryFits(*entry, wanted)) {
            found = entry;
        } else {
            XauDisposeAuth(entry);
        }
    }
    readingAuthority = 0;
    fclose(entries);
    return found;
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
    ArmWatchdog();
    bool local = host[0] == '\0' || strcmp(host, "unix") == 0;
    int fd = local ? ConnectLocal(number) : ConnectTcp(host, number);
    int error = errno;
    free(host);
    if (fd < 0 || DeadlineLeftMs() == 0) {
        if (fd >= 0) {
            close(fd);
        }
        DisarmWatchdog();
        TellWhy("no X server answers on %s: %s", name,
                fd >= 0 || DeadlineLeftMs() == 0 ? "not in time" : strerror(error));
        return nullptr;
    }
    watchedSocket = fd; // the setup is read with waits of xcb's own
    Xauth* cookie = FindCookie(fd, number);
    xcb_auth_info_t auth = {};
    if (cookie != nullptr) {
        auth = {cookie->name_length, cookie->name, cookie->data_length, cookie->data};
    }
    xcb_connection_t* c = ConnectQuietly(fd, cookie != nullptr ? &auth : nullptr);
    bool hadCookie = cookie != nullptr;
    if (hadCookie) {
        XauDisposeAuth(cookie);
    }
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c); // closes fd
        DisarmWatchdog();
        char why[200] = "";
        if (!hadCookie) {
            snprintf(why, sizeof why, " (no cookie for it%s%s)",
                     noCookie[0] != '\0' ? ": " : " in the authority file", noCookie);
        }
        TellWhy("the X server on %s did not take the connection%s", name, why);
        return nullptr;
    }
    return c;
}

void X11StopWatchdog() {
    DisarmWatchdog();
}
