#include "common/language.h"

#include <cstdint>
#include <cstring>

#include "common/dbcs.h"
#include "platform/pm.h"

namespace {

constexpr uint32_t kJapaneseCodePages[] = {932, 942, 943, 952, 953};
constexpr uint32_t kCodePageSlots = 8;

bool IsJapanese(uint32_t codePage) {
    for (uint32_t japanese : kJapaneseCodePages) {
        if (codePage == japanese) {
            return true;
        }
    }
    return false;
}

// Flips the case bit (0x20) of every letter from first to last that is not a
// trail byte, eight bytes at a time.
char* FlipCase(char* text, unsigned char first, unsigned char last) {
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    size_t n = strlen(text);
    WalkGroups(bytes, n, [&](size_t at, size_t size, uint64_t trails) {
        uint64_t word = LoadGroup(bytes + at, size);
        uint64_t letters = RangeLanes(word, first, last) & ~SpreadBits(trails);
        StoreGroup(bytes + at, word ^ (letters >> 2), size);
    });
    return text + n;
}

} // namespace

int IsJapaneseCodePage(void) {
    uint32_t codePages[kCodePageSlots] = {};
    uint32_t written = 0;
    if (DosQueryCp(sizeof codePages, codePages, &written) != 0) {
        return 0;
    }
    // A system that claims to have written more than the list holds is not
    // believed past the list's end.
    uint32_t count = written / sizeof codePages[0];
    if (count > kCodePageSlots) {
        count = kCodePageSlots;
    }
    for (uint32_t i = 0; i < count; i++) {
        if (IsJapanese(codePages[i])) {
            return 1;
        }
    }
    return 0;
}

int IsDbcsLeadByte(unsigned char byte) {
    return IsLeadByte(byte) ? 1 : 0;
}

char* StrUpperDbcs(char* text) {
    return FlipCase(text, 'a', 'z');
}

char* StrLowerDbcs(char* text) {
    return FlipCase(text, 'A', 'Z');
}

void StrCapitalizeDbcs(char* text) {
    if (text == nullptr || strlen(text) < 3) {
        return;
    }
    char* dot = strchr(text, '.');
    StrUpperDbcs(text);
    StrLowerDbcs(text + (IsLeadByte(static_cast<unsigned char>(text[0])) ? 2 : 1));
    if (dot != nullptr) {
        StrUpperDbcs(dot);
    }
}
