// The one sink of what a run tells: quiet unless "--verbose" asked for it,
// and then standard error only. The desktop is chosen before the command
// line is read, so what is told until then waits in a fixed buffer.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/pm.h"

namespace {

enum class Verbosity { undecided, on, off };

constexpr size_t kLineSize = 512;  // a longer line is cut
constexpr size_t kHeldSize = 4096; // lines told before the decision

Verbosity verbosity = Verbosity::undecided;
char held[kHeldSize];
size_t heldLength = 0;
bool heldCut = false;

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
    if (verbosity != Verbosity::undecided) {
        return;
    }
    verbosity = verbose != 0 ? Verbosity::on : Verbosity::off;
    if (verbosity == Verbosity::on) {
        WriteAll(held, heldLength);
        if (heldCut) {
            static const char kCut[] = "deskslim: (more was told than could be held)\n";
            WriteAll(kCut, sizeof kCut - 1);
        }
    }
    heldLength = 0;
}

void WinTell(const char* format, ...) {
    if (verbosity == Verbosity::off) {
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
    if (verbosity == Verbosity::on) {
        WriteAll(line, length);
    } else if (heldLength + length <= sizeof held) {
        memcpy(held + heldLength, line, length);
        heldLength += length;
    } else {
        heldCut = true;
    }
}

} // extern "C"
