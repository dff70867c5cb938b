// No double-byte routine reads or writes outside its string and its promised
// room: sources whose NUL is the last byte of a page, or that begin at a
// page's start, and destinations of exactly the promised size that end at a
// page's end, each page followed or preceded by one that cannot be touched.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "common/kana.h"
#include "common/language.h"
#include "common/textclean.h"
#include "reference.h"
#include "support.h"

namespace {

// Three pages: an inaccessible one, one to use, and an inaccessible one.
struct GuardedPage {
    GuardedPage() {
        size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* mapped = mmap(nullptr, 3 * size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(mapped, MAP_FAILED);
        base = static_cast<char*>(mapped);
        EXPECT_EQ(mprotect(base + size, size, PROT_READ | PROT_WRITE), 0);
    }
    ~GuardedPage() { munmap(base, 3 * size); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    char* begin() const { return base + size; }
    char* end() const { return base + 2 * size; }
    char* base = nullptr;
    size_t size = 0;
};

// Every byte that matters to some routine, at random.
std::string Text(std::mt19937& random, size_t length) {
    static const unsigned char kBytes[] = {0x81, 0x9F, 0xE0, 0xFF, 'a',  'Z',  '"', '\\',
                                           '\t', 0xA0, 0xB6, 0xCA, 0xDE, 0xDF, '.', 'x'};
    std::string text;
    for (size_t i = 0; i < length; i++) {
        text += static_cast<char>(kBytes[random() % sizeof kBytes]);
    }
    return text;
}

// Where a source of the given text sits: its NUL on the page's last byte,
// or its first byte on the page's first.
enum class Place { kAtEnd, kAtStart };

char* PlaceText(const GuardedPage& page, const std::string& text, Place place) {
    char* at = place == Place::kAtEnd ? page.end() - text.size() - 1 : page.begin();
    memcpy(at, text.c_str(), text.size() + 1);
    return at;
}

struct Routine {
    CopyRoutine copy;
    std::string (*reference)(const std::string&);
};

std::string BlankQuotes(const std::string& text) {
    return reference::BlankQuotes(text);
}
std::string BlankControls(const std::string& text) {
    return reference::BlankControls(text);
}

const Routine kCopies[] = {
    {StrBlankQuotesDbcs, BlankQuotes},
    {StrBlankControlsDbcs, BlankControls},
    {StrDropHalfKanaDbcs, reference::DropHalfKana},
    {StrEscapeTrailDbcs, reference::EscapeTrail},
    {StrWidenHalfKanaDbcs, reference::WidenHalfKana},
};

// Every copying routine on the source at src, which holds text, into a
// destination of exactly the promised size that ends where its page does.
void ExpectCopiesRight(const std::string& text, const char* src, const GuardedPage& destination) {
    for (const Routine& routine : kCopies) {
        size_t bound = PromisedBound(routine.copy, text.size());
        char* dest = destination.end() - bound;
        char* end = routine.copy(dest, src);
        std::string expected = routine.reference(text);
        ASSERT_EQ(std::string(dest), expected) << testing::PrintToString(text);
        ASSERT_EQ(end, dest + expected.size());
    }
}

// Every case routine on text, each on a fresh copy put at where(text).
template <typename Where> void ExpectCaseChangesRight(const std::string& text, Where where) {
    char* at = where(text);
    ASSERT_EQ(StrUpperDbcs(at), at + text.size());
    ASSERT_EQ(std::string(at), reference::Upper(text)) << testing::PrintToString(text);
    at = where(text);
    ASSERT_EQ(StrLowerDbcs(at), at + text.size());
    ASSERT_EQ(std::string(at), reference::Lower(text)) << testing::PrintToString(text);
    at = where(text);
    StrCapitalizeDbcs(at);
    ASSERT_EQ(std::string(at), reference::Capitalize(text)) << testing::PrintToString(text);
}

// Lengths 0 to 191 put the string's start at every offset 0..63 from a
// 64-byte boundary, in texts of up to three blocks.
TEST(GuardPages, CopiesStayWithinSourceAndPromisedRoom) {
    GuardedPage source;
    GuardedPage destination;
    std::mt19937 random(4096);
    for (size_t length = 0; length < 192; length++) {
        std::string text = Text(random, length);
        for (Place place : {Place::kAtEnd, Place::kAtStart}) {
            ExpectCopiesRight(text, PlaceText(source, text, place), destination);
        }
    }
}

TEST(GuardPages, CaseChangesStayWithinTheString) {
    GuardedPage page;
    std::mt19937 random(932);
    for (size_t length = 0; length < 192; length++) {
        std::string text = Text(random, length);
        for (Place place : {Place::kAtEnd, Place::kAtStart}) {
            ExpectCaseChangesRight(text,
                                   [&](const std::string& t) { return PlaceText(page, t, place); });
        }
    }
}

// The routines may read a whole block past a string's end where the page
// allows it: with the NUL anywhere in the page's last 65 bytes, and behind
// it bytes that every routine would change, join or drop, the outputs are
// still those of the string alone.
TEST(GuardPages, BytesBehindTheNulChangeNothing) {
    GuardedPage source;
    GuardedPage destination;
    std::mt19937 random(943);
    const std::string behind = "\xB6\xDE\"a.\\\x81\t\xCA\xDF";
    for (size_t gap = 0; gap <= 64; gap++) {
        for (size_t length = 0; length < 80; length++) {
            std::string text = Text(random, length);
            auto place = [&](const std::string& t) {
                for (size_t i = 0; i < source.size; i++) {
                    source.begin()[i] = behind[i % behind.size()];
                }
                char* at = source.end() - gap - t.size() - 1;
                memcpy(at, t.c_str(), t.size() + 1);
                return at;
            };
            ExpectCopiesRight(text, place(text), destination);
            ExpectCaseChangesRight(text, place);
        }
    }
}

} // namespace
