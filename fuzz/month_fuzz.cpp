// ParseMonth on any text: a month from 0 to 12, decided by three bytes.
#include "common/format.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = TextOf(data, size);
    uint8_t month = ParseMonth(text.c_str());
    FUZZ_CHECK(month <= 12);
    FUZZ_CHECK(ParseMonth(text.substr(0, 3).c_str()) == month);
    return 0;
}
