/*
 * Checks the number, date and time formatters and the month parser against expected text and
 * values. Each formatter writes into the caller's buffer and must return that same pointer. In the
 * two tests that check bounds, a '#' placed just past the stated size must survive the call, so a
 * write into that byte fails the test.
 */
#include <climits>
#include <cstdio>
#include <string>

#include "common/format.h"
#include "support.h"

namespace {

TEST(FormatGroupedNumber, PutsCommasBetweenGroups) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1005, "1,005"},
        {-7, "-7"},
        {-999, "-999"},
        {-1000, "-1,000"},
        {-1234567, "-1,234,567"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {1000000000, "1,000,000,000"},
        {INT32_MAX, "2,147,483,647"},
        {INT32_MIN, "-2,147,483,648"},
    };
    for (const auto& [value, text] : cases) {
        char dest[FORMAT_NUMBER_SIZE + 4];
        // Filling the whole buffer sets the guard byte and leaves no stray zeros, so the
        // comparison below passes only if the formatter writes its own terminator. The longest
        // case, INT32_MIN, takes 14 characters plus that terminator.
        memset(dest, '#', sizeof dest);
        EXPECT_EQ(FormatGroupedNumber(dest, value), dest);
        EXPECT_EQ(std::string(dest), text);
        EXPECT_EQ(dest[FORMAT_NUMBER_SIZE], '#');
    }
}

// Every packed word against the field rule, in buffers of exactly the stated size.
TEST(FormatFileDateTime, EveryWordFollowsTheFieldRule) {
    // The counter is wider than the word: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (uint32_t w = 0; w <= 0xFFFF; w++) {
        auto word = static_cast<uint16_t>(w);
        char expected[32];
        char dest[FORMAT_DATE_SIZE + 1];
        dest[FORMAT_DATE_SIZE] = '#';
        // Year since 1980 sits in the top 7 bits, month in the next 4, day in the low 5. Nothing
        // is range-checked, so month 0 or 15 prints as it stands.
        snprintf(expected, sizeof expected, "%04u/%02u/%02u", 1980 + (w >> 9), (w >> 5) & 15,
                 w & 31);
        ASSERT_EQ(FormatFileDate(dest, &word), dest);
        ASSERT_STREQ(dest, expected) << w;
        ASSERT_EQ(dest[FORMAT_DATE_SIZE], '#');

        char timeDest[FORMAT_TIME_SIZE + 1];
        timeDest[FORMAT_TIME_SIZE] = '#';
        // Seconds are stored halved to fit 5 bits: a field of 15 prints as 30, and 31 as 62.
        snprintf(expected, sizeof expected, "%02u:%02u:%02u", w >> 11, (w >> 5) & 63, 2 * (w & 31));
        ASSERT_EQ(FormatFileTime(timeDest, &word), timeDest);
        ASSERT_STREQ(timeDest, expected) << w;
        ASSERT_EQ(timeDest[FORMAT_TIME_SIZE], '#');
    }
}

TEST(FormatFileDateTime, KnownWords) {
    // Also serves the time calls below, whose text is shorter than a date.
    char dest[FORMAT_DATE_SIZE];
    uint16_t word = 0;
    EXPECT_STREQ(FormatFileDate(dest, &word), "1980/00/00");
    word = (16 << 9) | (3 << 5) | 7;
    EXPECT_STREQ(FormatFileDate(dest, &word), "1996/03/07");
    word = 0xFFFF;
    EXPECT_STREQ(FormatFileDate(dest, &word), "2107/15/31");
    word = 0;
    EXPECT_STREQ(FormatFileTime(dest, &word), "00:00:00");
    word = (14 << 11) | (5 << 5) | 15;
    EXPECT_STREQ(FormatFileTime(dest, &word), "14:05:30");
    word = 0xFFFF;
    EXPECT_STREQ(FormatFileTime(dest, &word), "31:63:62");
}

TEST(ParseMonth, ReadsNamesAndNumbersFromTheFirstThreeBytes) {
    // Only three bytes count: "012" gives 12, but "0001" is cut to "000" and gives 0. A number
    // above 12 falls back to its first digit, so "13" gives 1. The last literal is split because
    // "\x505" would read as one hex escape.
    const std::pair<const char*, int> cases[] = {
        {"January", 1},
        {"jan", 1},
        {"JAN", 1},
        {"Jan.", 1},
        {"feb", 2},
        {"Mar", 3},
        {"apr", 4},
        {"May", 5},
        {"June", 6},
        {"jul", 7},
        {"AUG", 8},
        {"Sept", 9},
        {"oct", 10},
        {"Nov", 11},
        {"Dec 12", 12},
        {"1", 1},
        {"01", 1},
        {"1st", 1},
        {"5", 5},
        {"05", 5},
        {" 5", 5},
        {"10", 10},
        {"11", 11},
        {"12", 12},
        {"012", 12},
        {"13", 1},
        {"20", 2},
        {"9", 9},
        {"0", 0},
        {"00", 0},
        {"", 0},
        {"XJAN", 0},
        {"1JAN", 1},
        {"JA", 0},
        {"JANUARY1", 1},
        {"abc", 0},
        {"x1", 1},
        {"0001", 0},
        {"\x82\x60\x82\x6D", 0}, // full-width letters
        {"\x82\x4F\x82\x50", 0}, // full-width digits
        {"\x82\x50"
         "5",
         5}, // a single-byte digit among the first three bytes
    };
    for (const auto& [text, month] : cases) {
        EXPECT_EQ(ParseMonth(text), month) << text;
    }
    EXPECT_EQ(ParseMonth(nullptr), 0);
    const char keep[] = "jan";
    // A writable copy, so that a change made in place would show in the comparison.
    char copy[sizeof keep];
    memcpy(copy, keep, sizeof keep);
    ParseMonth(copy);
    EXPECT_STREQ(copy, "jan"); // the caller's text is never changed
}

} // namespace
