#include "common/textclean.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/dbcs.h"

namespace {

// Lanes of a word's bytes that a blanking transform turns into blanks.
using BlankLanes = uint64_t (*)(uint64_t word);

uint64_t QuoteLanes(uint64_t word) {
    return EqualLanes(word, '"');
}
uint64_t ControlLanes(uint64_t word) {
    return RangeLanes(word, 0x00, 0x1F);
}

// Copies src with the bytes that Blank picks, trail bytes aside, made blanks.
// The output has the source's length.
template <BlankLanes Blank> char* BlankDbcs(char* dest, const char* src) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    auto* out = reinterpret_cast<unsigned char*>(dest);
    size_t n = strlen(src);
    WalkGroups(bytes, n, [&](size_t at, size_t size, uint64_t trails) {
        uint64_t word = LoadGroup(bytes + at, size);
        uint64_t blanks = LaneBytes(Blank(word) & ~SpreadBits(trails));
        StoreGroup(out + at, (word & ~blanks) | (kEveryByte * ' ' & blanks), size);
    });
    dest[n] = '\0';
    return dest + n;
}

// Writes what a transform makes of byte i of src at out, given whether it is
// a trail byte; returns the position behind what it wrote. src[i + 1] may be
// read: it is the NUL behind the last byte.
using PutByte = char* (*)(char* out, const unsigned char* src, size_t i, bool trail);

// Whether a whole group of eight bytes, trail lanes as given, comes out as it
// went in, so that it can be copied at once.
using GroupUnchanged = bool (*)(uint64_t word, uint64_t trailLanes, const unsigned char* after);

// Copies src by the walk: groups that come out unchanged at once, the others
// byte by byte through Put. Put decides without branching, and may store more
// bytes than it keeps as long as they fit the transform's bound; the next
// write or the final NUL covers them.
template <GroupUnchanged Unchanged, PutByte Put> char* CopyDbcs(char* dest, const char* src) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    WalkGroups(bytes, strlen(src), [&](size_t at, size_t size, uint64_t trails) {
        const unsigned char* in = bytes + at;
        if (size == 8 && Unchanged(LoadGroup(in, 8), SpreadBits(trails), in + 8)) {
            memcpy(dest, in, 8);
            dest += 8;
            return;
        }
        char* out = dest; // a local, which the byte stores cannot alias
        for (size_t j = 0; j < size; j++) {
            out = Put(out, bytes, at + j, ((trails >> j) & 1u) != 0);
        }
        dest = out;
    });
    *dest = '\0';
    return dest;
}

// Escaping changes nothing where no trail byte is a backslash and no double
// quote follows any byte.
bool NothingToEscape(uint64_t word, uint64_t trailLanes, const unsigned char* after) {
    return (EqualLanes(word, '\\') & trailLanes) == 0 && EqualLanes(word, '"') == 0 &&
           *after != '"';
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
    return BlankDbcs<QuoteLanes>(dest, src);
}

char* StrBlankControlsDbcs(char* dest, const char* src) {
    return BlankDbcs<ControlLanes>(dest, src);
}

// Every byte is stored and the output moves on past the ones kept, with no
// branch: kana are too common in Japanese text to predict.
char* StrDropHalfKanaDbcs(char* dest, const char* src) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    WalkGroups(bytes, strlen(src), [&](size_t at, size_t size, uint64_t trails) {
        uint64_t dropped = PackLanes(HalfKanaLanes(LoadGroup(bytes + at, size))) & ~trails;
        char* out = dest; // a local, which the byte stores cannot alias
        auto keep = [&](size_t count) {
            for (size_t j = 0; j < count; j++) {
                *out = static_cast<char>(bytes[at + j]);
                out += ((dropped >> j) & 1u) ^ 1u;
            }
        };
        if (size == 8) {
            keep(8); // a constant count, so that whole groups unroll
        } else {
            keep(size);
        }
        dest = out;
    });
    *dest = '\0';
    return dest;
}

char* StrEscapeTrailDbcs(char* dest, const char* src) {
    return CopyDbcs<NothingToEscape, EscapeTrail>(dest, src);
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
