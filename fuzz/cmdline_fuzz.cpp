// ScanCommandLine on an argument vector cut from the input at NUL bytes.
#include <cstring>
#include <string>
#include <vector>

#include "common/cmdline.h"
#include "fuzz.h"
#include "platform/sim/sim.h"

namespace {

// Well beyond the 259 bytes an option scan takes in, so the cut-off is exercised too.
constexpr size_t kMaxArgument = 2000;

// Reaches Check through the user value; reports doubles as the index of the argument expected
// next.
struct Scan {
    const std::vector<std::string>* original;
    int reports;
};

int32_t Check(uintptr_t user, int32_t message, const char* option, const char* value) {
    auto* scan = reinterpret_cast<Scan*>(user);
    FUZZ_CHECK(message == SCAN_MSG_ARGUMENT);
    FUZZ_CHECK(option != nullptr && value != nullptr);
    // The bounded length makes an option without a NUL fail the next check instead of being read
    // past its buffer.
    size_t optionLength = strnlen(option, SCAN_BUFFER_SIZE);
    FUZZ_CHECK(optionLength < SCAN_BUFFER_SIZE);
    int index = scan->reports++;
    FUZZ_CHECK(index < static_cast<int>(scan->original->size()));
    // Each argument is reported after a yield; the program's directory first, before any.
    FUZZ_CHECK(SimSleepCount() == index);
    if (index == 0) {
        FUZZ_CHECK(strcmp(option, "/PATH") == 0);
        return 0;
    }
    const std::string& argument = (*scan->original)[static_cast<size_t>(index)];
    // An argument without a leading '-' or '/' must arrive whole as the value, whatever its
    // length, with an empty option.
    if (argument.empty() || (argument[0] != '-' && argument[0] != '/')) {
        FUZZ_CHECK(optionLength == 0);
        FUZZ_CHECK(argument == value);
        return 0;
    }
    FUZZ_CHECK(option[0] == '/');
    FUZZ_CHECK(strchr(option, ':') == nullptr);
    // Name, ':' and value come from at most 259 bytes of the argument.
    size_t valueLength = strlen(value);
    // /abc:de counts 4 + 1 + 2 = 7 bytes, the whole argument. A ':' beyond the first 259 bytes is
    // not seen, so the option alone must then account for all 259.
    size_t used = optionLength + (argument.find(':') < SCAN_BUFFER_SIZE - 1 ? 1 + valueLength : 0);
    FUZZ_CHECK(used == std::min(argument.size(), size_t{SCAN_BUFFER_SIZE - 1}));
    FUZZ_CHECK(valueLength == 0 || argument.compare(optionLength + 1, valueLength, value) == 0);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments;
    std::string all(reinterpret_cast<const char*>(data), size);
    // The <= lets an empty piece at the end count: empty input still gives one argument, so argc
    // is at least 1. Without a further NUL, find returns npos and min cuts it to the end of the
    // input.
    for (size_t start = 0; start <= all.size();) {
        size_t end = std::min(all.find('\0', start), all.size());
        arguments.push_back(all.substr(start, std::min(end - start, kMaxArgument)));
        start = end + 1;
    }
    // The scan may write into its arguments, so it gets these copies, while arguments keeps the
    // originals for Check and the final comparison.
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    storage.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        storage.emplace_back(argument.begin(), argument.end());
        storage.back().push_back('\0');
        argv.push_back(storage.back().data());
    }
    argv.push_back(nullptr);

    // The sleep count has to start from zero, because Check compares it with the argument index.
    SimReset();
    Scan scan = {&arguments, 0};
    auto argc = static_cast<int32_t>(arguments.size());
    ScanCommandLine(argc, argv.data(), Check, reinterpret_cast<uintptr_t>(&scan));
    FUZZ_CHECK(scan.reports == argc);
    // One yield for each argument except the program's own entry.
    FUZZ_CHECK(SimSleepCount() == argc - 1);
    // The vector changes only where an option began with '-'.
    for (size_t i = 0; i < arguments.size(); i++) {
        // Built from the stored size without the added NUL, so a NUL written inside an argument
        // would show as a difference.
        std::string after(argv[i], storage[i].size() - 1);
        std::string expected = arguments[i];
        if (i > 0 && !expected.empty() && expected[0] == '-') {
            expected[0] = '/';
        }
        FUZZ_CHECK(after == expected);
    }
    return 0;
}
