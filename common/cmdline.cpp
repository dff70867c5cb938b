/*
 * Turns a command line into name and value pairs and reports each to a callback. The program's
 * directory goes first, under the name /PATH, followed by the arguments in order. Options pass
 * through SplitOption into one stack buffer that the next option overwrites, so a callback must
 * copy what it wants to keep. Other arguments are handed over whole, with an empty name.
 */
#include "common/cmdline.h"

#include <cstring>

#include "common/language.h"
#include "platform/pm.h"

namespace {

constexpr size_t kMaxDirectoryPart = 255;

bool IsOption(const char* argument) {
    return argument[0] == '-' || argument[0] == '/';
}

// Copies an option argument into buffer, at most SCAN_BUFFER_SIZE - 1 bytes,
// splits it at its first ':' and upper-cases the name. Returns the value.
const char* SplitOption(const char* argument, char* buffer) {
    size_t length = strnlen(argument, SCAN_BUFFER_SIZE - 1);
    memcpy(buffer, argument, length);
    buffer[length] = '\0';
    // Without a colon the value is the empty string at the terminator. /size:Ab gives /SIZE and
    // Ab, as the upper-casing stops at the NUL put over the colon.
    const char* value = buffer + length;
    char* colon = strchr(buffer, ':');
    if (colon != nullptr) {
        *colon = '\0';
        value = colon + 1;
    }
    StrUpperDbcs(buffer);
    return value;
}

} // namespace

void ScanCommandLine(int32_t argc, char** argv, ScanCallback callback, uintptr_t user) {
    if (argv == nullptr) {
        argc = 0;
    }
    char buffer[SCAN_BUFFER_SIZE];
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    GetProgramDir(program, buffer, sizeof buffer);
    if (callback != nullptr) {
        callback(user, SCAN_MSG_ARGUMENT, "/PATH", buffer);
    }
    for (int32_t i = 1; i < argc; i++) {
        DosSleep(0);
        char* argument = argv[i];
        if (argument == nullptr) {
            continue;
        }
        if (IsOption(argument)) {
            // Written into the caller's string, which must be writable; -x and /x thus arrive
            // under one name.
            argument[0] = '/';
            const char* value = SplitOption(argument, buffer);
            if (callback != nullptr) {
                callback(user, SCAN_MSG_ARGUMENT, buffer, value);
            }
        } else if (callback != nullptr) {
            callback(user, SCAN_MSG_ARGUMENT, "", argument);
        }
    }
}

int32_t GetProgramDir(const char* path, char* dest, int32_t capacity) {
    if (dest == nullptr || capacity <= 0) {
        return 0;
    }
    if (path == nullptr) {
        path = "";
    }
    // For C:\OS2\X.EXE drive is 2 and directory ends at 5, so the first 7 bytes, C:\OS2\, are
    // copied.
    size_t drive = path[0] != '\0' && path[1] == ':' ? 2 : 0;
    // The drive and directory parts stand together at the start of the path.
    size_t directory = 0;
    for (size_t i = drive; path[i] != '\0'; i++) {
        if (path[i] == '\\' || path[i] == '/') {
            directory = i + 1 - drive;
        }
    }
    if (directory > kMaxDirectoryPart) {
        directory = kMaxDirectoryPart;
    }
    size_t length = drive + directory;
    if (length > static_cast<size_t>(capacity) - 1) {
        length = static_cast<size_t>(capacity) - 1;
    }
    memcpy(dest, path, length);
    dest[length] = '\0';
    return static_cast<int32_t>(length);
}

// A null pointer equals nothing, not even another null.
int StrEqual(const char* a, const char* b) {
    return a != nullptr && b != nullptr && strcmp(a, b) == 0 ? 1 : 0;
}
