// The double-byte routines as a caller would write them without the library:
// one byte at a time, a branch per rule, stopping at the NUL. What the
// library has to beat on short strings.
#ifndef DESKSLIM_BENCH_BYTE_LOOPS_H
#define DESKSLIM_BENCH_BYTE_LOOPS_H

#include <cstring>

#include "common/kana.h"

namespace byte_loops {

// Together with IsKana this splits the upper half of the byte range: a byte from 0x80 up is either
// a lead byte or a one-byte kana, never both. The answer holds only at a character boundary, so
// the loops test their trail flag first.
inline bool IsLead(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

inline bool IsKana(unsigned char b) {
    return b >= 0xA0 && b <= 0xDF;
}

// XOR with 0x20 works in both directions because b is first limited to the letters of one case:
// 'a' (0x61) becomes 0x41. In 0x83 0x61 the second byte is a trail byte and stays. Returns the
// address of the NUL.
template <char First, char Last> char* ShiftCase(char* text) {
    bool trail = false;
    for (; *text != '\0'; text++) {
        auto b = static_cast<unsigned char>(*text);
        if (trail) {
            trail = false;
        } else if (IsLead(b)) {
            trail = true;
        } else if (b >= First && b <= Last) {
            *text = static_cast<char>(b ^ 0x20);
        }
    }
    return text;
}

inline char* Upper(char* text) {
    return ShiftCase<'a', 'z'>(text);
}
inline char* Lower(char* text) {
    return ShiftCase<'A', 'Z'>(text);
}

inline void Capitalize(char* text) {
    if (text == nullptr || strnlen(text, 3) < 3) {
        return;
    }
    bool trail = false;
    bool dot = false;
    for (size_t i = 0; text[i] != '\0'; i++) {
        auto b = static_cast<unsigned char>(text[i]);
        // Once set, dot stays set, so ASCII letters after the first dot become upper case:
        // README.txt turns into Readme.TXT.
        dot = dot || b == '.';
        if (trail) {
            trail = false;
        } else if (IsLead(b)) {
            trail = true;
        } else if ((dot || i == 0) && b >= 'a' && b <= 'z') {
            text[i] = static_cast<char>(b - 32);
        } else if (!dot && i != 0 && b >= 'A' && b <= 'Z') {
            text[i] = static_cast<char>(b + 32);
        }
    }
}

// Copies src to dest, each byte that is no trail byte and matches replaced
// by a blank.
template <bool (*Matches)(unsigned char)> char* Blank(char* dest, const char* src) {
    bool trail = false;
    for (; *src != '\0'; src++) {
        auto b = static_cast<unsigned char>(*src);
        if (trail) {
            trail = false;
            *dest++ = *src;
        } else {
            trail = IsLead(b);
            *dest++ = Matches(b) ? ' ' : *src;
        }
    }
    *dest = '\0';
    return dest;
}

inline bool IsQuote(unsigned char b) {
    return b == '"';
}
inline bool IsControl(unsigned char b) {
    return b < 0x20;
}

inline char* BlankQuotes(char* dest, const char* src) {
    return Blank<IsQuote>(dest, src);
}
inline char* BlankControls(char* dest, const char* src) {
    return Blank<IsControl>(dest, src);
}

// A kana value is dropped only at a character boundary: a lone 0xB1 goes, but in 0x83 0xB1 it is a
// trail byte and is kept.
inline char* DropHalfKana(char* dest, const char* src) {
    bool trail = false;
    for (; *src != '\0'; src++) {
        auto b = static_cast<unsigned char>(*src);
        if (trail) {
            trail = false;
            *dest++ = *src;
        } else if (!IsKana(b)) {
            trail = IsLead(b);
            *dest++ = *src;
        }
    }
    *dest = '\0';
    return dest;
}

inline char* EscapeTrail(char* dest, const char* src) {
    bool trail = false;
    for (; *src != '\0'; src++) {
        auto b = static_cast<unsigned char>(*src);
        *dest++ = *src;
        if (!trail) {
            trail = IsLead(b);
            continue;
        }
        trail = false;
        // *src is not NUL here, so src[1] is at worst the terminator. 0x95 0x5C before a quote
        // becomes 0x95 0x5C 0x5C and a blank, then the next pass copies the quote: three bytes
        // grow to five.
        bool quote = src[1] == '"';
        if (IsLead(b) && quote) {
            *dest++ = ' ';
        } else if (b == '\\') {
            *dest++ = '\\';
            if (quote) {
                *dest++ = ' ';
            }
        }
    }
    *dest = '\0';
    return dest;
}

inline char* WidenHalfKana(char* dest, const char* src) {
    bool trail = false;
    for (; *src != '\0'; src++) {
        auto b = static_cast<unsigned char>(*src);
        if (trail || !IsKana(b)) {
            // A trail byte clears the flag even when its value is that of a lead byte; otherwise
            // the pairing would slip by one byte.
            trail = !trail && IsLead(b);
            *dest++ = *src;
            continue;
        }
        auto next = static_cast<unsigned char>(src[1]);
        const unsigned char* code = FULL_WIDTH_KANA[b - 0xA0];
        // A sound mark is never the base of another, so 0xDE 0xDE is widened as two separate
        // marks.
        bool mark = b == 0xDE || b == 0xDF;
        if (!mark && next == 0xDE && VOICED_KANA[b - 0xA0][0] != ' ') {
            code = VOICED_KANA[b - 0xA0];
            // Steps over the mark merged into the base; the loop's own step passes the base. Both
            // bytes together yield one two-byte character.
            src++;
        } else if (!mark && next == 0xDF && SEMI_VOICED_KANA[b - 0xA0][0] != ' ') {
            code = SEMI_VOICED_KANA[b - 0xA0];
            src++;
        }
        *dest++ = static_cast<char>(code[0]);
        *dest++ = static_cast<char>(code[1]);
    }
    *dest = '\0';
    return dest;
}

} // namespace byte_loops

#endif
