// ScanQueryString with QUERY_STRING set from the input.
#include <cstring>

#include "common/querystring.h"
#include "fuzz.h"
#include "platform/sim/sim.h"

namespace {

// user carries the address of the pair counter in LLVMFuzzerTestOneInput, raised by one a call.
int32_t Check(uintptr_t user, int32_t message, const char* name, const char* value) {
    FUZZ_CHECK(message == SCAN_MSG_QUERY_PAIR);
    // strnlen stops at the buffer size, so a text without a terminator fails the check instead of
    // being read past it.
    FUZZ_CHECK(strnlen(name, SCAN_BUFFER_SIZE) < SCAN_BUFFER_SIZE);
    FUZZ_CHECK(strnlen(value, SCAN_BUFFER_SIZE) < SCAN_BUFFER_SIZE);
    FUZZ_CHECK(strchr(name, '&') == nullptr && strchr(name, '=') == nullptr);
    FUZZ_CHECK(strchr(name, '!') == nullptr && strchr(name, '%') == nullptr);
    (*reinterpret_cast<size_t*>(user))++;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string query = TextOf(data, size);
    static std::vector<char> entry;
    SetEnvironment(&entry, "QUERY_STRING", query);
    SimReset();
    size_t pairs = 0;
    int result = ScanQueryString(Check, reinterpret_cast<uintptr_t>(&pairs));
    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(result == 0 || !query.empty());
    // One pair per '&' at the most, and the last one.
    size_t ampersands = 0;
    for (char c : query) {
        ampersands += c == '&' ? 1 : 0;
    }
    // For "a=1&b=2" there is one '&', so at most two pairs.
    FUZZ_CHECK(pairs <= ampersands + 1);
    FUZZ_CHECK(static_cast<size_t>(SimSleepCount()) <= query.size());
    // Comes after the checks of pairs and sleeps, since it scans the query a second time; without
    // a callback the result must be the same.
    FUZZ_CHECK(ScanQueryString(nullptr, 0) == result);
    return 0;
}
