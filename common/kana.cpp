#include "common/kana.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/dbcs.h"

// clang-format off
// JIS X 0201 katakana to JIS X 0208, in Shift-JIS; 0xA0 becomes the
// ideographic space and the sound marks their spacing full-width forms.
const unsigned char FULL_WIDTH_KANA[64][2] = {
    /* 0xA0 */ {0x81, 0x40}, {0x81, 0x42}, {0x81, 0x75}, {0x81, 0x76}, {0x81, 0x41}, {0x81, 0x45}, {0x83, 0x92}, {0x83, 0x40},
    /* 0xA8 */ {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46}, {0x83, 0x48}, {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87}, {0x83, 0x62},
    /* 0xB0 */ {0x81, 0x5B}, {0x83, 0x41}, {0x83, 0x43}, {0x83, 0x45}, {0x83, 0x47}, {0x83, 0x49}, {0x83, 0x4A}, {0x83, 0x4C},
    /* 0xB8 */ {0x83, 0x4E}, {0x83, 0x50}, {0x83, 0x52}, {0x83, 0x54}, {0x83, 0x56}, {0x83, 0x58}, {0x83, 0x5A}, {0x83, 0x5C},
    /* 0xC0 */ {0x83, 0x5E}, {0x83, 0x60}, {0x83, 0x63}, {0x83, 0x65}, {0x83, 0x67}, {0x83, 0x69}, {0x83, 0x6A}, {0x83, 0x6B},
    /* 0xC8 */ {0x83, 0x6C}, {0x83, 0x6D}, {0x83, 0x6E}, {0x83, 0x71}, {0x83, 0x74}, {0x83, 0x77}, {0x83, 0x7A}, {0x83, 0x7D},
    /* 0xD0 */ {0x83, 0x7E}, {0x83, 0x80}, {0x83, 0x81}, {0x83, 0x82}, {0x83, 0x84}, {0x83, 0x86}, {0x83, 0x88}, {0x83, 0x89},
    /* 0xD8 */ {0x83, 0x8A}, {0x83, 0x8B}, {0x83, 0x8C}, {0x83, 0x8D}, {0x83, 0x8F}, {0x83, 0x93}, {0x81, 0x4A}, {0x81, 0x4B},
};

// The voiced (dakuten) forms: the full-width code plus one.
const unsigned char VOICED_KANA[64][2] = {
    /* 0xA0 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xA8 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xB0 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {0x83, 0x4B}, {0x83, 0x4D},
    /* 0xB8 */ {0x83, 0x4F}, {0x83, 0x51}, {0x83, 0x53}, {0x83, 0x55}, {0x83, 0x57}, {0x83, 0x59}, {0x83, 0x5B}, {0x83, 0x5D},
    /* 0xC0 */ {0x83, 0x5F}, {0x83, 0x61}, {0x83, 0x64}, {0x83, 0x66}, {0x83, 0x68}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xC8 */ {' ', ' '}, {' ', ' '}, {0x83, 0x6F}, {0x83, 0x72}, {0x83, 0x75}, {0x83, 0x78}, {0x83, 0x7B}, {' ', ' '},
    /* 0xD0 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xD8 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
};

// The semi-voiced (handakuten) forms: the full-width code plus two.
const unsigned char SEMI_VOICED_KANA[64][2] = {
    /* 0xA0 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xA8 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xB0 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xB8 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xC0 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xC8 */ {' ', ' '}, {' ', ' '}, {0x83, 0x70}, {0x83, 0x73}, {0x83, 0x76}, {0x83, 0x79}, {0x83, 0x7C}, {' ', ' '},
    /* 0xD0 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
    /* 0xD8 */ {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '},
};
// clang-format on

namespace {

constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

bool IsBlank(const unsigned char* entry) {
    return entry[0] == ' ';
}

// Writes the character at src[i], a trail byte or not, widened, and a NUL
// behind it; returns the position of that NUL. *joined tells whether it took
// in the sound mark after it. Two bytes are always stored and the NUL lands
// behind what counts, so nothing goes past it; the choice is made by
// selection, since text that mixes character sizes defeats branch prediction.
// A sound mark never joins a mark behind it: the tables are blank for both.
char* WidenByte(char* dest, const unsigned char* src, size_t i, bool trail, bool* joined) {
    unsigned char byte = src[i];
    unsigned char next = src[i + 1]; // the NUL behind the last byte
    bool kana = !trail && byte >= 0xA0 && byte <= 0xDF;
    size_t index = (byte - 0xA0u) & 0x3Fu;
    bool voiced = kana && next == kVoicedMark && !IsBlank(VOICED_KANA[index]);
    bool semiVoiced = kana && next == kSemiVoicedMark && !IsBlank(SEMI_VOICED_KANA[index]);
    const unsigned char* code = voiced       ? VOICED_KANA[index]
                                : semiVoiced ? SEMI_VOICED_KANA[index]
                                             : FULL_WIDTH_KANA[index];
    dest[0] = static_cast<char>(kana ? code[0] : byte);
    dest[1] = static_cast<char>(kana ? code[1] : 0);
    size_t length = kana ? 2 : 1;
    dest[length] = '\0';
    *joined = voiced || semiVoiced;
    return dest + length;
}

} // namespace

// Groups of eight bytes with no half-width katakana of their own are copied
// at once; the output is terminated behind each group and each character.
char* StrWidenHalfKanaDbcs(char* dest, const char* src) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    bool markTaken = false; // the byte ahead is a sound mark already written
    *dest = '\0';
    WalkGroups(bytes, strlen(src), [&](size_t at, size_t size, uint64_t trails) {
        const unsigned char* in = bytes + at;
        if (size == 8 && (HalfKanaLanes(LoadGroup(in, 8)) & ~SpreadBits(trails)) == 0) {
            memcpy(dest, in, 8);
            dest += 8;
            *dest = '\0';
            return;
        }
        char* out = dest; // a local, which the byte stores cannot alias
        for (size_t j = 0; j < size; j++) {
            if (markTaken) {
                markTaken = false;
                continue;
            }
            out = WidenByte(out, bytes, at + j, ((trails >> j) & 1u) != 0, &markTaken);
        }
        dest = out;
    });
    return dest;
}
