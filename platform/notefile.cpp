#include "platform/notefile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop.h"
#include "platform/userfolder.h"

namespace {

constexpr int kMostDigits = 5; // a width needs no more

// The file's name within the folder: the desktop's name, which must be a
// plain word, and the target in hexadecimal.
bool FileName(const char* desktop, uint64_t target, char* name, size_t size) {
    size_t length = 0;
    for (; desktop[length] != '\0'; length++) {
        char c = desktop[length];
        bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain || length >= 32) {
            return false;
        }
    }
    if (length == 0) {
        return false;
    }
    int written = snprintf(name, size, "%s-%016" PRIx64, desktop, target);
    return written > 0 && static_cast<size_t>(written) < size;
}

} // namespace

namespace {

// The width at text, up to the byte stop; false unless it is a plain
// decimal number of at most five digits.
bool ParseWidth(const char** text, char stop, int32_t* width) {
    const char* at = *text;
    int32_t value = 0;
    for (; *at >= '0' && *at <= '9' && at - *text < kMostDigits; at++) {
        value = value * 10 + (*at - '0');
    }
    if (at == *text || *at != stop) {
        return false;
    }
    *width = value;
    *text = at + 1;
    return true;
}

bool ReadNoteFile(int folder, const char* name, FRAMENOTE* note) {
    int file = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    struct stat status = {};
    char text[32] = {};
    ssize_t got = -1;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid()) {
        got = read(file, text, sizeof text - 1);
    }
    close(file);
    if (got <= 0) {
        return false;
    }
    const char* at = text;
    FRAMENOTE kept = {};
    if (!ParseWidth(&at, ' ', &kept.cxBefore) || !ParseWidth(&at, '\n', &kept.cxAfter) ||
        at != text + got) {
        return false;
    }
    *note = kept;
    return true;
}

// Writes the file anew under another name and renames it into place, so
// that a reader never sees half of it.
bool WriteNoteFile(int folder, const char* name, const FRAMENOTE* note) {
    char text[32];
    int length = snprintf(text, sizeof text, "%d %d\n", note->cxBefore, note->cxAfter);
    char temporary[96];
    int named = snprintf(temporary, sizeof temporary, ".%s.%ld", name, static_cast<long>(getpid()));
    if (length <= 0 || named <= 0 || static_cast<size_t>(named) >= sizeof temporary) {
        return false;
    }
    unlinkat(folder, temporary, 0); // left by an earlier process of the same number
    int file =
        openat(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        return false;
    }
    // Whatever the umask, the file is the user's to read and write.
    bool written =
        fchmod(file, 0600) == 0 && write(file, text, static_cast<size_t>(length)) == length;
    written = close(file) == 0 && written;
    if (written && renameat(folder, temporary, folder, name) == 0) {
        return true;
    }
    unlinkat(folder, temporary, 0);
    return false;
}

} // namespace

bool NoteFileRead(const char* desktop, uint64_t target, FRAMENOTE* note) {
    char name[64];
    if (!FileName(desktop, target, name, sizeof name)) {
        return false;
    }
    int folder = UserFolderOpen(false);
    if (folder < 0) {
        return false;
    }
    bool found = ReadNoteFile(folder, name, note);
    close(folder);
    return found;
}

bool NoteFileKeep(const char* desktop, uint64_t target, const FRAMENOTE* note) {
    char name[64];
    bool forget = DeskNoteIsNone(*note);
    if (!FileName(desktop, target, name, sizeof name)) {
        return false;
    }
    int folder = UserFolderOpen(!forget);
    if (folder < 0) {
        return forget; // no folder: nothing to forget
    }
    bool done = forget ? unlinkat(folder, name, 0) == 0 || errno == ENOENT
                       : WriteNoteFile(folder, name, note);
    close(folder);
    return done;
}
