// The copying text transforms and the katakana widener, each writing into a
// heap block of exactly the size its contract promises, so that one byte too
// many is caught, and each agreeing with its plain byte-at-a-time version,
// on every kernel set the processor has.
#include <cstring>
#include <memory>

#include "common/dbcs.h"
#include "common/kana.h"
#include "common/textclean.h"
#include "fuzz.h"
#include "reference.h"

namespace {

using Transform = char* (*)(char*, const char*);

// Runs a transform into exactly bound bytes; returns its output.
std::string RunInto(Transform transform, const std::string& src, size_t bound) {
    std::unique_ptr<char[]> dest(new char[bound]);
    char* end = transform(dest.get(), src.c_str());
    FUZZ_CHECK(end >= dest.get() && end < dest.get() + bound);
    FUZZ_CHECK(*end == '\0');
    size_t length = strlen(dest.get());
    FUZZ_CHECK(end == dest.get() + length);
    if (transform == StrWidenHalfKanaDbcs) {
        // No single-byte half-width katakana survives widening.
        bool trail = false;
        for (size_t i = 0; i < length; i++) {
            auto b = static_cast<unsigned char>(dest[i]);
            FUZZ_CHECK(trail || b < 0xA0 || b > 0xDF);
            trail = TrailFollows(trail, b);
        }
    }
    return std::string(dest.get(), length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string src = TextOf(data, size);
    size_t n = src.size();
    size_t backslashes = 0;
    for (char c : src) {
        backslashes += c == '\\' ? 1 : 0;
    }
    FUZZ_CHECK(RunInto(StrDoubleBackslash, src, 2 * n + 1).size() == n + backslashes);
    const std::string quotes = reference::BlankQuotes(src);
    const std::string controls = reference::BlankControls(src);
    const std::string dropped = reference::DropHalfKana(src);
    const std::string escaped = reference::EscapeTrail(src);
    const std::string widened = reference::WidenHalfKana(src);
    ForEachKernel([&] {
        FUZZ_CHECK(RunInto(StrBlankQuotesDbcs, src, n + 1) == quotes);
        FUZZ_CHECK(RunInto(StrBlankControlsDbcs, src, n + 1) == controls);
        FUZZ_CHECK(RunInto(StrDropHalfKanaDbcs, src, n + 1) == dropped);
        FUZZ_CHECK(RunInto(StrEscapeTrailDbcs, src, 2 * n + 1) == escaped);
        FUZZ_CHECK(RunInto(StrWidenHalfKanaDbcs, src, 2 * n + 1) == widened);
    });
    return 0;
}
