#include "platform/lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/deadline.h"
#include "platform/notefile.h"
#include "platform/tell.h"

namespace {

constexpr char kLockFile[] = "lock";
constexpr int32_t kRunOwnMs = DEADLINE_RUN_MS / 2; // never spent waiting
constexpr int32_t kPollMs = 5;                     // how soon a freed lock is seen

int held = -1; // the locked file, or -1

// The lock's file in the user's folder; -1 when there is none to be had.
int OpenLockFile() {
    int folder = NoteFileFolder(true);
    if (folder < 0) {
        return -1;
    }
    int file =
        openat(folder, kLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    close(folder);
    struct stat status = {};
    if (file >= 0 &&
        (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())) {
        close(file);
        file = -1;
    }
    return file;
}

} // namespace

bool LockTake() {
    if (held >= 0) {
        return true;
    }
    // Only a folder of the user's alone can hold the lock: in a shared one
    // such as /tmp, any other user could take it first and hold it for ever.
    int file = OpenLockFile();
    if (file < 0) {
        TellWhy("none: $XDG_RUNTIME_DIR names no folder of this user's to hold it, so runs "
                "at the same time are not kept apart");
        return true;
    }
    int64_t start = DeadlineNowMs();
    bool waited = false;
    while (flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            TellWhy("none: %s, so runs at the same time are not kept apart", strerror(errno));
            close(file);
            return true;
        }
        int32_t left = DeadlineLeftMs() - kRunOwnMs;
        if (left <= 0) {
            TellWhy("gave up after %d ms: another deskslim runs",
                    static_cast<int>(DeadlineNowMs() - start));
            close(file);
            return false;
        }
        DeadlineSleep(std::min(left, kPollMs));
        waited = true;
    }
    held = file;
    if (waited) {
        TellWhy("taken after waiting %d ms for another deskslim",
                static_cast<int>(DeadlineNowMs() - start));
    } else {
        TellWhy("taken");
    }
    return true;
}

void LockRelease() {
    if (held >= 0) {
        close(held);
        held = -1;
    }
}
