// The end of a program's process on a Linux host: in the programs only, not
// in the library (base.cpp), which must never end its caller's process.
#include <cstdlib>

#include "platform/pm.h"

extern "C" {

// Through exit(), so that the exit handlers run. The process has one thread,
// so ending it ends the process whichever action is asked for.
void DosExit(uint32_t /*action*/, uint32_t result) {
    exit(static_cast<int>(result));
}

} // extern "C"
