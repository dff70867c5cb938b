// The case routines: lengths never change, upper-casing is idempotent, and
// no trail byte changes.
#include <cstring>
#include <string>

#include "common/dbcs.h"
#include "common/language.h"
#include "fuzz.h"

namespace {

// Whether each byte of text is a trail byte.
std::string TrailMap(const std::string& text) {
    std::string map(text.size(), '0');
    bool trail = false;
    for (size_t i = 0; i < text.size(); i++) {
        map[i] = trail ? '1' : '0';
        trail = TrailFollows(trail, static_cast<unsigned char>(text[i]));
    }
    return map;
}

void CheckTrailsKept(const std::string& before, const std::string& after) {
    std::string trail = TrailMap(before);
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
    CheckTrailsKept(text, upper);
    std::string twice = upper;
    StrUpperDbcs(twice.data());
    FUZZ_CHECK(twice == upper);

    std::string lower = text;
    FUZZ_CHECK(StrLowerDbcs(lower.data()) == lower.data() + text.size());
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
