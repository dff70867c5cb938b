// The main of the double-byte suites: --dbcs-kernel=NAME runs every test on
// that kernel set, and skips them all where this processor cannot run it.
#include <gtest/gtest.h>

#include <cstring>

#include "common/dbcs.h"

namespace {

class SkipEverything : public testing::Environment {
  public:
    void SetUp() override { GTEST_SKIP() << "this processor does not run these kernels"; }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* prefix = "--dbcs-kernel=";
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], prefix, strlen(prefix)) != 0) {
            continue;
        }
        const char* name = argv[i] + strlen(prefix);
        const DbcsKernels* found = nullptr;
        for (size_t k = 0; DbcsRunnableKernels(k) != nullptr; k++) {
            if (strcmp(DbcsRunnableKernels(k)->name, name) == 0) {
                found = DbcsRunnableKernels(k);
            }
        }
        if (found == nullptr) {
            testing::AddGlobalTestEnvironment(new SkipEverything);
        }
        DbcsForceKernels(found);
    }
    return RUN_ALL_TESTS();
}
