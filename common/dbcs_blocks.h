// The double-byte walk and the routines built on it, written once over the
// operations of an instruction set (an "Isa": a 64-byte block in registers,
// its bytes' classes as bit masks, and a few ways to change or store it).
// Each kernel file includes this after DESKSLIM_TARGET_BEGIN, so that it is
// compiled for that file's instruction set; everything here has internal
// linkage, so that no copy built for one instruction set can stand in for
// another's. Internal to the library.
#ifndef DESKSLIM_COMMON_DBCS_BLOCKS_H
#define DESKSLIM_COMMON_DBCS_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/dbcs.h"
#include "common/kana.h"
#include "common/kana_tables.h"

namespace {

constexpr size_t kBlock = 64;
constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

// The widening tables, from which the kernels build look-ups of their own at
// compile time, indexed by (byte - 0xA0): full-width, voiced, semi-voiced.
constexpr unsigned char kKanaTables[3][64][2] = {DESKSLIM_FULL_WIDTH_KANA, DESKSLIM_VOICED_KANA,
                                                 DESKSLIM_SEMI_VOICED_KANA};

// A joined code is the full-width code with its trail byte plus 1 (voiced)
// or plus 2 (semi-voiced), so the kernels read joins off full-width codes.
constexpr bool JoinedCodesFollowFullWidth() {
    for (size_t i = 0; i < 64; i++) {
        const unsigned char* full = kKanaTables[0][i];
        for (unsigned table = 1; table <= 2; table++) {
            const unsigned char* joined = kKanaTables[table][i];
            if (joined[0] != ' ' && (joined[0] != full[0] || joined[1] != full[1] + table)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(JoinedCodesFollowFullWidth(), "the widening reads joins off full-width codes");

// Widening byte by byte: each kana's full-width code, and the joins it has
// (bit 0 a voiced code, bit 1 a semi-voiced one).
struct KanaByte {
    unsigned char lead, trail, joins;
};
struct KanaBytes {
    KanaByte entry[64];
};

constexpr KanaBytes MakeKanaBytes() {
    KanaBytes table = {};
    for (size_t i = 0; i < 64; i++) {
        table.entry[i] = {kKanaTables[0][i][0], kKanaTables[0][i][1],
                          static_cast<unsigned char>((kKanaTables[1][i][0] != ' ' ? 1 : 0) |
                                                     (kKanaTables[2][i][0] != ' ' ? 2 : 0))};
    }
    return table;
}

constexpr KanaBytes kKanaBytes = MakeKanaBytes();

// Widens the byte at in[0], a kana of its own where kana says so, into out:
// two bytes stored, the second a scratch byte behind a byte that stays as it
// is; returns how far the output moves. *joins: it took the mark at in[1]
// along, as one character.
inline size_t WidenByte(unsigned char* out, const unsigned char* in, bool kana, bool* joins) {
    const KanaByte& code = kKanaBytes.entry[(in[0] - 0xA0u) & 0x3Fu];
    unsigned voiced = (in[1] == kVoicedMark) & code.joins;
    unsigned semiVoiced = (in[1] == kSemiVoicedMark) & (code.joins >> 1);
    unsigned plus = kana ? voiced | semiVoiced << 1 : 0;
    *joins = plus != 0;
    out[0] = kana ? code.lead : in[0];
    out[1] = static_cast<unsigned char>(code.trail + plus);
    return kana ? 2 : 1;
}

// A routine says what it does to one block: given the block's bytes (in
// registers and at in, with in[64] readable: the next byte or the NUL) and
// which of them are trail bytes, it writes what they become at out and
// returns the position behind. It may store anywhere up to twice the block's
// size past out, as long as it returns the right end.
// Inlined into the walk's loop, so that a block stays in registers.
//
// The trail bits of a block that starts a character and of one that starts
// with a trail byte are both worked out, so that a block need not wait for
// the one before, and the one that holds is chosen without a branch, which
// text that mixes one- and two-byte characters would mispredict at every
// other block. A block with no lead-byte value (ASCII, kana) has no trail
// byte, but for perhaps its first: in the walk's loop that is tested first,
// as most blocks of a long text are alike (ASCII text goes 1.5 times as
// fast); not in the last block, taken once a call.
enum class Taken { kInLoop, kLast };

template <typename Isa, Taken kTaken, typename Routine>
[[gnu::always_inline]] inline unsigned char*
TakeBlock(Routine& routine, const typename Isa::Block& bytes, const unsigned char* in,
          unsigned char* out, bool* trail) {
    uint64_t lead = Isa::Lead(bytes);
    uint64_t trails = *trail ? 1 : 0;
    bool next = false;
    if (kTaken == Taken::kLast || lead != 0) {
        uint64_t ownFirst = TrailBits(lead, false);
        uint64_t flip = ownFirst ^ TrailBitsAfterTrail(lead, ownFirst);
        trails = ownFirst ^ (flip & (0 - trails));
        next = (ownFirst >> 63) == 0 && (lead >> 63) != 0;
    }
    // A block decides the next one's first flag by itself, unless it is
    // lead-byte values throughout: then it passes its own first flag on.
    *trail = lead == ~uint64_t{0} ? *trail : next;
    return routine.Block(bytes, in, trails, out);
}

// The smallest page of any processor the library runs on. 64 bytes within
// one such page can all be read once one of them can: a page is mapped and
// readable whole or not at all.
constexpr uintptr_t kPageSize = 4096;

inline bool WithinOnePage(const unsigned char* in) {
    return (reinterpret_cast<uintptr_t>(in) & (kPageSize - 1)) <= kPageSize - kBlock;
}

// On the one load of each kernel that reads a whole block that may go past a
// string's NUL, though never past the page that holds the block's first
// byte: sound, as above, but outside the string's object, which
// AddressSanitizer would report.
#define DESKSLIM_READS_PAST_NUL __attribute__((no_sanitize_address))

// The last count bytes of a string (fewer than 64) and NULs after them: read
// at once where the 64 bytes from in lie in one page, else copied.
template <typename Isa>
[[gnu::always_inline]] inline typename Isa::Block LoadLast(const unsigned char* in, size_t count) {
    if (WithinOnePage(in)) {
        return Isa::KeepFirst(Isa::LoadInPage(in), count);
    }
    alignas(64) unsigned char padded[kBlock] = {};
    memcpy(padded, in, count);
    return Isa::Load(padded);
}

// Copies a few blocks' worth of bytes by moves of a fixed size, the last
// ones overlapping, instead of a call: each pair is loaded before it is
// stored.
template <typename Word>
[[gnu::always_inline]] inline void MovePair(unsigned char* out, const unsigned char* in,
                                            size_t second) {
    Word first;
    Word last;
    memcpy(&first, in, sizeof(Word));
    memcpy(&last, in + second, sizeof(Word));
    memcpy(out, &first, sizeof(Word));
    memcpy(out + second, &last, sizeof(Word));
}

inline void CopyShort(unsigned char* out, const unsigned char* in, size_t count) {
    struct Sixteen {
        uint64_t low, high;
    };
    if (count >= 32) {
        for (size_t at = 0; count - at > 32; at += 32) {
            MovePair<Sixteen>(out + at, in + at, 16);
        }
        MovePair<Sixteen>(out + count - 32, in + count - 32, 16);
    } else if (count >= 16) {
        MovePair<Sixteen>(out, in, count - 16);
    } else if (count >= 8) {
        MovePair<uint64_t>(out, in, count - 8);
    } else if (count >= 4) {
        MovePair<uint32_t>(out, in, count - 4);
    } else if (count >= 2) {
        MovePair<uint16_t>(out, in, count - 2);
    } else if (count == 1) {
        out[0] = in[0];
    }
}

// One of the last blocks of a string, of which the first count bytes (1 to
// 64) are the string's: with count 64 at in, with in[64] the next byte or
// the NUL; with fewer, the bytes past count are NULs, and the routine finds
// the block in a copy. Its output goes into a staging area, of which only
// what the string's own bytes made is kept (each padding NUL makes exactly
// one byte).
template <typename Isa, typename Routine>
[[gnu::always_inline]] inline unsigned char*
TakeStaged(Routine& routine, const typename Isa::Block& bytes, const unsigned char* in,
           size_t count, unsigned char* out, bool* trail) {
    alignas(64) unsigned char padded[kBlock + 1];
    alignas(64) unsigned char staged[3 * kBlock];
    if (count < kBlock) {
        Isa::Store(padded, bytes);
        padded[kBlock] = '\0';
        in = padded;
    }
    unsigned char* end = TakeBlock<Isa, Taken::kLast>(routine, bytes, in, staged, trail);
    size_t produced = static_cast<size_t>(end - staged) - (kBlock - count);
    CopyShort(out, staged, produced);
    return out + produced;
}

// The walk says how blocks are taken. A string shorter than a block, the
// common case, is found so by the one read of a block from its start, where
// that lies in one page: below the instruction set's kBytesBelow it goes
// byte by byte (each routine's Bytes, without a branch on the text but for
// the rare cases), else as one block. Any other string is measured
// a piece at a time, so that each piece is walked while the measuring has
// left it in the cache. Blocks go straight from the source to the
// destination while at least Routine::kSlack more bytes follow them: a
// routine that stores up to that many scratch bytes past what a block made,
// and promises to write nothing past its output's end, has those bytes
// covered by what the bytes behind make. The last blocks go through
// TakeStaged. So no routine reads or writes outside the string and its
// promised room, but for the page-safe reads behind its NUL. Returns the
// end of the output.
constexpr size_t kPiece = 256 * kBlock;

template <typename Isa, typename Routine>
unsigned char* Walk(Routine& routine, const unsigned char* src, unsigned char* out) {
    bool trail = false;
    if (WithinOnePage(src)) {
        typename Isa::Block bytes = Isa::LoadInPage(src);
        uint64_t nul = Isa::Equal(bytes, '\0');
        if (nul != 0) {
            auto count = static_cast<size_t>(__builtin_ctzll(nul));
            static_assert(Isa::kBytesBelow > 0); // the empty string too
            if (count < Isa::kBytesBelow) {
                return routine.Bytes(src, count, out);
            }
            return TakeStaged<Isa>(routine, Isa::KeepFirst(bytes, count), nullptr, count, out,
                                   &trail);
        }
    }
    for (;;) {
        size_t n = strnlen(reinterpret_cast<const char*>(src), kPiece);
        size_t at = 0;
        for (; at + kBlock + Routine::kSlack <= n; at += kBlock) {
            out =
                TakeBlock<Isa, Taken::kInLoop>(routine, Isa::Load(src + at), src + at, out, &trail);
        }
        src += at;
        if (n == kPiece) {
            continue; // the rest is measured again with the next piece
        }
        size_t count = n - at;
        static_assert(Routine::kSlack < kBlock);
        if constexpr (Routine::kSlack > 0) {
            if (count >= kBlock) { // within the routine's slack of the end
                out = TakeStaged<Isa>(routine, Isa::Load(src), src, kBlock, out, &trail);
                src += kBlock;
                count -= kBlock;
            }
        }
        return count == 0 ? out
                          : TakeStaged<Isa>(routine, LoadLast<Isa>(src, count), nullptr, count, out,
                                            &trail);
    }
}

// Each routine gives its rule twice: Block, one block at a time as
// TakeBlock says, and Bytes, a whole string of count bytes (fewer than a
// block, in[count] its NUL) byte by byte, writing nothing past the output
// it makes but for one scratch byte where its NUL goes.

// Walking byte by byte: whether the next byte is a trail byte, without a
// branch.
inline bool NextIsTrail(bool trail, unsigned char byte) {
    return IsLeadByte(byte) & !trail;
}

// Bytes from low to high, without a branch.
inline bool Within(unsigned char byte, unsigned char low, unsigned char high) {
    return static_cast<unsigned char>(byte - low) <= high - low;
}

template <typename Isa, unsigned char First, unsigned char Last> struct FlipCase {
    static constexpr size_t kSlack = 0;
    unsigned char* Bytes(const unsigned char* in, size_t count, unsigned char* out) {
        bool trail = false;
        for (size_t j = 0; j < count; j++) {
            unsigned char byte = in[j];
            bool flip = Within(byte, First, Last) & !trail;
            out[j] = static_cast<unsigned char>(byte ^ (flip << 5));
            trail = NextIsTrail(trail, byte);
        }
        return out + count;
    }
    [[gnu::always_inline]] unsigned char* Block(const typename Isa::Block& bytes,
                                                const unsigned char*, uint64_t trails,
                                                unsigned char* out) {
        Isa::Store(out, Isa::FlipCase(bytes, Isa::AsciiRange(bytes, First, Last) & ~trails));
        return out + kBlock;
    }
};

// Upper case for the first character and from the first '.' on, lower case
// between. The '.' may be a trail byte; a walk that started there would
// still agree on every byte after it, since '.' is no lead byte.
template <typename Isa> struct Capitalize {
    static constexpr size_t kSlack = 0;
    uint64_t upper = 1; // the first byte
    unsigned char* Bytes(const unsigned char* in, size_t count, unsigned char* out) {
        bool trail = false;
        bool dot = false;
        for (size_t j = 0; j < count; j++) {
            unsigned char byte = in[j];
            dot |= byte == '.';
            bool up = dot | (j == 0);
            bool flip = (up ? Within(byte, 'a', 'z') : Within(byte, 'A', 'Z')) & !trail;
            out[j] = static_cast<unsigned char>(byte ^ (flip << 5));
            trail = NextIsTrail(trail, byte);
        }
        return out + count;
    }
    [[gnu::always_inline]] unsigned char* Block(const typename Isa::Block& bytes,
                                                const unsigned char*, uint64_t trails,
                                                unsigned char* out) {
        uint64_t dots = Isa::Equal(bytes, '.');
        if (upper != ~uint64_t{0} && dots != 0) {
            upper |= ~((dots & (0 - dots)) - 1);
        }
        uint64_t flip = (Isa::AsciiRange(bytes, 'a', 'z') & upper) |
                        (Isa::AsciiRange(bytes, 'A', 'Z') & ~upper);
        Isa::Store(out, Isa::FlipCase(bytes, flip & ~trails));
        upper = upper == ~uint64_t{0} || dots != 0 ? ~uint64_t{0} : 0;
        return out + kBlock;
    }
};

template <typename Isa> struct BlankQuotes {
    static constexpr size_t kSlack = 0;
    unsigned char* Bytes(const unsigned char* in, size_t count, unsigned char* out) {
        bool trail = false;
        for (size_t j = 0; j < count; j++) {
            unsigned char byte = in[j];
            out[j] = ((byte == '"') & !trail) ? ' ' : byte;
            trail = NextIsTrail(trail, byte);
        }
        return out + count;
    }
    [[gnu::always_inline]] unsigned char* Block(const typename Isa::Block& bytes,
                                                const unsigned char*, uint64_t trails,
                                                unsigned char* out) {
        Isa::Store(out, Isa::Blank(bytes, Isa::Equal(bytes, '"') & ~trails));
        return out + kBlock;
    }
};

template <typename Isa> struct BlankControls {
    static constexpr size_t kSlack = 0;
    unsigned char* Bytes(const unsigned char* in, size_t count, unsigned char* out) {
        bool trail = false;
        for (size_t j = 0; j < count; j++) {
            unsigned char byte = in[j];
            out[j] = ((byte < 0x20) & !trail) ? ' ' : byte;
            trail = NextIsTrail(trail, byte);
        }
        return out + count;
    }
    [[gnu::always_inline]] unsigned char* Block(const typename Isa::Block& bytes,
                                                const unsigned char*, uint64_t trails,
                                                unsigned char* out) {
        Isa::Store(out, Isa::Blank(bytes, Isa::AsciiRange(bytes, 0x00, 0x1F) & ~trails));
        return out + kBlock;
    }
};

template <typename Isa> struct DropHalfKana {
    static constexpr size_t kSlack = 0;
    unsigned char* Bytes(const unsigned char* in, size_t count, unsigned char* out) {
        bool trail = false;
        for (size_t j = 0; j < count; j++) {
            unsigned char byte = in[j];
            *out = byte;
            out += !(Within(byte, 0xA0, 0xDF) & !trail);
            trail = NextIsTrail(trail, byte);
        }
        return out;
    }
    [[gnu::always_inline]] unsigned char* Block(const typename Isa::Block& bytes,
                                                const unsigned char* in, uint64_t trails,
                                                unsigned char* out) {
        uint64_t dropped = Isa::Kana(bytes) & ~trails;
        if (dropped == 0) {
            Isa::Store(out, bytes);
            return out + kBlock;
        }
        return Isa::Compact(out, in, bytes, ~dropped);
    }
};

// A trail backslash is doubled; a blank goes behind a trail byte that is a
// lead-byte value or a backslash when a double quote follows. Blocks with
// neither, most of them, are stored whole; the others copied in runs
// between those bytes.
template <typename Isa> struct EscapeTrail {
    static constexpr size_t kSlack = 0;
    unsigned char* Bytes(const unsigned char* in, size_t count, unsigned char* out) {
        bool trail = false;
        for (size_t j = 0; j < count; j++) {
            unsigned char byte = in[j];
            *out++ = byte;
            bool backslash = trail & (byte == '\\');
            bool quote = in[j + 1] == '"';
            if (backslash | (trail & IsLeadByte(byte) & quote)) { // seldom
                if (backslash) {
                    *out++ = '\\';
                }
                if (quote) {
                    *out++ = ' ';
                }
            }
            trail = NextIsTrail(trail, byte);
        }
        return out;
    }
    [[gnu::always_inline]] unsigned char* Block(const typename Isa::Block& bytes,
                                                const unsigned char* in, uint64_t trails,
                                                unsigned char* out) {
        uint64_t quoteNext = (Isa::Equal(bytes, '"') >> 1) | (in[kBlock] == '"' ? 1ull << 63 : 0);
        uint64_t backslashes = Isa::Equal(bytes, '\\') & trails;
        uint64_t blanks = Isa::Lead(bytes) & trails & quoteNext;
        uint64_t marked = backslashes | blanks;
        if (marked == 0) {
            Isa::Store(out, bytes);
            return out + kBlock;
        }
        size_t from = 0;
        for (; marked != 0; marked &= marked - 1) {
            auto at = static_cast<size_t>(__builtin_ctzll(marked));
            memcpy(out, in + from, at + 1 - from);
            out += at + 1 - from;
            bool backslash = ((backslashes >> at) & 1u) != 0;
            bool quote = ((quoteNext >> at) & 1u) != 0;
            out[0] = backslash ? '\\' : ' ';
            out[1] = ' ';
            out += backslash && quote ? 2 : 1;
            from = at + 1;
        }
        memcpy(out, in + from, kBlock - from);
        return out + (kBlock - from);
    }
};

template <typename Isa> struct WidenHalfKana {
    static constexpr size_t kSlack = 8; // never past the NUL: an eight-byte group's spill
    typename Isa::WidenState state;
    // A mark taken along by the kana before it is passed over.
    unsigned char* Bytes(const unsigned char* in, size_t count, unsigned char* out) {
        bool trail = false;
        for (size_t j = 0; j < count; j++) {
            bool joins;
            out += WidenByte(out, in + j, Within(in[j], 0xA0, 0xDF) & !trail, &joins);
            trail = NextIsTrail(trail, in[j]);
            if (joins) { // seldom, and a branch keeps the next byte's load from waiting
                j++;
            }
        }
        return out;
    }
    [[gnu::always_inline]] unsigned char* Block(const typename Isa::Block& bytes,
                                                const unsigned char* in, uint64_t trails,
                                                unsigned char* out) {
        return Isa::Widen(&state, out, in, bytes, trails);
    }
};

// Widening byte by byte, for instruction sets without a byte shuffle: every
// byte moves on by what it made, without a branch. A mark that the kana
// before it took along makes nothing (*markTaken, also across blocks).
// Groups of eight without kana of their own are copied at once.
inline unsigned char* WidenBytes(unsigned char* out, const unsigned char* in, uint64_t kana,
                                 bool* markTaken) {
    bool taken = *markTaken; // in a register: out may alias it
    for (size_t group = 0; group < kBlock; group += 8) {
        if (((kana >> group) & 0xFFu) == 0 && !taken) {
            memcpy(out, in + group, 8);
            out += 8;
            continue;
        }
        for (size_t j = group; j < group + 8; j++) {
            bool joins;
            size_t made = WidenByte(out, in + j, ((kana >> j) & 1u) != 0, &joins);
            out += taken ? 0 : made;
            taken = joins;
        }
    }
    *markTaken = taken;
    return out;
}

// Compaction byte by byte, for instruction sets without a byte shuffle:
// groups of eight that keep every byte go at once; in the others every byte
// is stored and the output moves on past the ones kept, without a branch.
inline unsigned char* CompactBytes(unsigned char* out, const unsigned char* in, uint64_t keep) {
    for (size_t group = 0; group < kBlock; group += 8) {
        if (((keep >> group) & 0xFFu) == 0xFFu) {
            memcpy(out, in + group, 8);
            out += 8;
            continue;
        }
        for (size_t j = group; j < group + 8; j++) {
            *out = in[j];
            out += (keep >> j) & 1u;
        }
    }
    return out;
}

// What widening byte by byte keeps from one block to the next.
struct ByteWidenState {
    bool markTaken = false;
};

// The widening of an instruction set without a byte shuffle: a block with
// no kana, and no mark taken by the block before, is stored whole; the
// others go byte by byte.
template <typename Isa>
unsigned char* WidenBlockByBytes(ByteWidenState* state, unsigned char* out, const unsigned char* in,
                                 const typename Isa::Block& block, uint64_t trails) {
    uint64_t kana = Isa::Kana(block) & ~trails;
    if (kana == 0 && !state->markTaken) {
        Isa::Store(out, block);
        return out + kBlock;
    }
    return WidenBytes(out, in, kana, &state->markTaken);
}

// The routines of one instruction set, as its kernel table holds them.
template <typename Isa> struct Routines {
    template <typename Routine> static char* InPlace(char* text) {
        Routine routine{};
        auto* bytes = reinterpret_cast<unsigned char*>(text);
        return reinterpret_cast<char*>(Walk<Isa>(routine, bytes, bytes));
    }
    template <typename Routine> static char* Copy(char* dest, const char* src) {
        Routine routine{};
        auto* out = reinterpret_cast<unsigned char*>(dest);
        out = Walk<Isa>(routine, reinterpret_cast<const unsigned char*>(src), out);
        *out = '\0';
        return reinterpret_cast<char*>(out);
    }
    static void Capitalize(char* text) { InPlace<::Capitalize<Isa>>(text); }
    static constexpr DbcsKernels Table(const char* name, const char* needs) {
        return {name,
                CpuFeatureBits(needs),
                InPlace<FlipCase<Isa, 'a', 'z'>>,
                InPlace<FlipCase<Isa, 'A', 'Z'>>,
                Capitalize,
                Copy<BlankQuotes<Isa>>,
                Copy<BlankControls<Isa>>,
                Copy<DropHalfKana<Isa>>,
                Copy<EscapeTrail<Isa>>,
                Copy<WidenHalfKana<Isa>>};
    }
};

} // namespace

#endif
