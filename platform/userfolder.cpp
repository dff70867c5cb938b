/*
 * Opens the per-user folder in two steps, each judged on an open descriptor and not on a path.
 * OpenRuntime vets $XDG_RUNTIME_DIR, then UserFolderOpen makes or opens kFolder relative to that
 * descriptor and checks owner and mode. Failures leave a reason through TellWhy and return -1 with
 * the descriptors closed. UserFolderPath only builds text, so its result means something only
 * after UserFolderOpen has succeeded.
 */
#include "platform/userfolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tell.h"

namespace {

constexpr char kFolder[] = "deskslim";

// The runtime folder, if no other user can change what is in it.
int OpenRuntime(const char** path) {
    // Points into the environment and is not copied; the caller uses it only to word its reasons.
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    *path = runtime;
    if (runtime == nullptr || runtime[0] == '\0') {
        TellWhy("$XDG_RUNTIME_DIR is unset");
        return -1;
    }
    // A relative path would change its meaning with the working directory.
    if (runtime[0] != '/') {
        TellWhy("$XDG_RUNTIME_DIR=%s is no absolute path", runtime);
        return -1;
    }
    int folder = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        TellWhy("$XDG_RUNTIME_DIR=%s: %s", runtime, strerror(errno));
        return -1;
    }
    struct stat status = {};
    bool usable = false;
    if (fstat(folder, &status) != 0) {
        TellWhy("$XDG_RUNTIME_DIR=%s: %s", runtime, strerror(errno));
    } else if (status.st_uid != geteuid()) {
        TellWhy("$XDG_RUNTIME_DIR=%s is user %u's, not this user's", runtime,
                static_cast<unsigned>(status.st_uid));
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        TellWhy("$XDG_RUNTIME_DIR=%s: other users can write in it", runtime);
    } else {
        usable = true;
    }
    if (!usable) {
        close(folder);
        return -1;
    }
    return folder;
}

} // namespace

// Links are recognized only in a mode read without following them, as fstatat does below.
const char* UserFolderKindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "a file";
}

int UserFolderOpen(bool make) {
    const char* runtime = nullptr;
    int parent = OpenRuntime(&runtime);
    if (parent < 0) {
        return -1;
    }
    // EEXIST is fine here: whatever holds the name is judged after the open. The umask cuts 0700,
    // so 0277 would leave 0500, which the fchmod below widens again.
    if (make && mkdirat(parent, kFolder, 0700) != 0 && errno != EEXIST) {
        TellWhy("%s/%s cannot be made: %s", runtime, kFolder, strerror(errno));
        close(parent);
        return -1;
    }
    int folder = openat(parent, kFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Kept now because the fstatat below can overwrite errno.
    int error = errno;
    struct stat status = {};
    if (folder < 0 || fstat(folder, &status) != 0) {
        // What is there instead, if anything.
        if (fstatat(parent, kFolder, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(status.st_mode)) {
            TellWhy("%s/%s is %s", runtime, kFolder, UserFolderKindOf(status.st_mode));
        } else if (error != ENOENT || make) {
            // Without make, ENOENT just means nothing has been kept yet and gets the plainer
            // wording below.
            TellWhy("%s/%s: %s", runtime, kFolder, strerror(error));
        } else {
            TellWhy("%s/%s is not there", runtime, kFolder);
        }
        if (folder >= 0) {
            close(folder);
        }
        close(parent);
        return -1;
    }
    // The open folder no longer depends on its parent's descriptor.
    close(parent);
    if (status.st_uid != geteuid()) {
        TellWhy("%s/%s is user %u's, not this user's", runtime, kFolder,
                static_cast<unsigned>(status.st_uid));
        close(folder);
        return -1;
    }
    // A umask may have taken bits away; the folder is this user's own.
    if ((status.st_mode & 0777) != 0700 && fchmod(folder, 0700) != 0) {
        TellWhy("%s/%s cannot be made private: %s", runtime, kFolder, strerror(errno));
        close(folder);
        return -1;
    }
    return folder;
}

bool UserFolderPath(const char* name, char* path, size_t size) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) {
        return false;
    }
    int written = snprintf(path, size, "%s/%s/%s", runtime, kFolder, name);
    // snprintf's count leaves out the final null: "/run/user/1000/deskslim/lock" is 28 characters
    // and needs a size of 29.
    return written > 0 && static_cast<size_t>(written) < size;
}
