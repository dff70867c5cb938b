/*
 * Wraps dlopen and dlsym so that a failure is told through TellWhy and reaches the caller as null.
 */
#include "platform/library.h"

#include <dlfcn.h>

#include "platform/tell.h"

void* LibraryOpen(const char* file) {
    // RTLD_NOW makes an unresolved symbol fail the load here, not a later call.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        TellWhy("%s could not be loaded: %s", file, why != nullptr ? why : "no reason given");
    }
    return library;
}

void* LibrarySymbol(void* library, const char* file, const char* name) {
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        TellWhy("%s has no %s: it is not the library deskslim was built for", file, name);
    }
    return symbol;
}
