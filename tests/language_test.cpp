/*
 * Runs the double-byte case routines and the code-page query against tables of expected results.
 * The conversions work in place on a guarded copy, and the tests then compare the text and the
 * byte past the NUL. The code-page test fills in a simulated desktop for each row and hands it to
 * SimReset before it asks IsJapaneseCodePage.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/language.h"
#include "platform/sim/sim.h"

namespace {

// A copy of text in a buffer with a guard byte past its NUL, so that a write
// beyond the string shows.
struct Guarded {
    char bytes[64];
    size_t length;
};

constexpr char kGuard = '#';

Guarded MakeGuarded(const std::string& text) {
    Guarded g{};
    // Text may hold at most 62 bytes, because the NUL and the guard take the next two places of
    // the 64.
    memcpy(g.bytes, text.data(), text.size());
    g.bytes[text.size()] = '\0';
    g.bytes[text.size() + 1] = kGuard;
    g.length = text.size();
    return g;
}

std::string Text(const Guarded& g) {
    return std::string(g.bytes);
}

TEST(DbcsLeadByte, MatchesTheShiftJisRuleForEveryByte) {
    for (int b = 0; b < 256; b++) {
        // The gap from 0xA0 to 0xDF holds single bytes, so 0xB1 gives 0. The result must be
        // exactly 1 for a lead byte, not just nonzero.
        bool lead = (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
        EXPECT_EQ(IsDbcsLeadByte(static_cast<unsigned char>(b)), lead ? 1 : 0) << "byte " << b;
    }
}

struct CaseCase {
    std::string in;
    std::string upper;
    std::string lower;
};

TEST(CaseConversion, ChangesAsciiLettersAndKeepsTrailBytes) {
    // Some literals are split because \x takes in as many hex digits as follow, and 'A' or 'b'
    // would count as digits.
    const CaseCase cases[] = {
        {"abc", "ABC", "abc"},
        {"", "", ""},
        {"\x82\x61", "\x82\x61", "\x82\x61"}, // full-width letter: trail 'a' stays
        {"\x80\x61", "\x80\x61", "\x80\x61"}, // 0x80 is a lead byte
        {"\xB1\x61", "\xB1\x41", "\xB1\x61"}, // half-width katakana stands alone
        {"a\x81", "A\x81", "a\x81"},          // lead byte right before the NUL
        {"\x89\x41", "\x89\x41", "\x89\x41"}, // trail 'A' stays when lower-casing
        {"A", "A", "a"},
        {"Mixed 09 [z] {Z} @`", "MIXED 09 [Z] {Z} @`", "mixed 09 [z] {z} @`"},
        {"x\xE0zy\x9F"
         "Ab",
         "X\xE0zY\x9F"
         "AB",
         "x\xE0zy\x9F"
         "Ab"},
    };
    for (const CaseCase& c : cases) {
        Guarded up = MakeGuarded(c.in);
        // The returned pointer must be the NUL's address. For "a\x81" that is offset 2; a walk
        // that took the lone lead byte and the NUL as a pair would land on the guard at offset 3.
        EXPECT_EQ(StrUpperDbcs(up.bytes), up.bytes + up.length) << c.in;
        EXPECT_EQ(Text(up), c.upper) << c.in;
        EXPECT_EQ(up.bytes[up.length + 1], kGuard) << c.in;

        Guarded down = MakeGuarded(c.in);
        EXPECT_EQ(StrLowerDbcs(down.bytes), down.bytes + down.length) << c.in;
        EXPECT_EQ(Text(down), c.lower) << c.in;
        EXPECT_EQ(down.bytes[down.length + 1], kGuard) << c.in;
    }
}

TEST(Capitalize, FirstUpperRestLowerExtensionUpper) {
    // Strings under three bytes stay as they are, so "ab" keeps its small 'a' while "abc" becomes
    // "Abc". Upper case resumes at the first '.', not the last.
    const std::pair<std::string, std::string> cases[] = {
        {"readme.txt", "Readme.TXT"},
        {"README.TXT", "Readme.TXT"},
        {"readme", "Readme"},
        {"abc", "Abc"},
        {"ab", "ab"},
        {"a", "a"},
        {"", ""},
        {"a.b", "A.B"},
        {".profile", ".PROFILE"},
        {"archive.tar.gz", "Archive.TAR.GZ"},
        {"\x89\x41"
         "BC.txt",
         "\x89\x41"
         "bc.TXT"},
        {"\xB1"
         "BC",
         "\xB1"
         "bc"},
    };
    for (const auto& [in, out] : cases) {
        Guarded g = MakeGuarded(in);
        StrCapitalizeDbcs(g.bytes);
        EXPECT_EQ(Text(g), out) << in;
        EXPECT_EQ(g.bytes[g.length + 1], kGuard) << in;
    }
    // Null must be accepted; the check is that the call returns.
    StrCapitalizeDbcs(nullptr);
}

struct CodePageCase {
    std::vector<uint32_t> pages;
    // Size of the reported list in bytes, at four per entry: 32 covers eight entries and finds 932
    // in the eighth, while 36 claims a ninth that is not looked at.
    uint32_t bytes;
    uint32_t result;
    int japanese;
};

TEST(JapaneseCodePage, LooksAtTheReportedEntriesOnly) {
    const CodePageCase cases[] = {
        {{437, 850}, 8, 0, 0},
        {{850, 932}, 8, 0, 1},
        {{943}, 4, 0, 1},
        {{942}, 4, 0, 1},
        {{952}, 4, 0, 1},
        {{953}, 4, 0, 1},
        {{932}, 0, 0, 0},      // nothing reported
        {{850, 932}, 6, 0, 0}, // 6 bytes: one whole entry
        {{932}, 4, 1, 0},      // the query failed
        {{850, 850, 850, 850, 850, 850, 850, 932}, 32, 0, 1},
        // A count past the list's end is believed only up to the list's end.
        {{850, 850, 850, 850, 850, 850, 850, 850, 932}, 36, 0, 0},
        {{850}, 0xFFFFFFFC, 0, 0},
    };
    for (const CodePageCase& c : cases) {
        SimDesktop desktop;
        desktop.codePages = c.pages;
        desktop.codePageBytes = c.bytes;
        desktop.codePageResult = c.result;
        SimReset(desktop);
        EXPECT_EQ(IsJapaneseCodePage(), c.japanese)
            << "bytes " << c.bytes << " result " << c.result << " first " << c.pages[0];
    }
}

} // namespace
