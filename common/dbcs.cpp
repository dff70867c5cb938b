#include "common/dbcs.h"

#include <atomic>

namespace {

// Kept without a guarded static, so that C programs link the library
// without the C++ runtime; two threads that choose at once choose alike.
std::atomic<const DbcsKernels*> chosen{nullptr};

} // namespace

const DbcsKernels* DbcsRunnableKernels(size_t index) {
    const DbcsKernels* runnable[3] = {&kPortableKernels};
    size_t count = 1;
#if defined(__x86_64__)
    __builtin_cpu_init();
    runnable[count++] = &kSse2Kernels; // every x86-64 processor has SSE2
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
        runnable[count++] = &kAvx2Kernels;
    }
#endif
    return index < count ? runnable[index] : nullptr;
}

void DbcsForceKernels(const DbcsKernels* kernels) {
    if (kernels == nullptr) {
        size_t last = 0;
        while (DbcsRunnableKernels(last + 1) != nullptr) {
            last++;
        }
        kernels = DbcsRunnableKernels(last);
    }
    chosen.store(kernels, std::memory_order_relaxed);
}

const DbcsKernels& Dbcs() {
    const DbcsKernels* kernels = chosen.load(std::memory_order_relaxed);
    if (kernels == nullptr) {
        DbcsForceKernels(nullptr);
        kernels = chosen.load(std::memory_order_relaxed);
    }
    return *kernels;
}
