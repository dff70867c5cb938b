/*
 * Scans the live environ array and returns a pointer into the matching entry, just past its '=',
 * so nothing is copied.
 */
#include "common/environment.h"

#include <cstddef>
#include <unistd.h>

namespace {

char FoldCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of entry when its name is name, else null.
const char* ValueIfNamed(const char* entry, const char* name) {
    size_t i = 0;
    for (; name[i] != '\0'; i++) {
        if (FoldCase(entry[i]) != FoldCase(name[i])) {
            return nullptr;
        }
    }
    // A name that is only a prefix fails here: for TMP, the entry TMPDIR=x has 'D' at index 3.
    return entry[i] == '=' ? entry + i + 1 : nullptr;
}

} // namespace

const char* EnvValue(const char* name) {
    if (name == nullptr || environ == nullptr) {
        return nullptr;
    }
    for (char** entry = environ; *entry != nullptr; entry++) {
        const char* value = ValueIfNamed(*entry, name);
        if (value != nullptr) {
            return value;
        }
    }
    return nullptr;
}
