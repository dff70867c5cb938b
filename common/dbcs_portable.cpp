// The double-byte kernels in plain 64-bit words, for every processor: a block
// is eight words, byte k of a word in its bits 8k to 8k + 7, and the flags
// of a word's bytes sit in their high bits ("lanes"). Each loop over the
// words is unrolled, so that the block stays in registers (the compilers
// leave such loops rolled at -O2 and the block in memory).
#include <bit>

#include "common/dbcs_blocks.h"

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kLowBits = ~kHighBits;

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

// Lanes to one bit a byte (byte k to bit k), and back to every bit of a byte.
constexpr uint64_t PackLanes(uint64_t lanes) {
    return ((lanes >> 7) * 0x0102040810204080u) >> 56;
}

constexpr uint64_t SpreadBits(uint64_t bits) {
    uint64_t lanes = ((((bits & 0xFFu) * kEveryByte) & 0x8040201008040201u) + kLowBits) & kHighBits;
    return (lanes >> 7) * 0xFFu;
}

struct Words {
    // Strings shorter than this go byte by byte: a block costs about as
    // much as four bytes.
    static constexpr size_t kBytesBelow = 4;
    struct Block {
        uint64_t word[8];
    };
    using WidenState = ByteWidenState;

    // Byte k of each word in its bits 8k to 8k + 7, either way.
    static Block LittleEndian(Block block) {
        if constexpr (std::endian::native == std::endian::big) {
            for (uint64_t& word : block.word) {
                word = __builtin_bswap64(word);
            }
        }
        return block;
    }
    static Block Load(const unsigned char* in) {
        Block block;
        memcpy(block.word, in, kBlock);
        return LittleEndian(block);
    }
    // Word by word, not by memcpy, whose checked copy in the sanitizer's
    // runtime would see the bytes past the NUL.
    DESKSLIM_READS_PAST_NUL static Block LoadInPage(const unsigned char* in) {
        using LooseWord [[gnu::may_alias, gnu::aligned(1)]] = uint64_t;
        Block block;
#pragma GCC unroll 8
        for (size_t k = 0; k < 8; k++) {
            block.word[k] = reinterpret_cast<const LooseWord*>(in)[k];
        }
        return LittleEndian(block);
    }
    static Block KeepFirst(Block block, size_t count) {
#pragma GCC unroll 8
        for (size_t k = 0; k < 8; k++) {
            size_t kept = count <= 8 * k ? 0 : count - 8 * k;
            block.word[k] &= kept >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * kept)) - 1;
        }
        return block;
    }
    static void Store(unsigned char* out, Block block) {
        block = LittleEndian(block);
        memcpy(out, block.word, kBlock);
    }

    template <typename Lanes> static uint64_t Bits(const Block& block, Lanes lanes) {
        uint64_t bits = 0;
#pragma GCC unroll 8
        for (size_t k = 0; k < 8; k++) {
            bits |= PackLanes(lanes(block.word[k])) << (8 * k);
        }
        return bits;
    }
    static uint64_t Lead(const Block& block) {
        return Bits(block, LeadLanes);
    }
    static uint64_t Kana(const Block& block) {
        return Bits(block, HalfKanaLanes);
    }
    static uint64_t Equal(const Block& block, unsigned char c) {
        return Bits(block, [c](uint64_t word) { return EqualLanes(word, c); });
    }
    static uint64_t AsciiRange(const Block& block, unsigned char low, unsigned char high) {
        return Bits(block, [low, high](uint64_t word) { return RangeLanes(word, low, high); });
    }

    static Block FlipCase(Block block, uint64_t bits) {
#pragma GCC unroll 8
        for (size_t k = 0; k < 8; k++) {
            block.word[k] ^= SpreadBits(bits >> (8 * k)) & (kEveryByte * 0x20u);
        }
        return block;
    }
    static Block Blank(Block block, uint64_t bits) {
#pragma GCC unroll 8
        for (size_t k = 0; k < 8; k++) {
            uint64_t blanks = SpreadBits(bits >> (8 * k));
            block.word[k] = (block.word[k] & ~blanks) | (kEveryByte * ' ' & blanks);
        }
        return block;
    }

    static unsigned char* Compact(unsigned char* out, const unsigned char* in, const Block&,
                                  uint64_t keep) {
        return CompactBytes(out, in, keep);
    }

    static unsigned char* Widen(WidenState* state, unsigned char* out, const unsigned char* in,
                                const Block& block, uint64_t trails) {
        return WidenBlockByBytes<Words>(state, out, in, block, trails);
    }
};

} // namespace

constinit const DbcsKernels kPortableKernels = Routines<Words>::Table("portable", "");
