// The lead-byte rule and the double-byte walk that every double-byte-aware
// routine of the library goes by. Internal to the library.
#ifndef DESKSLIM_COMMON_DBCS_H
#define DESKSLIM_COMMON_DBCS_H

#include <cstddef>

constexpr bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x80 && byte <= 0x9F) || byte >= 0xE0;
}

// How many of the n bytes of text from position i on belong to the character
// that starts there: two for a lead byte with a byte behind it, else one. A
// walk that steps by this from 0 to n visits every character once and never
// takes the terminating NUL as a trail byte.
inline size_t DbcsCharSize(const char* text, size_t i, size_t n) {
    return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < n ? 2 : 1;
}

#endif
