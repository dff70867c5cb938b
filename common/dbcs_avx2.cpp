// The double-byte kernels in AVX2, for processors that have it (chosen at run
// time; this file alone is compiled for AVX2): a block is two 32-byte
// vectors, and byte shuffles take kana out of a block or widen them in place.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/dbcs.h"
#include "common/kana.h"

#define DESKSLIM_KERNEL_NEEDS "avx2,popcnt"
DESKSLIM_TARGET_BEGIN(DESKSLIM_KERNEL_NEEDS)

#include "common/dbcs_blocks.h"

namespace {

// Shuffles that keep the bytes of a group of eight whose bits are set, in
// order: entry m, byte k is the place of the k-th set bit of m.
struct CompactTable {
    uint64_t shuffle[256];
};

constexpr CompactTable MakeCompactTable() {
    CompactTable table = {};
    for (unsigned m = 0; m < 256; m++) {
        unsigned k = 0;
        for (unsigned j = 0; j < 8; j++) {
            if (((m >> j) & 1u) != 0) {
                table.shuffle[m] |= uint64_t{j} << (8 * k++);
            }
        }
    }
    return table;
}

constexpr CompactTable kCompact = MakeCompactTable();

// Shuffles that spread a group of eight characters, given as their first and
// second bytes interleaved (first0 second0 first1 second1 ...), to one or two
// bytes each: entry m keeps the second byte of character j when bit j is set.
struct ExpandTable {
    alignas(16) unsigned char shuffle[256][16];
};

constexpr ExpandTable MakeExpandTable() {
    ExpandTable table = {};
    for (unsigned m = 0; m < 256; m++) {
        unsigned k = 0;
        for (unsigned j = 0; j < 8; j++) {
            table.shuffle[m][k++] = static_cast<unsigned char>(2 * j);
            if (((m >> j) & 1u) != 0) {
                table.shuffle[m][k++] = static_cast<unsigned char>(2 * j + 1);
            }
        }
        for (; k < 16; k++) {
            table.shuffle[m][k] = 0x80; // a zero
        }
    }
    return table;
}

constexpr ExpandTable kExpand = MakeExpandTable();

// The widening tables as byte shuffles, each column four vectors of 16
// entries (each twice, once a lane), indexed by (byte - 0xA0). Joins are
// read off the full-width codes (JoinedCodesFollowFullWidth), so one column
// holds the full-width lead byte and, in its bits 4 and 5, whether a voiced
// or a semi-voiced code exists; the other the full-width trail byte.
constexpr unsigned char kVoicedBit = 0x10;
constexpr unsigned char kSemiVoicedBit = 0x20;

constexpr bool LeadBytesLeaveTheJoinBits() {
    for (size_t i = 0; i < 64; i++) {
        if ((kKanaTables[0][i][0] & (kVoicedBit | kSemiVoicedBit)) != 0) {
            return false;
        }
    }
    return true;
}
static_assert(LeadBytesLeaveTheJoinBits(), "the join bits share a column with the lead bytes");

enum KanaColumn { kLeadAndJoins, kFullTrail };

struct KanaColumns {
    alignas(32) unsigned char column[2][4][32];
};

constexpr KanaColumns MakeKanaColumns() {
    KanaColumns columns = {};
    for (size_t i = 0; i < 64; i++) {
        unsigned char voiced = kKanaTables[1][i][0] != ' ' ? kVoicedBit : 0;
        unsigned char semiVoiced = kKanaTables[2][i][0] != ' ' ? kSemiVoicedBit : 0;
        unsigned char entries[2] = {
            static_cast<unsigned char>(kKanaTables[0][i][0] | voiced | semiVoiced),
            kKanaTables[0][i][1]};
        for (size_t c = 0; c < 2; c++) {
            columns.column[c][i / 16][i % 16] = entries[c];
            columns.column[c][i / 16][16 + i % 16] = entries[c];
        }
    }
    return columns;
}

constexpr KanaColumns kKana = MakeKanaColumns();

// The entry of one column for each byte, by its index (byte - 0xA0) and bits
// 4 and 5 of that index, each moved to bit 7 for a blend.
struct KanaIndex {
    __m256i index, bit4, bit5;
};

KanaIndex IndexOf(__m256i bytes) {
    __m256i index = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xA0)));
    index = _mm256_and_si256(index, _mm256_set1_epi8(0x3F));
    return {index, _mm256_slli_epi16(index, 3), _mm256_slli_epi16(index, 2)};
}

__m256i Entry(const KanaIndex& at, KanaColumn c) {
    auto part = [c, &at](size_t q) {
        __m256i entries = _mm256_load_si256(reinterpret_cast<const __m256i*>(kKana.column[c][q]));
        return _mm256_shuffle_epi8(entries, at.index);
    };
    __m256i low = _mm256_blendv_epi8(part(0), part(1), at.bit4);
    __m256i high = _mm256_blendv_epi8(part(2), part(3), at.bit4);
    return _mm256_blendv_epi8(low, high, at.bit5);
}

struct Avx2 {
    // Strings shorter than this go byte by byte: a block costs about as
    // much as four bytes.
    static constexpr size_t kBytesBelow = 4;
    struct Block {
        __m256i part[2];
    };
    // A kana joined with the mark behind it becomes two characters of one
    // byte each: the joined code's lead byte in the kana's place, its trail
    // byte in the mark's. That mark can be the first byte of the next half
    // or block; so carry the trail bytes and the join bit behind each half.
    // Zero to begin with: no initializer, which would make an implicit
    // constructor that is not compiled for AVX2.
    struct WidenState {
        __m256i trails;
        uint64_t joinCarry;
    };

    static Block Load(const unsigned char* in) {
        return {{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32))}};
    }
    // Load, left unchecked by the sanitizer.
    DESKSLIM_READS_PAST_NUL static Block LoadInPage(const unsigned char* in) {
        return {{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32))}};
    }
    static Block KeepFirst(const Block& block, size_t count) {
        __m256i limit = _mm256_set1_epi8(static_cast<char>(count));
        __m256i index =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        __m256i high = _mm256_add_epi8(index, _mm256_set1_epi8(32));
        return {{_mm256_and_si256(block.part[0], _mm256_cmpgt_epi8(limit, index)),
                 _mm256_and_si256(block.part[1], _mm256_cmpgt_epi8(limit, high))}};
    }
    static void Store(unsigned char* out, const Block& block) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), block.part[0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), block.part[1]);
    }

    static uint64_t Bits(__m256i low, __m256i high) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
               uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
    }
    static __m256i Within(__m256i bytes, unsigned char low, unsigned char high) {
        __m256i offset = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(low)));
        __m256i limited = _mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(high - low)));
        return _mm256_cmpeq_epi8(limited, offset);
    }
    // Lead bytes are the bytes from 0x80 on that are no kana.
    static uint64_t Lead(const Block& block) {
        return Bits(block.part[0], block.part[1]) & ~Kana(block);
    }
    static uint64_t Kana(const Block& block) {
        return Bits(Within(block.part[0], 0xA0, 0xDF), Within(block.part[1], 0xA0, 0xDF));
    }
    static uint64_t Equal(const Block& block, unsigned char c) {
        __m256i wanted = _mm256_set1_epi8(static_cast<char>(c));
        return Bits(_mm256_cmpeq_epi8(block.part[0], wanted),
                    _mm256_cmpeq_epi8(block.part[1], wanted));
    }
    static uint64_t AsciiRange(const Block& block, unsigned char low, unsigned char high) {
        return Bits(Within(block.part[0], low, high), Within(block.part[1], low, high));
    }

    // 32 bits, each spread over its whole byte.
    static __m256i Spread(uint64_t bits) {
        __m256i x = _mm256_set1_epi32(static_cast<int>(bits & 0xFFFFFFFFu));
        x = _mm256_shuffle_epi8(
            x, _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
        __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
        return _mm256_cmpeq_epi8(_mm256_and_si256(x, select), select);
    }
    static Block FlipCase(Block block, uint64_t bits) {
        for (size_t k = 0; k < 2; k++) {
            __m256i flip = _mm256_and_si256(Spread(bits >> (32 * k)), _mm256_set1_epi8(0x20));
            block.part[k] = _mm256_xor_si256(block.part[k], flip);
        }
        return block;
    }
    static Block Blank(Block block, uint64_t bits) {
        for (size_t k = 0; k < 2; k++) {
            block.part[k] =
                _mm256_blendv_epi8(block.part[k], _mm256_set1_epi8(' '), Spread(bits >> (32 * k)));
        }
        return block;
    }

    // Each group of eight through its shuffle; eight bytes stored, and the
    // output moves on by those kept.
    static unsigned char* Compact(unsigned char* out, const unsigned char* in, const Block&,
                                  uint64_t keep) {
        for (size_t group = 0; group < kBlock; group += 8) {
            unsigned m = (keep >> group) & 0xFFu;
            __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + group));
            __m128i shuffle = _mm_cvtsi64_si128(static_cast<long long>(kCompact.shuffle[m]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, shuffle));
            out += __builtin_popcount(m);
        }
        return out;
    }

    // Writes characters given by their first and second bytes, the second
    // kept where doubles has a bit: four groups of eight, each stored as 16
    // bytes, which never reach past twice the half's size, where the
    // characters before it end (counted for each group at once).
    static unsigned char* Spill(unsigned char* out, __m256i first, __m256i second,
                                uint64_t doubles) {
        __m256i low = _mm256_unpacklo_epi8(first, second);  // characters 0-7 and 16-23
        __m256i high = _mm256_unpackhi_epi8(first, second); // 8-15 and 24-31
        const __m128i groups[4] = {_mm256_castsi256_si128(low), _mm256_castsi256_si128(high),
                                   _mm256_extracti128_si256(low, 1),
                                   _mm256_extracti128_si256(high, 1)};
        for (size_t g = 0; g < 4; g++) {
            unsigned m = (doubles >> (8 * g)) & 0xFFu;
            __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kExpand.shuffle[m]));
            unsigned char* at =
                out + 8 * g + __builtin_popcountll(doubles & ((uint64_t{1} << (8 * g)) - 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(groups[g], shuffle));
        }
        return out + 32 + __builtin_popcountll(doubles);
    }

    [[gnu::always_inline]] static unsigned char* Widen(WidenState* state, unsigned char* out,
                                                       const unsigned char* in, const Block& block,
                                                       uint64_t trails) {
        uint64_t kana = Kana(block) & ~trails;
        for (size_t h = 0; h < 2; h++) {
            __m256i bytes = block.part[h];
            uint64_t kanaHere = (kana >> (32 * h)) & 0xFFFFFFFFu;
            if (kanaHere == 0 && state->joinCarry == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
                out += 32;
                continue;
            }
            // The marks, and which bytes have one behind them (a mark joins no mark).
            __m256i voicedHere =
                _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kVoicedMark)));
            __m256i semiVoicedHere =
                _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kSemiVoicedMark)));
            uint64_t voiced = static_cast<uint32_t>(_mm256_movemask_epi8(voicedHere));
            uint64_t semiVoiced = static_cast<uint32_t>(_mm256_movemask_epi8(semiVoicedHere));
            auto behind = static_cast<unsigned char>(
                h == 0 ? _mm_cvtsi128_si32(_mm256_castsi256_si128(block.part[1])) : in[kBlock]);
            uint64_t voicedNext = (voiced >> 1) | (behind == kVoicedMark ? 1u << 31 : 0);
            uint64_t semiVoicedNext =
                (semiVoiced >> 1) | (behind == kSemiVoicedMark ? 1u << 31 : 0);
            uint64_t mayJoin = kanaHere & ~(voiced | semiVoiced);
            KanaIndex at = IndexOf(bytes);
            __m256i leadAndJoins = Entry(at, kLeadAndJoins);
            __m256i second = Entry(at, kFullTrail);
            __m256i lead =
                _mm256_andnot_si256(_mm256_set1_epi8(kVoicedBit | kSemiVoicedBit), leadAndJoins);
            __m256i first = _mm256_blendv_epi8(bytes, lead, Spread(kanaHere));
            uint64_t voicedCodes =
                static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(leadAndJoins, 3)));
            uint64_t semiVoicedCodes =
                static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(leadAndJoins, 2)));
            uint64_t joins =
                mayJoin & ((voicedNext & voicedCodes) | (semiVoicedNext & semiVoicedCodes));
            uint64_t taken = ((joins << 1) & 0xFFFFFFFFu) | state->joinCarry;
            if (taken != 0) {
                // A taken mark's byte: the full-width trail byte of the kana
                // before it, plus 1 behind the voiced mark, 2 behind the other.
                __m256i before = _mm256_permute2x128_si256(state->trails, second, 0x21);
                __m256i trailBefore = _mm256_alignr_epi8(second, before, 15);
                __m256i markByte =
                    _mm256_add_epi8(_mm256_add_epi8(trailBefore, _mm256_set1_epi8(2)), voicedHere);
                first = _mm256_blendv_epi8(first, markByte, Spread(taken));
            }
            state->trails = second;
            state->joinCarry = joins >> 31;
            out = Spill(out, first, second, kanaHere & ~joins & ~taken);
        }
        return out;
    }
};

} // namespace

constinit const DbcsKernels kAvx2Kernels = Routines<Avx2>::Table("avx2", DESKSLIM_KERNEL_NEEDS);

DESKSLIM_TARGET_END
