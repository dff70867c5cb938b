// GetEnvListElement and GetEnvListDir on a variable set from the input, at
// every size from 0 to the element's length + 2, into blocks of exactly that
// size.
#include <cstring>
#include <memory>

#include "common/locations.h"
#include "fuzz.h"

namespace {

constexpr const char* kName = "DESKSLIM_FUZZ_LIST";

// The element the index names, split plainly at ';'; false when there is none.
bool ExpectedElement(const std::string& value, uint16_t index, std::string* element) {
    size_t start = 0;
    // Index 0 and index 1 both name the first element, as neither skips anything. For "a;b", index
    // 2 skips one ';' and starts at 2, which gives "b".
    for (unsigned skip = index > 0 ? index - 1u : 0u; skip > 0; skip--) {
        size_t separator = value.find(';', start);
        if (separator == std::string::npos) {
            return false;
        }
        // After a last ';' start equals the value's size, which substr still accepts: "a;" at
        // index 2 is an element that exists and is empty.
        start = separator + 1;
    }
    *element = value.substr(start, value.find(';', start) - start);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // Remainders 0 to 6 are small indexes; 7 makes a 16-bit one of both bytes, so 0x0F and 0x02
    // give 3842.
    auto index = static_cast<uint16_t>(data[0] % 8 == 7 ? data[0] << 8 | data[1] : data[0] % 8);
    std::string value = TextOf(data + 2, size - 2);
    static std::vector<char> entry;
    SetEnvironment(&entry, kName, value);
    std::string element;
    bool exists = ExpectedElement(value, index, &element);
    // A backslash is added only where none ends the element: "ab" gives 3, "a\" stays 2.
    size_t dirLength = element.size() + (!element.empty() && element.back() != '\\' ? 1 : 0);
    for (uint32_t bound = 0; bound <= element.size() + 2; bound++) {
        std::unique_ptr<char[]> dest(new char[bound]);
        int result = GetEnvListElement(kName, index, dest.get(), bound);
        if (!exists) {
            FUZZ_CHECK(result == LOCATION_NOT_FOUND);
        } else if (element.size() + 1 > bound) {
            FUZZ_CHECK(result == LOCATION_NO_ROOM);
        } else {
            FUZZ_CHECK(result == LOCATION_OK);
            FUZZ_CHECK(element == dest.get());
        }

        result = GetEnvListDir(kName, index, dest.get(), bound);
        if (!exists) {
            FUZZ_CHECK(result == LOCATION_NOT_FOUND);
        } else if (element.size() + 2 > bound) {
            // Room for an added backslash and the terminator is asked even when the element
            // already ends in a backslash: "a\" needs 4 bytes, not 3.
            FUZZ_CHECK(result == LOCATION_NO_ROOM);
        } else if (element.empty()) {
            // Reached from a bound of 2 up; in a smaller block an empty element counts as a lack
            // of room.
            FUZZ_CHECK(result == LOCATION_NOT_FOUND);
            FUZZ_CHECK(dest[0] == '\0');
        } else {
            FUZZ_CHECK(result == LOCATION_OK);
            FUZZ_CHECK(strlen(dest.get()) == dirLength);
            FUZZ_CHECK(element.compare(0, element.size(), dest.get(), element.size()) == 0);
            FUZZ_CHECK(dest[dirLength - 1] == '\\');
        }
    }
    return 0;
}
