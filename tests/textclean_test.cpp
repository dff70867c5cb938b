/*
 * Checks the copying text routines for their output, their returned end pointer and the room they
 * use, and then the small length, copy and search helpers. Each transform goes through RunBounded,
 * which gives it a destination of the size PromisedBound computes, followed by guard bytes. The
 * tables hold short inputs with exact outputs, while the worst-case test uses long repeated input
 * and compares lengths only.
 */
#include <string>

#include "common/textclean.h"
#include "support.h"

namespace {

struct TransformCase {
    CopyRoutine routine;
    const char* routineName;
    std::string in;
    std::string out;
};

// Expands to two initializers, the function and its name as text, so routine and routineName must
// stay the first two fields of TransformCase, in this order.
#define ROUTINE(f) f, #f

// Each transform's output, written into a destination of exactly the bound
// its contract promises (2n + 1 or n + 1).
TEST(TextTransforms, WriteWhatTheirRulesSayWithinTheirBounds) {
    // Each of these bytes lies between 0xA0 and 0xDF, so dropping half-width katakana leaves
    // nothing.
    const std::string kana = "\xB1\xB2\xA0\xA1\xDF";
    // StrDoubleBackslash doubles a backslash even as a trail byte, whereas StrEscapeTrailDbcs
    // touches only trail bytes. The latter also puts a blank before a quote if the trail byte is a
    // backslash or could itself be a lead byte, as in "\x81\x81\"".
    const TransformCase cases[] = {
        {ROUTINE(StrDoubleBackslash), "", ""},
        {ROUTINE(StrDoubleBackslash), "a\\b\\\\", "a\\\\b\\\\\\\\"},
        {ROUTINE(StrDoubleBackslash), "\x95\\", "\x95\\\\"},
        {ROUTINE(StrDoubleBackslash), "plain text", "plain text"},
        {ROUTINE(StrDoubleBackslash), "\\\\\\\\", std::string(8, '\\')},
        {ROUTINE(StrBlankQuotesDbcs), "", ""},
        {ROUTINE(StrBlankQuotesDbcs), "\"\"\"", "   "},
        {ROUTINE(StrBlankQuotesDbcs), "say \"hi\"", "say  hi "},
        {ROUTINE(StrBlankQuotesDbcs), "\x81\"", "\x81\""},
        {ROUTINE(StrBlankQuotesDbcs), "\x80\"\"", "\x80\" "},
        {ROUTINE(StrBlankQuotesDbcs), "\xB1\"", "\xB1 "},
        {ROUTINE(StrBlankQuotesDbcs), "a\x81", "a\x81"},
        {ROUTINE(StrBlankControlsDbcs), "", ""},
        {ROUTINE(StrBlankControlsDbcs), "a\tb\rc\nd\x7F\x01\x1F ", "a b c d\x7F   "},
        {ROUTINE(StrBlankControlsDbcs), "\x81\t\t", "\x81\t "},
        {ROUTINE(StrDropHalfKanaDbcs), "", ""},
        {ROUTINE(StrDropHalfKanaDbcs), kana, ""},
        {ROUTINE(StrDropHalfKanaDbcs),
         "a\xB1"
         "b\xDF"
         "c",
         "abc"},
        {ROUTINE(StrDropHalfKanaDbcs), "\x88\xA0", "\x88\xA0"},
        {ROUTINE(StrDropHalfKanaDbcs), "\xA0", ""},
        {ROUTINE(StrDropHalfKanaDbcs), "\x9F\x7E\xE0", "\x9F\x7E\xE0"},
        {ROUTINE(StrEscapeTrailDbcs), "", ""},
        {ROUTINE(StrEscapeTrailDbcs), "\x95\\\"", "\x95\\\\ \""},
        {ROUTINE(StrEscapeTrailDbcs), "\x95\\A", "\x95\\\\A"},
        {ROUTINE(StrEscapeTrailDbcs), "\x81\x81\"", "\x81\x81 \""},
        {ROUTINE(StrEscapeTrailDbcs), "\\\"", "\\\""},
        {ROUTINE(StrEscapeTrailDbcs), "\x95\\", "\x95\\\\"},
        {ROUTINE(StrEscapeTrailDbcs), "\x81\x81", "\x81\x81"},
        {ROUTINE(StrEscapeTrailDbcs), "x\x81", "x\x81"},
        {ROUTINE(StrEscapeTrailDbcs), "\x81\x41\"", "\x81\x41\""},
    };
    for (const TransformCase& c : cases) {
        BoundedRun run = RunBounded(c.routine, c.in, PromisedBound(c.routine, c.in.size()));
        // PrintToString shows bytes such as 0x81 as escapes, which keeps a failure message
        // readable.
        EXPECT_EQ(run.output, c.out) << c.routineName << " on " << testing::PrintToString(c.in);
        // The result must point at the NUL of the output, so its offset equals the output's
        // length.
        EXPECT_EQ(run.resultOffset, static_cast<ptrdiff_t>(c.out.size())) << c.routineName;
        EXPECT_TRUE(run.guardIntact) << c.routineName;
    }
}

// The worst cases fill the bound exactly: every byte doubled, every byte kept.
TEST(TextTransforms, WorstCasesFillTheBoundExactly) {
    const std::string backslashes(100, '\\');
    // Each two-byte character gains one backslash, so 100 bytes become 150, within the 201
    // promised.
    const std::string trailBackslashes = [] {
        std::string s;
        for (int i = 0; i < 50; i++) {
            s += "\x95\\";
        }
        return s;
    }();
    const std::string quotes(100, '"');
    struct Worst {
        CopyRoutine routine;
        std::string in;
        // Length without the NUL: 200 for the doubled backslashes, which with the NUL makes the
        // full 2 * 100 + 1 bytes.
        size_t outLength;
    } cases[] = {
        {StrDoubleBackslash, backslashes, 200},
        {StrEscapeTrailDbcs, trailBackslashes, 150},
        {StrBlankQuotesDbcs, quotes, 100},
        {StrBlankControlsDbcs, std::string(100, '\1'), 100},
        {StrDropHalfKanaDbcs, std::string(100, 'a'), 100},
    };
    for (const Worst& c : cases) {
        BoundedRun run = RunBounded(c.routine, c.in, PromisedBound(c.routine, c.in.size()));
        EXPECT_EQ(run.output.size(), c.outLength);
        EXPECT_TRUE(run.guardIntact);
    }
    // A trail backslash followed by a quote: 3 bytes become 5, under 2n + 1.
    std::string escapes;
    // Thirty groups make 90 bytes in and 150 out, under the promised 181.
    for (int i = 0; i < 30; i++) {
        escapes += "\x95\\\"";
    }
    BoundedRun run =
        RunBounded(StrEscapeTrailDbcs, escapes, PromisedBound(StrEscapeTrailDbcs, escapes.size()));
    EXPECT_EQ(run.output.size(), 150u);
    EXPECT_TRUE(run.guardIntact);
}

TEST(SmallStringRoutines, BehaveLikeTheirStandardCounterparts) {
    EXPECT_EQ(StrLength(""), 0u);
    // The length is in bytes, so the two-byte character counts as two.
    EXPECT_EQ(StrLength("\x81\x40"
                        "ab"),
              4u);

    char dest[8];
    memset(dest, '#', sizeof dest);
    // The result points at the NUL just written, which is where a following copy would continue.
    EXPECT_EQ(StrCopyEnd(dest, ""), dest);
    EXPECT_EQ(dest[0], '\0');
    // Copying an empty string writes the NUL and nothing more.
    EXPECT_EQ(dest[1], '#');
    EXPECT_EQ(StrCopyEnd(dest, "abc"), dest + 3);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(dest[4], '#');

    const char* text = "\x82\x61"
                       "a";
    EXPECT_EQ(StrFindChar(text, 'a'), text + 1); // a trail byte is found too
    EXPECT_EQ(StrFindChar(text, 'z'), nullptr);
    // Unlike strchr, a search for NUL gives null instead of the address of the terminator.
    EXPECT_EQ(StrFindChar(text, '\0'), nullptr);
    EXPECT_EQ(StrFindChar("", 'a'), nullptr);
    EXPECT_EQ(StrFindChar("", '\0'), nullptr);
}

} // namespace
