// The module's entries (module.h): tree.h's readers, the only names it
// exports.
#include "platform/i3ipc/module.h"

#define I3_EXPORT __attribute__((visibility("default")))

extern "C" {

I3_EXPORT int I3ModuleReadVersion(const I3Reply* json, int* sway) {
    bool isSway = false;
    bool read = I3ReadVersion(*json, &isSway);
    *sway = isSway ? 1 : 0;
    return read ? 1 : 0;
}

I3_EXPORT int I3ModuleFindWindow(const I3Reply* json, uint64_t wanted, int sway, I3Window* window) {
    return I3FindWindow(*json, wanted, sway != 0, window) ? 1 : 0;
}

I3_EXPORT int I3ModuleCommandsSucceeded(const I3Reply* json) {
    return I3CommandsSucceeded(*json) ? 1 : 0;
}

} // extern "C"
