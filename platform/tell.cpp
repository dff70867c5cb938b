// The one sink of what a run tells: quiet unless "--verbose" asked for it,
// and then standard error only.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/pm.h"
#include "platform/tell.h"

namespace {

constexpr size_t kLineSize = 512; // a longer line is cut

bool telling = false;
char why[kLineSize / 2]; // a reason is a few words: longer ones are cut

void WriteAll(const char* text, size_t length) {
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0) {
            return; // nothing to be done about a closed standard error
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

} // namespace

extern "C" {

void WinSetVerbose(BOOL verbose) {
    telling = verbose != 0;
}

void WinTell(const char* format, ...) {
    if (!telling) {
        return;
    }
    char line[kLineSize];
    static const char kPrefix[] = "deskslim: ";
    memcpy(line, kPrefix, sizeof kPrefix - 1);
    size_t room = sizeof line - (sizeof kPrefix - 1) - 1; // and the new line
    va_list arguments;
    va_start(arguments, format);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_start is right above
    int told = vsnprintf(line + sizeof kPrefix - 1, room, format, arguments);
    va_end(arguments);
    if (told < 0) {
        return;
    }
    size_t length = sizeof kPrefix - 1 + std::min(static_cast<size_t>(told), room - 1);
    // Texts from outside (a window's title, an argument) could hold a
    // terminal's control sequences: no control byte reaches the terminal.
    for (size_t i = 0; i < length; i++) {
        auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte == 0x7F) {
            line[i] = '?';
        }
    }
    line[length++] = '\n';
    WriteAll(line, length);
}

} // extern "C"

bool TellWanted() {
    return telling;
}

bool TellWhy(const char* format, ...) {
    if (!telling) {
        return false;
    }
    va_list arguments;
    va_start(arguments, format);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_start is right above
    if (vsnprintf(why, sizeof why, format, arguments) < 0) {
        why[0] = '\0';
    }
    va_end(arguments);
    return false;
}

const char* TellTakeWhy() {
    static char taken[sizeof why];
    memcpy(taken, why, sizeof why);
    why[0] = '\0';
    return taken;
}
