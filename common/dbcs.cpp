#include "common/dbcs.h"

#include <atomic>

namespace {

// Kept without a guarded static, so that C programs link the library
// without the C++ runtime; two threads that choose at once choose alike.
std::atomic<const DbcsKernels*> chosen{nullptr};

// The features of kCpuFeatures this processor has, as bits.
uint32_t ProcessorFeatures() {
    uint32_t features = 0;
#if defined(__x86_64__)
    __builtin_cpu_init();
    uint32_t bit = 1;
#define DESKSLIM_ASK(name)                                                                         \
    features |= __builtin_cpu_supports(name) ? bit : 0;                                            \
    bit <<= 1;
    DESKSLIM_CPU_FEATURES(DESKSLIM_ASK)
#undef DESKSLIM_ASK
#endif
    return features;
}

} // namespace

const DbcsKernels* DbcsRunnableKernels(size_t index) {
    // Every kernel set built, slowest first.
    static constexpr const DbcsKernels* kBuilt[] = {
        &kPortableKernels,
#if defined(__x86_64__)
        &kSse2Kernels,
        &kAvx2Kernels
#endif
    };
    uint32_t features = ProcessorFeatures();
    for (const DbcsKernels* kernels : kBuilt) {
        if ((kernels->needs & ~features) == 0 && index-- == 0) {
            return kernels;
        }
    }
    return nullptr;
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
