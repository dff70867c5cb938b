// KwinParseReport on any text: numbers of at most six digits, a frame, an
// area or both of them, a key only of 32 hex digits, and what it read reads
// back the same.
#include <cstring>

#include "fuzz.h"
#include "platform/kwin/report.h"

namespace {

std::string Written(const DeskRect& rect) {
    return " " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
           std::to_string(rect.width) + " " + std::to_string(rect.height);
}

// The report written back in its plainest form.
std::string Written(unsigned run, const KwinReport& report) {
    std::string text = std::to_string(run) + " " + std::to_string(report.status);
    if (report.hasFrame) {
        text += Written(report.frame.outer) + Written(report.frame.inner);
    }
    if (report.hasArea) {
        text += Written(report.area);
    }
    if (report.key[0] != '\0') {
        text += std::string(" ") + report.key;
    }
    return text;
}

bool WithinSixDigits(const DeskRect& rect) {
    for (int32_t value : {rect.x, rect.y, rect.width, rect.height}) {
        if (value < -999999 || value > 999999) {
            return false;
        }
    }
    return true;
}

bool Same(const DeskRect& a, const DeskRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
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
    FUZZ_CHECK(WithinSixDigits(report.frame.outer) && WithinSixDigits(report.frame.inner));
    FUZZ_CHECK(WithinSixDigits(report.area));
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
    FUZZ_CHECK(reportAgain.hasFrame == report.hasFrame && reportAgain.hasArea == report.hasArea);
    FUZZ_CHECK(Same(reportAgain.frame.outer, report.frame.outer));
    FUZZ_CHECK(Same(reportAgain.frame.inner, report.frame.inner));
    FUZZ_CHECK(Same(reportAgain.area, report.area));
    FUZZ_CHECK(strcmp(reportAgain.key, report.key) == 0);
    return 0;
}
