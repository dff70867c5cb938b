#include "platform/lock.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/deadline.h"
#include "platform/tell.h"
#include "platform/userfolder.h"

namespace {

constexpr char kLockFile[] = "lock";
constexpr int32_t kRunOwnMs = DEADLINE_RUN_MS / 2; // never spent waiting
constexpr int32_t kPollMs = 5;                     // how soon a freed lock is seen
// A run binds its name and listens on it at once: a name bound for longer
// without a listener is no run's.
constexpr int32_t kSilentHolderMs = 100;

int held = -1;    // the locked file or the bound socket, or -1
char reason[192]; // why the file could not be the lock

// How waiting for the lock ended.
enum class Wait { Taken, Passed, GaveUp };

struct Waited {
    int64_t start;
    bool waited;
};

// The time a run may still wait for the lock; 0 once it must give up.
int32_t WaitLeft() {
    return std::max(DeadlineLeftMs() - kRunOwnMs, 0);
}

// The lock's file in the user's folder; -1, with the reason kept, when
// there is none to be had.
int OpenLockFile() {
    TellTakeWhy();
    int folder = UserFolderOpen(true);
    if (folder < 0) {
        snprintf(reason, sizeof reason, "%s", TellTakeWhy());
        return -1;
    }
    int file =
        openat(folder, kLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    int error = errno;
    char path[96];
    if (!UserFolderPath(kLockFile, path, sizeof path)) {
        snprintf(path, sizeof path, "deskslim/%s", kLockFile);
    }
    struct stat status = {};
    if (file < 0) {
        // ELOOP: a link; EISDIR: a folder. What is there says it best.
        if (fstatat(folder, kLockFile, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(status.st_mode)) {
            snprintf(reason, sizeof reason, "%s is %s", path, UserFolderKindOf(status.st_mode));
        } else {
            snprintf(reason, sizeof reason, "%s: %s", path, strerror(error));
        }
    } else if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
               status.st_uid != geteuid()) {
        if (S_ISREG(status.st_mode)) {
            snprintf(reason, sizeof reason, "%s is user %u's", path,
                     static_cast<unsigned>(status.st_uid));
        } else {
            snprintf(reason, sizeof reason, "%s is %s", path, UserFolderKindOf(status.st_mode));
        }
        close(file);
        file = -1;
    }
    close(folder);
    return file;
}

Wait LockFile(int file, Waited* waited) {
    while (flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            TellWhy("none: %s, so runs at the same time are not kept apart", strerror(errno));
            close(file);
            return Wait::Passed;
        }
        int32_t left = WaitLeft();
        if (left == 0) {
            close(file);
            return Wait::GaveUp;
        }
        DeadlineSleep(std::min(left, kPollMs));
        waited->waited = true;
    }
    held = file;
    return Wait::Taken;
}

// The abstract name of this user's lock on this desktop: the user's id,
// and a hash (FNV-1a) of the variables that name the desktop, so that
// runs on two desktops of one user do not wait for each other.
socklen_t NameOfLock(sockaddr_un* address, char* name, size_t size) {
    const char* variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK",
                               "DBUS_SESSION_BUS_ADDRESS"};
    uint64_t hash = 0xcbf29ce484222325U;
    for (const char* variable : variables) {
        const char* value = getenv(variable);
        for (const char* at = value != nullptr ? value : ""; *at != '\0'; at++) {
            hash = (hash ^ static_cast<unsigned char>(*at)) * 0x100000001b3U;
        }
        hash = (hash ^ 0xFF) * 0x100000001b3U; // between two values
    }
    snprintf(name, size, "deskslim-%u-%016" PRIx64, static_cast<unsigned>(geteuid()), hash);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    size_t length = std::min(strlen(name), sizeof address->sun_path - 1);
    memcpy(address->sun_path + 1, name, length); // sun_path[0] stays 0: abstract
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Who holds the name: true, with the socket left in *probe, when a run of
// this user listens on it; false, with the reason told, when another user
// does. *probe is -1 when no one listens (yet).
bool HolderIsOwn(const sockaddr_un& address, socklen_t size, const char* name, int* probe) {
    *probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (*probe < 0 || connect(*probe, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        if (*probe >= 0) {
            close(*probe);
        }
        *probe = -1;
        return true;
    }
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (getsockopt(*probe, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid()) {
        return true;
    }
    TellWhy("none: the name %s is held by user %u, so runs at the same time are not kept "
            "apart",
            name, static_cast<unsigned>(peer.uid));
    close(*probe);
    *probe = -1;
    return false;
}

Wait LockOnName(char* name, size_t nameSize, Waited* waited) {
    sockaddr_un address = {};
    socklen_t size = NameOfLock(&address, name, nameSize);
    int64_t silentSince = -1;
    for (;;) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(fd, SOMAXCONN) == 0) {
            held = fd;
            return Wait::Taken;
        }
        int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        if (error != EADDRINUSE) {
            TellWhy("none: the name %s: %s, so runs at the same time are not kept apart", name,
                    strerror(error));
            return Wait::Passed;
        }
        int probe = -1;
        if (!HolderIsOwn(address, size, name, &probe)) {
            return Wait::Passed;
        }
        int32_t left = WaitLeft();
        if (left == 0) {
            if (probe >= 0) {
                close(probe);
            }
            return Wait::GaveUp;
        }
        waited->waited = true;
        if (probe >= 0) {
            // A run of this user's: its socket hangs up when it ends.
            silentSince = -1;
            DeadlinePoll(probe, POLLIN, left);
            close(probe);
            continue;
        }
        int64_t now = DeadlineNowMs();
        silentSince = silentSince < 0 ? now : silentSince;
        if (now - silentSince >= kSilentHolderMs) {
            TellWhy("none: the name %s is held by a socket that no run listens on, so runs at "
                    "the same time are not kept apart",
                    name);
            return Wait::Passed;
        }
        DeadlineSleep(std::min(left, kPollMs));
    }
}

} // namespace

bool LockTake() {
    if (held >= 0) {
        return true;
    }
    // Only a folder of the user's alone can hold the lock's file: in a
    // shared one such as /tmp, any other user could take it first and hold
    // it for ever. Without one, the lock is an abstract name.
    Waited waited = {DeadlineNowMs(), false};
    int file = OpenLockFile();
    const char* form = "";
    char name[64] = "";
    Wait wait = Wait::Passed;
    if (file >= 0) {
        wait = LockFile(file, &waited);
    } else {
        form = reason;
        wait = LockOnName(name, sizeof name, &waited);
    }
    auto spent = static_cast<int>(DeadlineNowMs() - waited.start);
    switch (wait) {
    case Wait::GaveUp:
        return TellWhy("gave up after %d ms: another deskslim runs", spent);
    case Wait::Passed: {
        char why[256];
        snprintf(why, sizeof why, "%s", TellTakeWhy());
        if (form[0] != '\0') {
            TellWhy("%s (no lock file: %s)", why, form);
        } else {
            TellWhy("%s", why);
        }
        return true;
    }
    case Wait::Taken:
        break;
    }
    char how[320] = "";
    if (form[0] != '\0') {
        snprintf(how, sizeof how, " as the abstract name %s, since %s", name, form);
    }
    if (waited.waited) {
        TellWhy("taken after waiting %d ms for another deskslim%s", spent, how);
    } else {
        TellWhy("taken%s", how);
    }
    return true;
}

void LockRelease() {
    if (held >= 0) {
        close(held);
        held = -1;
    }
}
