#include "common/textclean.h"

#include <cstring>

#include "common/dbcs.h"

namespace {

// Writes what a transform makes of byte i of src, a trail byte or not, at
// out; returns the position behind what it wrote. src[i + 1] may be read: it
// is the NUL behind the last byte. A routine may store more bytes than it
// keeps, as long as what it stores fits the transform's bound; the caller's
// next write or the final NUL covers them.
using PutByte = char* (*)(char* out, const unsigned char* src, size_t i, bool trail);

// Copies src through Put by the double-byte walk. Put decides without
// branching, since text that mixes one- and two-byte characters defeats
// branch prediction.
template <PutByte Put> char* CopyDbcs(char* dest, const char* src) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    size_t n = strlen(src);
    bool trail = false;
    for (size_t i = 0; i < n; i++) {
        dest = Put(dest, bytes, i, trail);
        trail = TrailFollows(trail, bytes[i]);
    }
    *dest = '\0';
    return dest;
}

char* BlankQuote(char* out, const unsigned char* src, size_t i, bool trail) {
    *out = static_cast<char>(!trail && src[i] == '"' ? ' ' : src[i]);
    return out + 1;
}

char* BlankControl(char* out, const unsigned char* src, size_t i, bool trail) {
    *out = static_cast<char>(!trail && src[i] < 0x20 ? ' ' : src[i]);
    return out + 1;
}

char* DropHalfKana(char* out, const unsigned char* src, size_t i, bool trail) {
    *out = static_cast<char>(src[i]);
    return out + (trail || src[i] < 0xA0 || src[i] > 0xDF ? 1 : 0);
}

// A trail backslash is doubled; a blank goes behind a trail byte that is a
// lead-byte value or a backslash when a double quote follows. Output never
// outruns twice the input, so the three bytes stored stay within 2n + 1.
char* EscapeTrail(char* out, const unsigned char* src, size_t i, bool trail) {
    unsigned char byte = src[i];
    bool quoteFollows = src[i + 1] == '"';
    bool backslash = trail && byte == '\\';
    bool blank = trail && IsLeadByte(byte) && quoteFollows;
    out[0] = static_cast<char>(byte);
    out[1] = backslash ? '\\' : ' ';
    out[2] = ' ';
    return out + 1 + (backslash || blank ? 1 : 0) + (backslash && quoteFollows ? 1 : 0);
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
    return CopyDbcs<EscapeTrail>(dest, src);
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
