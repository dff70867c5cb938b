/*
 * Checks the half-width kana tables and StrWidenHalfKanaDbcs, which widens kana bytes 0xA0 to 0xDF
 * and joins a following sound mark where a table has a pair for it. The tables are first compared
 * with a list written out here. The widening is then tested on chosen strings, on each kana byte
 * with each mark, and on an input that needs the full output room. The pair test takes its
 * expectations from the tables themselves, so it relies on the table test for their contents.
 */
#include <algorithm>
#include <string>

#include "common/kana.h"
#include "support.h"

namespace {

// The byte must lie in 0xA0 to 0xDF, as the index is not checked: 0xB6 gives row 22.
std::string Entry(const unsigned char (&table)[64][2], unsigned char byte) {
    const unsigned char* e = table[byte - 0xA0];
    return {static_cast<char>(e[0]), static_cast<char>(e[1])};
}

// Gives the routine exactly the room PromisedBound allows, so a write beyond it should show in
// guardIntact.
BoundedRun Widen(const std::string& in) {
    return RunBounded(StrWidenHalfKanaDbcs, in, PromisedBound(StrWidenHalfKanaDbcs, in.size()));
}

// The tables as written out, row by row from 0xA0.
constexpr unsigned char kFullWidth[64][2] = {
    {0x81, 0x40}, {0x81, 0x42}, {0x81, 0x75}, {0x81, 0x76}, {0x81, 0x41}, {0x81, 0x45},
    {0x83, 0x92}, {0x83, 0x40}, {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46}, {0x83, 0x48},
    {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87}, {0x83, 0x62}, {0x81, 0x5B}, {0x83, 0x41},
    {0x83, 0x43}, {0x83, 0x45}, {0x83, 0x47}, {0x83, 0x49}, {0x83, 0x4A}, {0x83, 0x4C},
    {0x83, 0x4E}, {0x83, 0x50}, {0x83, 0x52}, {0x83, 0x54}, {0x83, 0x56}, {0x83, 0x58},
    {0x83, 0x5A}, {0x83, 0x5C}, {0x83, 0x5E}, {0x83, 0x60}, {0x83, 0x63}, {0x83, 0x65},
    {0x83, 0x67}, {0x83, 0x69}, {0x83, 0x6A}, {0x83, 0x6B}, {0x83, 0x6C}, {0x83, 0x6D},
    {0x83, 0x6E}, {0x83, 0x71}, {0x83, 0x74}, {0x83, 0x77}, {0x83, 0x7A}, {0x83, 0x7D},
    {0x83, 0x7E}, {0x83, 0x80}, {0x83, 0x81}, {0x83, 0x82}, {0x83, 0x84}, {0x83, 0x86},
    {0x83, 0x88}, {0x83, 0x89}, {0x83, 0x8A}, {0x83, 0x8B}, {0x83, 0x8C}, {0x83, 0x8D},
    {0x83, 0x8F}, {0x83, 0x93}, {0x81, 0x4A}, {0x81, 0x4B},
};
// Bytes that join with 0xDE. Their voiced form is the full-width code plus one: 0xB6 is 83 4A,
// voiced 83 4B.
constexpr unsigned char kVoiced[] = {0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
                                     0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE};
// Bytes that join with 0xDF, all of them in the list above too. Here the code goes up by two: 0xCA
// is 83 6E, then 83 6F voiced and 83 70 semi-voiced.
constexpr unsigned char kSemiVoiced[] = {0xCA, 0xCB, 0xCC, 0xCD, 0xCE};

bool Contains(const unsigned char* list, size_t n, unsigned char b) {
    return std::find(list, list + n, b) != list + n;
}

TEST(KanaTables, HoldEveryEntryAsListed) {
    for (int b = 0xA0; b <= 0xDF; b++) {
        auto byte = static_cast<unsigned char>(b);
        const unsigned char* full = kFullWidth[b - 0xA0];
        EXPECT_EQ(Entry(FULL_WIDTH_KANA, byte), std::string({char(full[0]), char(full[1])})) << b;
        std::string voiced = Contains(kVoiced, sizeof kVoiced, byte)
                                 ? std::string({char(full[0]), char(full[1] + 1)})
                                 : "  ";
        std::string semi = Contains(kSemiVoiced, sizeof kSemiVoiced, byte)
                               ? std::string({char(full[0]), char(full[1] + 2)})
                               : "  ";
        EXPECT_EQ(Entry(VOICED_KANA, byte), voiced) << b;
        EXPECT_EQ(Entry(SEMI_VOICED_KANA, byte), semi) << b;
    }
    // Literal values, so these two checks do not depend on the plus-one and plus-two rule.
    EXPECT_EQ(Entry(VOICED_KANA, 0xB6), "\x83\x4B");      // GA, as listed
    EXPECT_EQ(Entry(SEMI_VOICED_KANA, 0xCA), "\x83\x70"); // PA
}

TEST(WidenHalfKana, WidensJoinsAndCopies) {
    // A mark joins at most one kana, and only if that kana has the form. After a lead byte such as
    // 0x83, a byte in the kana range is a trail byte and stays as it is; a lead byte at the very
    // end is copied alone.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xB1", "\x83\x41"},
        {"\xA0", "\x81\x40"},
        {"\xB6\xDE", "\x83\x4B"},
        {"\xCA\xDF", "\x83\x70"},
        {"\xCA\xDE", "\x83\x6F"},
        {"\xB3\xDE", "\x83\x45\x81\x4A"},
        {"\xB6\xDF", "\x83\x4A\x81\x4B"},
        {"\xB1\xDE", "\x83\x41\x81\x4A"},
        {"\xDE", "\x81\x4A"},
        {"\xDF", "\x81\x4B"},
        {"\xDE\xDE", "\x81\x4A\x81\x4A"},
        {"\xDF\xDE", "\x81\x4B\x81\x4A"},
        {"\xB6\xDE\xDE", "\x83\x4B\x81\x4A"},
        {"a\xB6", "a\x83\x4A"},
        {"\x83\xB6", "\x83\xB6"},
        {"\x83\xDE", "\x83\xDE"},
        {"\xB6\x83\xDE", "\x83\x4A\x83\xDE"},
        {"x\x83", "x\x83"},
        {"\xE0\x40\xB1", "\xE0\x40\x83\x41"},
    };
    for (const auto& [in, out] : cases) {
        BoundedRun run = Widen(in);
        EXPECT_EQ(run.output, out) << testing::PrintToString(in);
        EXPECT_EQ(run.resultOffset, static_cast<ptrdiff_t>(out.size()));
        EXPECT_TRUE(run.guardIntact);
    }
}

// Every kana byte followed by each sound mark, and by nothing.
TEST(WidenHalfKana, JoinsExactlyWhereTheTablesSay) {
    for (int b = 0xA0; b <= 0xDF; b++) {
        auto byte = static_cast<unsigned char>(b);
        std::string full = Entry(FULL_WIDTH_KANA, byte);
        std::string kana(1, static_cast<char>(byte));
        EXPECT_EQ(Widen(kana).output, full) << b;
        for (unsigned char mark : {0xDE, 0xDF}) {
            const auto& table = mark == 0xDE ? VOICED_KANA : SEMI_VOICED_KANA;
            std::string joined = Entry(table, byte);
            // Real pairs start with 0x83, so a blank first byte can only mean there is no pair.
            bool joins = joined[0] != ' ' && byte != 0xDE && byte != 0xDF;
            // Without a pair, kana and mark are widened separately, giving four bytes instead of
            // two.
            std::string expected = joins ? joined : full + Entry(FULL_WIDTH_KANA, mark);
            EXPECT_EQ(Widen(kana + static_cast<char>(mark)).output, expected) << b << " " << +mark;
        }
    }
}

TEST(WidenHalfKana, FillsTwiceTheInputAndNoMore) {
    std::string kana;
    for (int b = 0xA0; b <= 0xDF; b++) {
        kana += static_cast<char>(b);
    }
    kana += kana; // 128 kana, the marks among them joining nothing before them
    BoundedRun run = Widen(kana);
    // 256 bytes, the most 128 kana can need: 0xDE follows 0xDD and 0xDF follows 0xDE, neither of
    // which has a joined form.
    EXPECT_EQ(run.output.size(), 2 * kana.size());
    EXPECT_TRUE(run.guardIntact);
}

} // namespace
