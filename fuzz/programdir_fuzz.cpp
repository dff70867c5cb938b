// GetProgramDir at every capacity from 0 to 300, into blocks of exactly that
// size.
#include <cstring>
#include <memory>

#include "common/cmdline.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = TextOf(data, size);
    char full[SCAN_BUFFER_SIZE];
    // The result in the full-size buffer is the measure for each capacity tried below.
    int32_t fullLength = GetProgramDir(path.c_str(), full, sizeof full);
    FUZZ_CHECK(fullLength >= 0 && fullLength <= 257);
    FUZZ_CHECK(static_cast<size_t>(fullLength) == strlen(full));
    FUZZ_CHECK(path.compare(0, static_cast<size_t>(fullLength), full) == 0);
    for (int32_t capacity = 0; capacity <= 300; capacity++) {
        std::unique_ptr<char[]> dest(new char[static_cast<size_t>(capacity) + 0]);
        int32_t length = GetProgramDir(path.c_str(), dest.get(), capacity);
        if (capacity == 0) {
            // With no room even for a terminator the block must not be read, so the checks below
            // are skipped.
            FUZZ_CHECK(length == 0);
            continue;
        }
        // A short block cuts the text instead of failing: a full length of 10 at capacity 4 gives
        // 3 characters and the terminator.
        FUZZ_CHECK(length == std::min(fullLength, capacity - 1));
        FUZZ_CHECK(strncmp(dest.get(), full, static_cast<size_t>(length)) == 0);
        FUZZ_CHECK(dest[static_cast<size_t>(length)] == '\0');
    }
    return 0;
}
