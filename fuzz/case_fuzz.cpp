// The case routines: lengths never change, upper-casing is idempotent, and
// no trail byte changes; capitalising agrees with its contract's steps; on
// every kernel set the processor has.
#include <cstring>
#include <string>

#include "common/language.h"
#include "fuzz.h"
#include "reference.h"

namespace {

// trail holds one mark per byte of before, and only bytes marked '0' may change. The sizes are
// compared first so that after[i] stays in range.
void CheckTrailsKept(const std::string& before, const std::string& after) {
    std::string trail = reference::Trails(before);
    FUZZ_CHECK(after.size() == before.size());
    for (size_t i = 0; i < before.size(); i++) {
        FUZZ_CHECK(trail[i] == '0' || after[i] == before[i]);
    }
}

void CheckCases(const std::string& text) {
    // The routines work in place, so each case starts from its own copy of text, and both results
    // remain for the cross-check below.
    struct CaseRoutine {
        char* (*routine)(char*);
        std::string (*reference)(const std::string&);
        std::string result;
    } cases[] = {{StrUpperDbcs, reference::Upper, text}, {StrLowerDbcs, reference::Lower, text}};
    for (CaseRoutine& c : cases) {
        FUZZ_CHECK(c.routine(c.result.data()) == c.result.data() + text.size());
        FUZZ_CHECK(c.result == c.reference(text));
        CheckTrailsKept(text, c.result);
        std::string twice = c.result;
        c.routine(twice.data());
        FUZZ_CHECK(twice == c.result);
    }
    // Lowering must undo whatever upper-casing did: aB becomes AB, then ab, the same as lowering
    // aB directly.
    std::string lowerOfUpper = cases[0].result;
    StrLowerDbcs(lowerOfUpper.data());
    FUZZ_CHECK(lowerOfUpper == cases[1].result);

    std::string capitalized = text;
    StrCapitalizeDbcs(capitalized.data());
    CheckTrailsKept(text, capitalized);
    // Writing through data() cannot change the string's size, so strlen is what would reveal a NUL
    // written too early.
    FUZZ_CHECK(strlen(capitalized.c_str()) == text.size());
    FUZZ_CHECK(capitalized == reference::Capitalize(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = TextOf(data, size);
    ForEachKernel([&text] { CheckCases(text); });
    return 0;
}
