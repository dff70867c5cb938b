// Helpers shared by the test suites.
#ifndef DESKSLIM_TESTS_SUPPORT_H
#define DESKSLIM_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/kana.h"
#include "common/textclean.h"

// What a copying routine wrote into a destination of exactly `bound` bytes
// followed by guard bytes, and where its result pointed.
struct BoundedRun {
    std::string output;     // up to the first NUL
    ptrdiff_t resultOffset; // result - dest
    bool guardIntact;       // nothing written past the bound
};

using CopyRoutine = char* (*)(char* dest, const char* src);

// The room a copying routine promises to need for a source of n bytes.
inline size_t PromisedBound(CopyRoutine routine, size_t n) {
    bool doubling = routine == StrDoubleBackslash || routine == StrEscapeTrailDbcs ||
                    routine == StrWidenHalfKanaDbcs;
    return doubling ? 2 * n + 1 : n + 1;
}

inline BoundedRun RunBounded(CopyRoutine routine, const std::string& src, size_t bound) {
    constexpr size_t kGuard = 16;
    std::vector<char> dest(bound + kGuard, '#');
    char* result = routine(dest.data(), src.c_str());
    bool intact = true;
    for (size_t i = bound; i < dest.size(); i++) {
        intact = intact && dest[i] == '#';
    }
    return {std::string(dest.data()), result - dest.data(), intact};
}

// Sets environment variables for one test and puts back what was there.
class EnvironmentTest : public ::testing::Test {
  protected:
    void Set(const char* name, const char* value) {
        Remember(name);
        setenv(name, value, 1);
    }
    void Unset(const char* name) {
        Remember(name);
        unsetenv(name);
    }
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

  private:
    void Remember(const char* name) {
        const char* value = getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

#endif
