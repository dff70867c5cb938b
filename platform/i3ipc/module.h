// The readers of tree.h need simdjson, a C++ library that with what it
// pulls in costs every start half a millisecond: they are built into a
// module of their own, which the i3/sway desktop loads when it has found a
// compositor to speak to, so that other desktops never load simdjson. The
// module gives them under these C names; in the program tree.h's readers
// call through them (reader.cpp).
#ifndef DESKSLIM_PLATFORM_I3IPC_MODULE_H
#define DESKSLIM_PLATFORM_I3IPC_MODULE_H

#include "platform/i3ipc/tree.h"

// Looked for in deskslim's module folder (DESKSLIM_MODULE_DIR, relative to
// the program's own folder, as installed), else beside the program (as
// built): never where the environment or the working folder would say.
#define I3_MODULE "deskslim-i3ipc.so"

extern "C" {
int I3ModuleReadVersion(const I3Reply* json, int* sway);
int I3ModuleFindWindow(const I3Reply* json, uint64_t wanted, int sway, I3Window* window);
int I3ModuleCommandsSucceeded(const I3Reply* json);
}

// Loads the module, once a process; false, with the reason told (TellWhy),
// when it or one of its readers is missing.
bool I3LoadModule();

#endif
