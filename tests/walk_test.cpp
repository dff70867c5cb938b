// The double-byte routines, as the kernel set under test runs them, against
// the plain byte-at-a-time versions of their rules, on texts long enough to
// cross every group and block boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/dbcs.h"
#include "common/kana.h"
#include "common/language.h"
#include "common/textclean.h"
#include "reference.h"
#include "support.h"

namespace {

// Texts made of the bytes that matter to the rules: lead-byte values (also as
// trail bytes), letters, quotes, backslashes, controls, kana and marks.
std::vector<std::string> MixedTexts() {
    // No NUL is among these values, so a C string routine sees a text in its full length, and no
    // '#' either, which a later test uses as its filler.
    static const unsigned char kBytes[] = {0x81, 0x82, 0x9F, 0xE0, 0xFF, 0x80, 'a',  'Z',
                                           'q',  '"',  '\\', '\t', 0x01, 0xA0, 0xB6, 0xCA,
                                           0xDE, 0xDF, 0xA1, ' ',  '.',  0x7F, 0x40, 0xFC};
    // The seed is fixed and the standard defines the generator's output, so each run tests the
    // same texts and a failure can be repeated.
    std::mt19937 random(1208);
    std::vector<std::string> texts;
    // Four texts for each length from 0 to 200, which puts ends before, on and after the 64-byte
    // boundaries at 64, 128 and 192.
    for (size_t length = 0; length <= 200; length++) {
        for (int copy = 0; copy < 4; copy++) {
            std::string text;
            for (size_t i = 0; i < length; i++) {
                text += static_cast<char>(kBytes[random() % sizeof kBytes]);
            }
            texts.push_back(text);
        }
    }
    texts.push_back(std::string(130, '\x81')); // one run of lead-byte values
    texts.push_back(std::string(129, '\x81') + "a\"");
    texts.push_back(std::string(64, '\xB6') + "\xDE"); // a mark behind a block
    // The first kana is byte 31 and its mark byte 32; the second pair starts at byte 64.
    texts.push_back(std::string(31, 'x') + "\xB6\xDE" + std::string(31, 'y') + "\xCA\xDF");
    // Here the kana is byte 63 and its mark byte 64, the first of the next block.
    texts.push_back(std::string(63, 'x') + "\xCA\xDF\xB6\xDE");
    // Blocks without a lead-byte value that begin with a trail byte.
    texts.push_back(std::string(63, 'x') + "\x81\"a\\" + std::string(125, 'q'));
    // The lead byte at 63 claims the first 0xB6 as its trail byte, so that one is not a kana.
    texts.push_back(std::string(63, 'x') + "\x81" + std::string(64, '\xB6') + "\xDE" +
                    std::string(64, 'a'));
    return texts;
}

TEST(BlockWalk, TrailBitsMatchTheByteWalk) {
    for (const std::string& text : MixedTexts()) {
        std::string trails;
        bool trail = false;
        for (size_t at = 0; at < text.size(); at += 64) {
            size_t count = std::min<size_t>(64, text.size() - at);
            uint64_t lead = 0;
            for (size_t j = 0; j < count; j++) {
                // Bit j stands for byte j of the block and marks a lead-byte value, whether or not
                // the byte turns out to be a trail.
                lead |= uint64_t{IsLeadByte(static_cast<unsigned char>(text[at + j]))} << j;
            }
            uint64_t bits = TrailBits(lead, trail);
            for (size_t j = 0; j < count; j++) {
                trails += ((bits >> j) & 1u) != 0 ? '1' : '0';
            }
            // The next block begins with a trail byte when byte 63 has a lead-byte value and is
            // not a trail itself.
            trail = count == 64 && (bits >> 63) == 0 && (lead >> 63) != 0;
        }
        ASSERT_EQ(trails, reference::Trails(text)) << testing::PrintToString(text);
    }
}

TEST(BlockWalk, TrailFirstFlipsTheLeadingRun) {
    std::mt19937_64 random(932);
    for (int i = 0; i < 100000; i++) {
        uint64_t draw = random();
        uint64_t lead = draw & random(); // runs of all lengths
        lead = i % 3 == 0 ? ~lead : lead;
        // With bits 0 to 2 set in lead, the trails are bits 1 and 3, or bits 0 and 2 if the block
        // starts with a trail.
        ASSERT_EQ(TrailBitsAfterTrail(lead, TrailBits(lead, false)), TrailBits(lead, true)) << lead;
    }
    uint64_t all = ~uint64_t{0};
    // Here the run fills the word, so no clear bit ends it.
    ASSERT_EQ(TrailBitsAfterTrail(all, TrailBits(all, false)), TrailBits(all, true));
}

std::string InPlace(char* (*routine)(char*), std::string text) {
    // Changes the by-value copy in place; its length stays fixed.
    routine(text.data());
    return text;
}

TEST(BlockWalk, RoutinesAgreeWithTheByteAtATimeRules) {
    for (const std::string& text : MixedTexts()) {
        const std::string shown = testing::PrintToString(text);
        ASSERT_EQ(InPlace(StrUpperDbcs, text), reference::Upper(text)) << shown;
        ASSERT_EQ(InPlace(StrLowerDbcs, text), reference::Lower(text)) << shown;
        std::string capitalized = text;
        StrCapitalizeDbcs(capitalized.data());
        ASSERT_EQ(capitalized, reference::Capitalize(text)) << shown;
        struct Copy {
            CopyRoutine routine;
            std::string expected;
        } copies[] = {
            {StrBlankQuotesDbcs, reference::BlankQuotes(text)},
            {StrBlankControlsDbcs, reference::BlankControls(text)},
            {StrDropHalfKanaDbcs, reference::DropHalfKana(text)},
            {StrEscapeTrailDbcs, reference::EscapeTrail(text)},
            {StrWidenHalfKanaDbcs, reference::WidenHalfKana(text)},
        };
        // Widening writes nothing past its output's NUL.
        std::vector<char> room(2 * text.size() + 1, '#');
        char* end = StrWidenHalfKanaDbcs(room.data(), text.c_str());
        // For 10 bytes in and 12 out, room has 21 bytes, and the 8 behind the NUL must still be
        // '#'.
        ASSERT_EQ(std::count(end + 1, room.data() + room.size(), '#'),
                  room.data() + room.size() - end - 1)
            << shown;
        for (const Copy& copy : copies) {
            BoundedRun run =
                RunBounded(copy.routine, text, PromisedBound(copy.routine, text.size()));
            ASSERT_EQ(run.output, copy.expected) << shown;
            // The returned pointer must be at the output's end.
            ASSERT_EQ(run.resultOffset, static_cast<ptrdiff_t>(copy.expected.size())) << shown;
            ASSERT_TRUE(run.guardIntact) << shown;
        }
    }
}

} // namespace
