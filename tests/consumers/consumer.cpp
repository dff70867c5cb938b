// A C++ program built against the installed library with find_package.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deskslim/cmdline.h>
#include <deskslim/locations.h>
#include <deskslim/querystring.h>
#include <string>
#include <vector>

namespace {

// Serves both scanners, as they take the same callback type; each report becomes one
// "option=value" string.
int32_t Collect(uintptr_t user, int32_t, const char* option, const char* value) {
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(std::string(option) + "=" + value);
    return 0;
}

} // namespace

int main() {
    int failures = 0;
    std::vector<std::string> seen;
    // Writable arrays, because the scanner turns the leading dash into a slash in place.
    char program[] = "/opt/tools/x";
    char option[] = "-size:120";
    char* argv[] = {program, option, nullptr};
    ScanCommandLine(2, argv, Collect, reinterpret_cast<uintptr_t>(&seen));
    if (seen != std::vector<std::string>{"/PATH=/opt/tools/", "/SIZE=120"}) {
        std::puts("ScanCommandLine: wrong reports");
        failures++;
    }

    // Without this the command line's reports would still stand before the query's pairs.
    seen.clear();
    setenv("QUERY_STRING", "a=%41&b=2", 1);
    // The return value is not the number of pairs: two are reported and it is 1.
    if (ScanQueryString(Collect, reinterpret_cast<uintptr_t>(&seen)) != 1 ||
        seen != std::vector<std::string>{"a=A", "b=2"}) {
        std::puts("ScanQueryString: wrong pairs");
        failures++;
    }

    setenv("DESKSLIM_CONSUMER_LIST", "C:\\ONE;D:\\TWO", 1);
    char dir[16];
    // The lower-case name finds the upper-case variable, entries count from 1, and a closing
    // backslash is added: 7 bytes and the terminator, within the 16.
    if (GetEnvListDir("deskslim_consumer_list", 2, dir, sizeof dir) != LOCATION_OK ||
        std::strcmp(dir, "D:\\TWO\\") != 0) {
        std::puts("GetEnvListDir: wrong directory");
        failures++;
    }
    std::printf("C++ consumer: %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
