// The lead-byte rule and the double-byte walk that every double-byte-aware
// routine of the library goes by. Internal to the library.
#ifndef DESKSLIM_COMMON_DBCS_H
#define DESKSLIM_COMMON_DBCS_H

constexpr bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x80 && byte <= 0x9F) || byte >= 0xE0;
}

// The double-byte walk visits the n bytes of a string in order with a flag
// that says whether the current byte is a trail byte. It starts false; this
// gives its value for the next byte. A trail byte never starts a character,
// so a lead byte right before the NUL leaves the flag set for a byte that is
// never visited.
constexpr bool TrailFollows(bool isTrail, unsigned char byte) {
    return !isTrail && IsLeadByte(byte);
}

#endif
