// The one sink of what a run tells: quiet unless "--verbose" asked for it,
// and then standard error only.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/pm.h"
#include "platform/tell.h"

namespace {

constexpr size_t kLineSize = 512; // a longer line is cut

bool telling = false;
char why[kLineSize / 2]; // a reason is a few words: longer ones are cut

// The length of the UTF-8 character at text (of at most left bytes), with
// its code point, or 0 when no well-formed character starts there: a
// stray byte, a cut, an overlong form or a surrogate.
size_t DecodeUtf8(const unsigned char* text, size_t left, uint32_t* code) {
    unsigned char lead = text[0];
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    if (length == 0 || length > left) {
        return 0;
    }
    uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (text[i] & 0x3F);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return length;
}

// Control characters (C0, DEL, C1) and the formatting characters that
// turn the direction of the text around it: a terminal acts on them.
bool ActsOnTerminal(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// Texts from outside (a window's title, an argument) could hold a
// terminal's control sequences or turn the line around: each character
// that acts on the terminal, and each byte that is no UTF-8 (a raw C1
// byte of an 8-bit title among them), becomes '?'. Returns the new length.
size_t MakeHarmless(char* line, size_t length) {
    auto* text = reinterpret_cast<unsigned char*>(line);
    size_t out = 0;
    for (size_t at = 0; at < length;) {
        uint32_t code = 0;
        size_t size = DecodeUtf8(text + at, length - at, &code);
        if (size == 0 || ActsOnTerminal(code)) {
            text[out++] = '?';
            at += size == 0 ? 1 : size;
            continue;
        }
        memmove(text + out, text + at, size);
        out += size;
        at += size;
    }
    return out;
}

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
    length = MakeHarmless(line, length);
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

void TellFrameStep(const char* format, ...) {
    if (!telling) {
        return;
    }
    char step[sizeof why];
    va_list arguments;
    va_start(arguments, format);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_start is right above
    int told = vsnprintf(step, sizeof step, format, arguments);
    va_end(arguments);
    if (told >= 0) {
        WinTell("frame: %s", step);
    }
}

const char* TellTakeWhy() {
    static char taken[sizeof why];
    memcpy(taken, why, sizeof why);
    why[0] = '\0';
    return taken;
}
