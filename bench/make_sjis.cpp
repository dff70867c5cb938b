// Writes SIZE bytes of the benchmarks' Shift-JIS prose to standard output.
//   make_sjis SIZE
#include <cstdio>
#include <cstdlib>

#include "inputs.h"

int main(int argc, char** argv) {
    size_t size = argc > 1 ? strtoull(argv[1], nullptr, 10) : 16u << 20;
    std::string text = JapaneseText(size);
    return fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
