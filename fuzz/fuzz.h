// Helpers shared by the fuzz targets.
#ifndef DESKSLIM_FUZZ_FUZZ_H
#define DESKSLIM_FUZZ_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dbcs.h"

// Stops the run, with a message, when a property does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);       \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

// The input up to its first NUL, as a C string.
inline std::string TextOf(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    return text.substr(0, text.find('\0'));
}

// The input in a heap block of exactly its size, so that a read past the
// bytes a reader was given is caught, aligned as a reply from xcb is.
struct Bytes {
    std::vector<uint8_t> block;
    const void* data() const { return block.data(); }
    size_t size() const { return block.size(); }
};
inline Bytes BytesOf(const uint8_t* data, size_t size) {
    return Bytes{std::vector<uint8_t>(data, data + size)};
}

// Sums every byte of a value the reader handed out, so that a value that
// reaches past the input is caught where it is read.
inline unsigned Touch(const void* value, size_t size) {
    unsigned sum = 0;
    for (size_t i = 0; i < size; i++) {
        sum += static_cast<const volatile uint8_t*>(value)[i];
    }
    return sum;
}

// Sets the environment variable name to value. putenv keeps the caller's
// storage, which lives across runs, so that millions of runs do not pile up
// the copies setenv would leave behind.
inline void SetEnvironment(std::vector<char>* storage, const char* name, const std::string& value) {
    std::string text = std::string(name) + "=" + value;
    std::vector<char> entry(text.c_str(), text.c_str() + text.size() + 1);
    putenv(entry.data()); // the environment lets go of the old entry here
    storage->swap(entry);
}

// Runs check once with each kernel set this processor has, then leaves the
// fastest chosen again.
template <typename Check> void ForEachKernel(Check check) {
    for (size_t k = 0; DbcsRunnableKernels(k) != nullptr; k++) {
        DbcsForceKernels(DbcsRunnableKernels(k));
        check();
    }
    DbcsForceKernels(nullptr);
}

#endif
