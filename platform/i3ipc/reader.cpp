// tree.h's readers in the program: calls into the module that holds them
// (module.h), loaded by I3LoadModule before the first.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/i3ipc/module.h"
#include "platform/library.h"
#include "platform/tell.h"

namespace {

struct Readers {
    decltype(&I3ModuleReadVersion) readVersion;
    decltype(&I3ModuleFindWindow) findWindow;
    decltype(&I3ModuleCommandsSucceeded) commandsSucceeded;
};

Readers readers;

// The module's file in the module folder, else beside the program; the
// first that is there (or the last, for the reason it cannot be loaded).
bool ModulePath(char* path, size_t size) {
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        return false;
    }
    program[length] = '\0';
    char* slash = strrchr(program, '/');
    if (slash == nullptr) {
        return false;
    }
    *slash = '\0';
    for (const char* folder : {"/" DESKSLIM_MODULE_DIR "/", "/"}) {
        int used = snprintf(path, size, "%s%s%s", program, folder, I3_MODULE);
        if (used < 0 || static_cast<size_t>(used) >= size) {
            return false;
        }
        char found[PATH_MAX];
        if (realpath(path, found) != nullptr && strlen(found) < size) {
            memcpy(path, found, strlen(found) + 1); // said as it is, without ".."
            break;
        }
    }
    return true;
}

} // namespace

bool I3LoadModule() {
    if (readers.readVersion != nullptr) {
        return true;
    }
    char path[PATH_MAX];
    if (!ModulePath(path, sizeof path)) {
        TellWhy("the program's own folder is unknown, and with it %s", I3_MODULE);
        return false;
    }
    void* module = LibraryOpen(path);
    Readers loaded = {};
    if (module != nullptr &&
        LibraryFunction(module, path, "I3ModuleReadVersion", &loaded.readVersion) &&
        LibraryFunction(module, path, "I3ModuleFindWindow", &loaded.findWindow) &&
        LibraryFunction(module, path, "I3ModuleCommandsSucceeded", &loaded.commandsSucceeded)) {
        readers = loaded;
    }
    return readers.readVersion != nullptr;
}

bool I3ReadVersion(const I3Reply& json, bool* sway) {
    int isSway = 0;
    bool read = readers.readVersion != nullptr && readers.readVersion(&json, &isSway) != 0;
    *sway = isSway != 0;
    return read;
}

bool I3FindWindow(const I3Reply& json, uint64_t wanted, bool sway, I3Window* window) {
    return readers.findWindow != nullptr &&
           readers.findWindow(&json, wanted, sway ? 1 : 0, window) != 0;
}

bool I3CommandsSucceeded(const I3Reply& json) {
    return readers.commandsSucceeded != nullptr && readers.commandsSucceeded(&json) != 0;
}
