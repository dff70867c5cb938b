/*
 * Turns numbers and packed 16-bit dates and times into text in the caller's buffer, and finds a
 * month in text. The date and time routines cut their word into three fields and share one writer,
 * which zero-pads the fields and ends the string. No state is kept between calls.
 */
#include "common/format.h"

#include <cstdio>
#include <cstring>

#include "common/language.h"

namespace {

constexpr const char* kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Tried in this order, so that "10" is not taken for "1".
constexpr struct {
    const char* text;
    uint8_t month;
} kMonthNumbers[12] = {{"10", 10}, {"11", 11}, {"12", 12}, {"1", 1}, {"2", 2}, {"3", 3},
                       {"4", 4},   {"5", 5},   {"6", 6},   {"7", 7}, {"8", 8}, {"9", 9}};

unsigned Field(uint16_t word, int shift, int bits) {
    return (word >> shift) & ((1u << bits) - 1);
}

// Writes value as exactly digits decimal digits and returns the end; the
// packed fields always fit, which snprintf cannot know at -O0.
char* PutDigits(char* at, unsigned value, int digits) {
    // Filled from the last digit back, so short values get leading zeros: 7 in two digits gives
    // 07. PutFields adds the NUL.
    for (int i = digits - 1; i >= 0; i--) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + digits;
}

// Three fields of two or four digits with a separator between them.
char* PutFields(char* dest, const unsigned (&values)[3], const int (&digits)[3], char separator) {
    char* at = dest;
    for (int i = 0; i < 3; i++) {
        if (i > 0) {
            *at++ = separator;
        }
        at = PutDigits(at, values[i], digits[i]);
    }
    *at = '\0';
    return dest;
}

} // namespace

char* FormatGroupedNumber(char* dest, int32_t value) {
    const char* sign = value < 0 ? "-" : "";
    // Negated as unsigned, since -2147483648 has no positive int32_t.
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    auto g0 = static_cast<int>(m % 1000);
    auto g1 = static_cast<int>(m / 1000 % 1000);
    auto g2 = static_cast<int>(m / 1000000 % 1000);
    auto g3 = static_cast<int>(m / 1000000000);
    if (m < 1000) {
        snprintf(dest, FORMAT_NUMBER_SIZE, "%s%d", sign, g0);
    } else if (m < 1000000) {
        // Only the leading group goes unpadded: -1005 gives g1 = 1 and g0 = 5, hence -1,005.
        snprintf(dest, FORMAT_NUMBER_SIZE, "%s%d,%03d", sign, g1, g0);
    } else if (m < 1000000000) {
        snprintf(dest, FORMAT_NUMBER_SIZE, "%s%d,%03d,%03d", sign, g2, g1, g0);
    } else {
        snprintf(dest, FORMAT_NUMBER_SIZE, "%s%d,%03d,%03d,%03d", sign, g3, g2, g1, g0);
    }
    return dest;
}

char* FormatFileDate(char* dest, const uint16_t* date) {
    // 0x2067 splits into 16, 3 and 7, hence 1996/03/07; the largest year, 2107, still has four
    // digits.
    return PutFields(dest, {1980 + Field(*date, 9, 7), Field(*date, 5, 4), Field(*date, 0, 5)},
                     {4, 2, 2}, '/');
}

char* FormatFileTime(char* dest, const uint16_t* time) {
    // 0x70AF splits into 14, 5 and 15, hence 14:05:30.
    return PutFields(dest, {Field(*time, 11, 5), Field(*time, 5, 6), 2 * Field(*time, 0, 5)},
                     {2, 2, 2}, ':');
}

uint8_t ParseMonth(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // Zeroed because strncpy adds no NUL when text has three bytes or more.
    char head[4] = {};
    strncpy(head, text, 3);
    StrUpperDbcs(head);
    for (int i = 0; i < 12; i++) {
        if (strstr(head, kMonthNames[i]) != nullptr) {
            return static_cast<uint8_t>(i + 1);
        }
    }
    for (const auto& number : kMonthNumbers) {
        // A match anywhere in head counts, so 05 is found by its 5.
        if (strstr(head, number.text) != nullptr) {
            return number.month;
        }
    }
    return 0;
}
