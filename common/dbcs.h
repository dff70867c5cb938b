// The lead-byte rule and the double-byte walk that every double-byte-aware
// routine of the library goes by, and the kernels that run the walk on each
// instruction set. Internal to the library.
#ifndef DESKSLIM_COMMON_DBCS_H
#define DESKSLIM_COMMON_DBCS_H

#include <cstddef>
#include <cstdint>

// The rule's functions have internal linkage: the AVX2 kernels' file is built
// for AVX2, and a shared copy compiled there must not serve the rest.
namespace {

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

// The kernels take the walk 64 bytes at a time: byte by byte, each flag waits
// for the one before it, and text that mixes one- and two-byte characters
// makes that a mispredicted branch.
//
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

// TrailBits(lead, true) from TrailBits(lead, false): a trail byte first
// flips which of the bytes of the run of lead-byte values at the block's
// start, and of the byte behind that run, are trail bytes; with no run there
// it only makes byte 0 one.
constexpr uint64_t TrailBitsAfterTrail(uint64_t lead, uint64_t ownFirst) {
    uint64_t firstRun = lead & ~(lead + 1);
    return ownFirst ^ ((firstRun << 1) | 1);
}

// The processor features a kernel can need, by the names that the compilers'
// target attribute and __builtin_cpu_supports both know them by; bit k of a
// kernel's needs stands for the k-th.
#if defined(__x86_64__)
#define DESKSLIM_CPU_FEATURES(X) X("sse2") X("popcnt") X("avx2")
#else
#define DESKSLIM_CPU_FEATURES(X)
#endif

#define DESKSLIM_CPU_FEATURE_NAME(name) name,
constexpr const char* kCpuFeatures[] = {DESKSLIM_CPU_FEATURES(DESKSLIM_CPU_FEATURE_NAME) ""};
#undef DESKSLIM_CPU_FEATURE_NAME

// Not constexpr: a kernel that names a feature the chooser cannot ask the
// processor about does not compile.
inline void UnknownCpuFeature() {}

// The bits of the features that needs names, comma-separated.
constexpr uint32_t CpuFeatureBits(const char* needs) {
    uint32_t bits = 0;
    while (*needs != '\0') {
        size_t length = 0;
        while (needs[length] != '\0' && needs[length] != ',') {
            length++;
        }
        bool known = false;
        for (size_t k = 0; kCpuFeatures[k][0] != '\0'; k++) {
            size_t i = 0;
            while (i < length && kCpuFeatures[k][i] == needs[i]) {
                i++;
            }
            if (i == length && kCpuFeatures[k][i] == '\0') {
                bits |= uint32_t{1} << k;
                known = true;
            }
        }
        if (!known) {
            UnknownCpuFeature();
        }
        needs += needs[length] == ',' ? length + 1 : length;
    }
    return bits;
}

} // namespace

// A kernel file states what it needs from the processor once, as a string
// of features: DESKSLIM_TARGET_BEGIN(needs) compiles everything after it
// for those features (no compiler flag says it again), and its table's
// needs, CpuFeatureBits of the same string, is what the chooser asks the
// processor for. DESKSLIM_TARGET_END closes the file.
#define DESKSLIM_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define DESKSLIM_TARGET_BEGIN(needs)                                                               \
    DESKSLIM_PRAGMA(clang attribute push(__attribute__((target(needs))), apply_to = function))
#define DESKSLIM_TARGET_END DESKSLIM_PRAGMA(clang attribute pop)
#else
#define DESKSLIM_TARGET_BEGIN(needs)                                                               \
    DESKSLIM_PRAGMA(GCC push_options) DESKSLIM_PRAGMA(GCC target(needs))
#define DESKSLIM_TARGET_END DESKSLIM_PRAGMA(GCC pop_options)
#endif

// The double-byte routines of one instruction set, as the public routines
// call them (capitalize only for strings of 3 bytes or more).
struct DbcsKernels {
    const char* name;
    uint32_t needs; // CpuFeatureBits of what the kernels' file is compiled for
    char* (*upper)(char* text);
    char* (*lower)(char* text);
    void (*capitalize)(char* text);
    char* (*blankQuotes)(char* dest, const char* src);
    char* (*blankControls)(char* dest, const char* src);
    char* (*dropHalfKana)(char* dest, const char* src);
    char* (*escapeTrail)(char* dest, const char* src);
    char* (*widenHalfKana)(char* dest, const char* src);
};

// Plain 64-bit words, for every processor.
extern const DbcsKernels kPortableKernels;
#if defined(__x86_64__)
extern const DbcsKernels kSse2Kernels;
extern const DbcsKernels kAvx2Kernels;
#endif

// The fastest kernels this processor runs, chosen on first use.
const DbcsKernels& Dbcs();

// For tests: the kernels this processor can run, fastest last (index from 0
// until null), and a way to make Dbcs() answer one of them (null: the
// fastest again).
const DbcsKernels* DbcsRunnableKernels(size_t index);
void DbcsForceKernels(const DbcsKernels* kernels);

#endif
