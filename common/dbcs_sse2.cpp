// The double-byte kernels in SSE2, which every x86-64 processor has: a block
// is four 16-byte vectors. Each loop over them is unrolled, so that the block
// stays in registers (the compilers leave such loops rolled at -O2 and the
// block in memory: 1.7 times as slow).
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/dbcs.h"
#include "common/kana.h"

#define DESKSLIM_KERNEL_NEEDS "sse2"
DESKSLIM_TARGET_BEGIN(DESKSLIM_KERNEL_NEEDS)

#include "common/dbcs_blocks.h"

namespace {

struct Sse2 {
    // Strings shorter than this go byte by byte: a block costs about as
    // much as eight bytes.
    static constexpr size_t kBytesBelow = 8;
    struct Block {
        __m128i part[4];
    };
    using WidenState = ByteWidenState;

    static Block Load(const unsigned char* in) {
        Block block;
#pragma GCC unroll 8
        for (size_t k = 0; k < 4; k++) {
            block.part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
        }
        return block;
    }
    // Load, left unchecked by the sanitizer.
    DESKSLIM_READS_PAST_NUL static Block LoadInPage(const unsigned char* in) {
        Block block;
#pragma GCC unroll 8
        for (size_t k = 0; k < 4; k++) {
            block.part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
        }
        return block;
    }
    static Block KeepFirst(Block block, size_t count) {
        __m128i limit = _mm_set1_epi8(static_cast<char>(count));
        __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#pragma GCC unroll 8
        for (size_t k = 0; k < 4; k++) {
            block.part[k] = _mm_and_si128(block.part[k], _mm_cmpgt_epi8(limit, index));
            index = _mm_add_epi8(index, _mm_set1_epi8(16));
        }
        return block;
    }
    static void Store(unsigned char* out, const Block& block) {
#pragma GCC unroll 8
        for (size_t k = 0; k < 4; k++) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), block.part[k]);
        }
    }

    template <typename Test> static uint64_t Bits(const Block& block, Test test) {
        uint64_t bits = 0;
#pragma GCC unroll 8
        for (size_t k = 0; k < 4; k++) {
            auto mask = static_cast<uint16_t>(_mm_movemask_epi8(test(block.part[k])));
            bits |= uint64_t{mask} << (16 * k);
        }
        return bits;
    }
    // Bytes from low to high, unsigned.
    static __m128i Within(__m128i bytes, unsigned char low, unsigned char high) {
        __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low)));
        __m128i limited = _mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low)));
        return _mm_cmpeq_epi8(limited, offset);
    }
    // Lead bytes are the bytes from 0x80 on that are no kana.
    static uint64_t Lead(const Block& block) {
        return Bits(block, [](__m128i bytes) { return bytes; }) & ~Kana(block);
    }
    static uint64_t Kana(const Block& block) {
        return Bits(block, [](__m128i bytes) { return Within(bytes, 0xA0, 0xDF); });
    }
    static uint64_t Equal(const Block& block, unsigned char c) {
        __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
        return Bits(block, [wanted](__m128i bytes) { return _mm_cmpeq_epi8(bytes, wanted); });
    }
    static uint64_t AsciiRange(const Block& block, unsigned char low, unsigned char high) {
        return Bits(block, [low, high](__m128i bytes) { return Within(bytes, low, high); });
    }

    // The 16 bits of a part's bytes, each spread over its whole byte.
    static __m128i Spread(uint64_t bits) {
        __m128i x = _mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFFu));
        x = _mm_unpacklo_epi8(x, x);
        x = _mm_unpacklo_epi16(x, x);
        x = _mm_unpacklo_epi32(x, x); // bits 0-7 in bytes 0-7, bits 8-15 in bytes 8-15
        __m128i select = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201u));
        return _mm_cmpeq_epi8(_mm_and_si128(x, select), select);
    }
    static Block FlipCase(Block block, uint64_t bits) {
#pragma GCC unroll 8
        for (size_t k = 0; k < 4; k++) {
            __m128i flip = _mm_and_si128(Spread(bits >> (16 * k)), _mm_set1_epi8(0x20));
            block.part[k] = _mm_xor_si128(block.part[k], flip);
        }
        return block;
    }
    static Block Blank(Block block, uint64_t bits) {
#pragma GCC unroll 8
        for (size_t k = 0; k < 4; k++) {
            __m128i blanks = Spread(bits >> (16 * k));
            block.part[k] = _mm_or_si128(_mm_andnot_si128(blanks, block.part[k]),
                                         _mm_and_si128(blanks, _mm_set1_epi8(' ')));
        }
        return block;
    }

    static unsigned char* Compact(unsigned char* out, const unsigned char* in, const Block&,
                                  uint64_t keep) {
        return CompactBytes(out, in, keep);
    }

    static unsigned char* Widen(WidenState* state, unsigned char* out, const unsigned char* in,
                                const Block& block, uint64_t trails) {
        return WidenBlockByBytes<Sse2>(state, out, in, block, trails);
    }
};

} // namespace

constinit const DbcsKernels kSse2Kernels = Routines<Sse2>::Table("sse2", DESKSLIM_KERNEL_NEEDS);

DESKSLIM_TARGET_END
