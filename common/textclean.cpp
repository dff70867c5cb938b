#include "common/textclean.h"

#include <cstring>

#include "common/dbcs.h"

namespace {

// Writes what a transform makes of a byte that is not a trail byte; returns
// the position behind what it wrote.
using PutByte = char* (*)(char* out, char byte);

// Copies src by the double-byte walk, trail bytes unchanged, every other byte
// through Put.
template <PutByte Put> char* CopyDbcs(char* dest, const char* src) {
    size_t n = strlen(src);
    for (size_t i = 0; i < n;) {
        dest = Put(dest, src[i]);
        if (DbcsCharSize(src, i, n) == 2) {
            *dest++ = src[i + 1];
            i++;
        }
        i++;
    }
    *dest = '\0';
    return dest;
}

char* BlankQuote(char* out, char byte) {
    *out = byte == '"' ? ' ' : byte;
    return out + 1;
}

char* BlankControl(char* out, char byte) {
    *out = static_cast<unsigned char>(byte) < 0x20 ? ' ' : byte;
    return out + 1;
}

char* DropHalfKana(char* out, char byte) {
    auto b = static_cast<unsigned char>(byte);
    if (b >= 0xA0 && b <= 0xDF) {
        return out;
    }
    *out = byte;
    return out + 1;
}

} // namespace

char* StrDoubleBackslash(char* dest, const char* src) {
    for (; *src != '\0'; src++) {
        *dest++ = *src;
        if (*src == '\\') {
            *dest++ = '\\';
        }
    }
    *dest = '\0';
    return dest;
}

char* StrBlankQuotesDbcs(char* dest, const char* src) {
    return CopyDbcs<BlankQuote>(dest, src);
}

char* StrBlankControlsDbcs(char* dest, const char* src) {
    return CopyDbcs<BlankControl>(dest, src);
}

char* StrDropHalfKanaDbcs(char* dest, const char* src) {
    return CopyDbcs<DropHalfKana>(dest, src);
}

char* StrEscapeTrailDbcs(char* dest, const char* src) {
    size_t n = strlen(src);
    for (size_t i = 0; i < n; i++) {
        *dest++ = src[i];
        if (DbcsCharSize(src, i, n) == 1) {
            continue;
        }
        char trail = src[++i];
        bool quoteFollows = src[i + 1] == '"'; // src[n] is the NUL
        *dest++ = trail;
        if (IsLeadByte(static_cast<unsigned char>(trail)) && quoteFollows) {
            *dest++ = ' ';
        }
        if (trail == '\\') {
            *dest++ = '\\';
            if (quoteFollows) {
                *dest++ = ' ';
            }
        }
    }
    *dest = '\0';
    return dest;
}

size_t StrLength(const char* text) {
    return strlen(text);
}

char* StrCopyEnd(char* dest, const char* src) {
    return stpcpy(dest, src);
}

char* StrFindChar(const char* text, char c) {
    return c == '\0' ? nullptr : const_cast<char*>(strchr(text, c));
}
