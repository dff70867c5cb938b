// The lead-byte rule and the double-byte walk that every double-byte-aware
// routine of the library goes by. Internal to the library.
#ifndef DESKSLIM_COMMON_DBCS_H
#define DESKSLIM_COMMON_DBCS_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The routines take the walk 64 bytes at a time: byte by byte, each flag
// waits for the one before it, and text that mixes one- and two-byte
// characters makes that a mispredicted branch.

// Eight bytes in one word, byte k in bits 8k to 8k + 7, and flags of its
// bytes in their high bits ("lanes").
constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kLowBits = ~kHighBits;

// A whole group moves as one load or store; only the last group of a string
// is shorter.
inline uint64_t LoadGroup(const unsigned char* bytes, size_t count) {
    uint64_t word = 0;
    if (count == 8) {
        memcpy(&word, bytes, 8);
    } else {
        memcpy(&word, bytes, count);
    }
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

inline void StoreGroup(unsigned char* bytes, uint64_t word, size_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    if (count == 8) {
        memcpy(bytes, &word, 8);
    } else {
        memcpy(bytes, &word, count);
    }
}

// Lead-byte values are 100xxxxx and 111xxxxx: bit 7 set, bits 6 and 5 equal.
constexpr uint64_t LeadLanes(uint64_t word) {
    return word & ~((word ^ (word << 1)) << 1) & kHighBits;
}

// Half-width katakana are 101xxxxx and 110xxxxx.
constexpr uint64_t HalfKanaLanes(uint64_t word) {
    return word & ((word ^ (word << 1)) << 1) & kHighBits;
}

constexpr uint64_t EqualLanes(uint64_t word, unsigned char c) {
    uint64_t diff = word ^ (kEveryByte * c);
    return ~(((diff & kLowBits) + kLowBits) | diff) & kHighBits;
}

// ASCII bytes from low to high.
constexpr uint64_t RangeLanes(uint64_t word, unsigned char low, unsigned char high) {
    uint64_t seven = word & kLowBits;
    uint64_t atLeastLow = seven + kEveryByte * (0x80u - low);
    uint64_t aboveHigh = seven + kEveryByte * (0x7Fu - high);
    return ~word & atLeastLow & ~aboveHigh & kHighBits;
}

// Lanes to one bit a byte (byte k to bit k), and back.
constexpr unsigned PackLanes(uint64_t lanes) {
    return static_cast<unsigned>(((lanes >> 7) * 0x0102040810204080u) >> 56);
}

constexpr uint64_t SpreadBits(uint64_t bits) {
    return ((((bits & 0xFFu) * kEveryByte) & 0x8040201008040201u) + kLowBits) & kHighBits;
}

// Every byte of lanes set to 0xFF.
constexpr uint64_t LaneBytes(uint64_t lanes) {
    return (lanes >> 7) * 0xFFu;
}

// Bit j set when byte j of a block is a trail byte, from the block's
// lead-byte values (bit j set: byte j is one) and whether its first byte is a
// trail byte. A byte that is no lead-byte value always ends a character, so a
// byte is a trail byte when an odd number of lead-byte values stand right
// before it. Adding a run's lowest bit to the run carries through it and sets
// the bit past its end: a run that starts at an even bit has its trail bytes
// at the odd bits within and just past it, one that starts at an odd bit at
// the even bits.
constexpr uint64_t TrailBits(uint64_t lead, bool firstIsTrail) {
    constexpr uint64_t kEvenBits = 0x5555555555555555u;
    constexpr uint64_t kOddBits = ~kEvenBits;
    uint64_t first = firstIsTrail ? 1u : 0u;
    uint64_t runs = lead & ~first; // a trail byte starts no run
    uint64_t starts = runs & ~(runs << 1);
    uint64_t pastEven = runs + (starts & kEvenBits);
    uint64_t pastOdd = runs + (starts & kOddBits);
    uint64_t evenRuns = (runs & ~pastEven) | (pastEven & ~runs);
    uint64_t oddRuns = (runs & ~pastOdd) | (pastOdd & ~runs);
    return (evenRuns & kOddBits) | (oddRuns & kEvenBits) | first;
}

// The walk over a block of 1 to 64 bytes: bit j set when byte j is a trail
// byte. *trail tells on entry whether the first byte is one, and is left
// telling whether the byte after the block is one.
inline uint64_t WalkBlock(const unsigned char* block, size_t count, bool* trail) {
    uint64_t lead = 0;
    for (size_t at = 0; at < count; at += 8) {
        size_t size = std::min<size_t>(8, count - at);
        lead |= static_cast<uint64_t>(PackLanes(LeadLanes(LoadGroup(block + at, size)))) << at;
    }
    uint64_t bits = TrailBits(lead, *trail);
    size_t last = count - 1;
    *trail = TrailFollows(((bits >> last) & 1u) != 0, block[last]);
    return count == 64 ? bits : bits & ((uint64_t{1} << count) - 1);
}

// Takes the n bytes of a string by the walk in groups of up to eight, in
// order: visit(position, size, trails) for each, where bit j of trails says
// whether byte j of the group is a trail byte.
template <typename Visit> void WalkGroups(const unsigned char* bytes, size_t n, Visit&& visit) {
    bool trail = false;
    for (size_t at = 0; at < n; at += 64) {
        size_t count = std::min<size_t>(64, n - at);
        uint64_t trails = WalkBlock(bytes + at, count, &trail);
        for (size_t group = 0; group < count; group += 8) {
            visit(at + group, std::min<size_t>(8, count - group), trails >> group);
        }
    }
}

#endif
