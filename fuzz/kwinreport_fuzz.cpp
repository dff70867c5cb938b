// KwinParseReport on any text: numbers of at most six digits, at most twelve
// of them, a key only of 32 hex digits, and what it read reads back the same.
#include <cstring>

#include "fuzz.h"
#include "platform/kwin/report.h"

namespace {

// The report written back in its plainest form.
std::string Written(unsigned run, const KwinReport& report) {
    std::string text = std::to_string(run) + " " + std::to_string(report.status);
    for (int i = 0; i < report.valueCount; i++) {
        text += " " + std::to_string(report.values[i]);
    }
    if (report.key[0] != '\0') {
        text += std::string(" ") + report.key;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = TextOf(data, size);
    unsigned run = 0;
    KwinReport report = {};
    report.count = 3;
    if (!KwinParseReport(text.c_str(), &run, &report)) {
        return 0;
    }
    FUZZ_CHECK(text.size() <= kKwinMaxReport);
    FUZZ_CHECK(report.count == 3);
    FUZZ_CHECK(run <= 999999);
    FUZZ_CHECK(report.status >= -999999 && report.status <= 999999);
    FUZZ_CHECK(report.valueCount >= 0 && report.valueCount <= kKwinMaxValues);
    for (int i = 0; i < report.valueCount; i++) {
        FUZZ_CHECK(report.values[i] >= -999999 && report.values[i] <= 999999);
    }
    size_t keyLength = strnlen(report.key, sizeof report.key);
    FUZZ_CHECK(keyLength == 0 || keyLength == kKwinKeyLength);
    FUZZ_CHECK(strspn(report.key, "0123456789abcdef") == keyLength);
    // Only spaces and what was read: the same report written plainly reads
    // back the same.
    std::string again = Written(run, report);
    unsigned runAgain = 0;
    KwinReport reportAgain = {};
    FUZZ_CHECK(KwinParseReport(again.c_str(), &runAgain, &reportAgain));
    FUZZ_CHECK(runAgain == run && reportAgain.status == report.status);
    FUZZ_CHECK(reportAgain.valueCount == report.valueCount);
    FUZZ_CHECK(memcmp(reportAgain.values, report.values, sizeof(int32_t) * report.valueCount) == 0);
    FUZZ_CHECK(strcmp(reportAgain.key, report.key) == 0);
    return 0;
}
