// The double-byte routines written the plain way, a byte at a time, straight
// from their rules: what the tuned routines must agree with on any input.
#ifndef DESKSLIM_TESTS_REFERENCE_H
#define DESKSLIM_TESTS_REFERENCE_H

#include <string>

#include "common/dbcs.h"
#include "common/kana.h"

namespace reference {

// Whether each byte of text is a trail byte.
inline std::string Trails(const std::string& text) {
    std::string trails(text.size(), '0');
    bool trail = false;
    for (size_t i = 0; i < text.size(); i++) {
        trails[i] = trail ? '1' : '0';
        trail = TrailFollows(trail, static_cast<unsigned char>(text[i]));
    }
    return trails;
}

inline std::string ShiftCase(std::string text, char first, char last, int delta) {
    std::string trails = Trails(text);
    for (size_t i = 0; i < text.size(); i++) {
        if (trails[i] == '0' && text[i] >= first && text[i] <= last) {
            text[i] = static_cast<char>(text[i] + delta);
        }
    }
    return text;
}

inline std::string Upper(const std::string& text) {
    return ShiftCase(text, 'a', 'z', -32);
}
inline std::string Lower(const std::string& text) {
    return ShiftCase(text, 'A', 'Z', 32);
}

// By the steps of its contract: upper-case it all, lower-case from the second
// character on, upper-case again from the first '.' (of any byte) on, each
// step a walk of its own.
inline std::string Capitalize(std::string text) {
    if (text.size() < 3) {
        return text;
    }
    size_t dot = text.find('.');
    text = Upper(text);
    size_t second = IsLeadByte(static_cast<unsigned char>(text[0])) ? 2 : 1;
    text = text.substr(0, second) + Lower(text.substr(second));
    if (dot != std::string::npos) {
        text = text.substr(0, dot) + Upper(text.substr(dot));
    }
    return text;
}

inline std::string BlankQuotes(std::string text) {
    std::string trails = Trails(text);
    for (size_t i = 0; i < text.size(); i++) {
        text[i] = trails[i] == '0' && text[i] == '"' ? ' ' : text[i];
    }
    return text;
}

inline std::string BlankControls(std::string text) {
    std::string trails = Trails(text);
    for (size_t i = 0; i < text.size(); i++) {
        auto b = static_cast<unsigned char>(text[i]);
        text[i] = trails[i] == '0' && b < 0x20 ? ' ' : text[i];
    }
    return text;
}

// A half-width katakana that is not the trail byte of a two-byte character.
inline bool IsKanaOfItsOwn(const std::string& text, const std::string& trails, size_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    return trails[i] == '0' && b >= 0xA0 && b <= 0xDF;
}

inline std::string DropHalfKana(const std::string& text) {
    std::string trails = Trails(text);
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (!IsKanaOfItsOwn(text, trails, i)) {
            out += text[i];
        }
    }
    return out;
}

inline std::string EscapeTrail(const std::string& text) {
    std::string trails = Trails(text);
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        char t = text[i];
        out += t;
        if (trails[i] == '0') {
            continue;
        }
        bool quoteFollows = i + 1 < text.size() && text[i + 1] == '"';
        if (IsLeadByte(static_cast<unsigned char>(t)) && quoteFollows) {
            out += ' ';
        }
        if (t == '\\') {
            out += quoteFollows ? "\\ " : "\\";
        }
    }
    return out;
}

inline std::string Entry(const unsigned char (&table)[64][2], unsigned char b) {
    return {static_cast<char>(table[b - 0xA0][0]), static_cast<char>(table[b - 0xA0][1])};
}

inline std::string WidenHalfKana(const std::string& text) {
    std::string trails = Trails(text);
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (!IsKanaOfItsOwn(text, trails, i)) {
            out += text[i];
            continue;
        }
        auto b = static_cast<unsigned char>(text[i]);
        auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : '\0');
        bool mark = b == 0xDE || b == 0xDF;
        if (!mark && next == 0xDE && Entry(VOICED_KANA, b)[0] != ' ') {
            out += Entry(VOICED_KANA, b);
            i++;
        } else if (!mark && next == 0xDF && Entry(SEMI_VOICED_KANA, b)[0] != ' ') {
            out += Entry(SEMI_VOICED_KANA, b);
            i++;
        } else {
            out += Entry(FULL_WIDTH_KANA, b);
        }
    }
    return out;
}

} // namespace reference

#endif
