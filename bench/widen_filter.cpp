// Widens the half-width katakana of standard input onto standard output.
// NUL bytes pass through and end a string, as they would for the routine.
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/kana.h"

int main() {
    std::vector<char> input;
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, stdin)) > 0) {
        input.insert(input.end(), chunk, chunk + got);
    }
    input.push_back('\0');
    std::vector<char> output(2 * input.size() + 1);
    for (size_t at = 0; at < input.size();) {
        size_t length = strlen(input.data() + at);
        char* end = StrWidenHalfKanaDbcs(output.data(), input.data() + at);
        size_t written = static_cast<size_t>(end - output.data());
        bool lastString = at + length + 1 == input.size();
        if (fwrite(output.data(), 1, written + (lastString ? 0 : 1), stdout) !=
            written + (lastString ? 0 : 1)) {
            return 1;
        }
        at += length + 1;
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
