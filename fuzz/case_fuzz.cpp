// The case routines: lengths never change, upper-casing is idempotent, and
// no trail byte changes.
#include <cstring>
#include <string>

#include "common/language.h"
#include "fuzz.h"
#include "reference.h"

namespace {

void CheckTrailsKept(const std::string& before, const std::string& after) {
    std::string trail = reference::Trails(before);
    FUZZ_CHECK(after.size() == before.size());
    for (size_t i = 0; i < before.size(); i++) {
        FUZZ_CHECK(trail[i] == '0' || after[i] == before[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = TextOf(data, size);

    std::string upper = text;
    FUZZ_CHECK(StrUpperDbcs(upper.data()) == upper.data() + text.size());
    FUZZ_CHECK(upper == reference::Upper(text));
    CheckTrailsKept(text, upper);
    std::string twice = upper;
    StrUpperDbcs(twice.data());
    FUZZ_CHECK(twice == upper);

    std::string lower = text;
    FUZZ_CHECK(StrLowerDbcs(lower.data()) == lower.data() + text.size());
    FUZZ_CHECK(lower == reference::Lower(text));
    CheckTrailsKept(text, lower);
    std::string lowerOfUpper = upper;
    StrLowerDbcs(lowerOfUpper.data());
    std::string lowerTwice = lower;
    StrLowerDbcs(lowerTwice.data());
    FUZZ_CHECK(lowerOfUpper == lowerTwice);

    std::string capitalized = text;
    StrCapitalizeDbcs(capitalized.data());
    CheckTrailsKept(text, capitalized);
    FUZZ_CHECK(strlen(capitalized.c_str()) == text.size());
    return 0;
}
