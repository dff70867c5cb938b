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
    return Dbcs().upper(text);
}

char* StrLowerDbcs(char* text) {
    return Dbcs().lower(text);
}

// The first character upper case, the rest lower case, and from the first
// '.' on upper case again, in one pass.
void StrCapitalizeDbcs(char* text) {
    if (text != nullptr && strnlen(text, 3) == 3) {
        Dbcs().capitalize(text);
    }
}
