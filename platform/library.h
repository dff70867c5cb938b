// Shared libraries loaded when a desktop first needs them rather than when
// the program starts, so that a run pays only for the desktop in use.
#ifndef DESKSLIM_PLATFORM_LIBRARY_H
#define DESKSLIM_PLATFORM_LIBRARY_H

/* Loads the shared library file (dlopen: a name without a slash is looked
 * for as the dynamic linker looks for libraries); its handle, or null with
 * the reason told (TellWhy). Never unloaded. */
void* LibraryOpen(const char* file);

/* The address of the function name in the library; null, with the reason
 * told, when it has none. */
void* LibrarySymbol(void* library, const char* file, const char* name);

/* The same, as a pointer of the function's own type; false when missing. */
template <typename Function>
bool LibraryFunction(void* library, const char* file, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(LibrarySymbol(library, file, name));
    return *function != nullptr;
}

#endif
