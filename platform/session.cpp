// How the session names its desktop in the environment, read by every
// desktop that must know its session before it connects.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/desktop.h"

bool DeskSessionIs(const char* name) {
    const char* names = getenv("XDG_CURRENT_DESKTOP");
    size_t length = strlen(name);
    while (names != nullptr && names[0] != '\0') {
        const char* end = strchr(names, ':');
        size_t size = end != nullptr ? static_cast<size_t>(end - names) : strlen(names);
        if (size == length && strncasecmp(names, name, length) == 0) {
            return true;
        }
        names = end != nullptr ? end + 1 : nullptr;
    }
    return false;
}
