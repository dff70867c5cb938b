/*
 * Builds paths in the caller's buffer from environment lists and the boot drive number.
 * GetSystemLocation picks the source by code; list lookups go through GetEnvListDir, which
 * completes what GetEnvListElement copied. Nothing is allocated or kept between calls.
 */
#include "common/locations.h"

#include <cstring>

#include "common/environment.h"
#include "platform/pm.h"

namespace {

constexpr uint32_t kSysInfoCount = QSV_MAX_COMP_LENGTH - QSV_MAX_PATH_LENGTH + 1;
constexpr char kSystemDirectory[] = "\\OS2\\";

} // namespace

int GetEnvListElement(const char* name, uint16_t index, char* dest, uint32_t size) {
    if (dest == nullptr) {
        return LOCATION_BAD_ARGUMENT;
    }
    if (name == nullptr) {
        return LOCATION_NO_NAME;
    }
    const char* element = EnvValue(name);
    if (element == nullptr) {
        return LOCATION_NOT_FOUND;
    }
    // Index 3 on "a;b;c" steps over two semicolons and lands on c; 0 and 1 step over none.
    for (uint32_t skip = index > 0 ? index - 1u : 0u; skip > 0; skip--) {
        element = strchr(element, ';');
        if (element == nullptr) {
            return LOCATION_NOT_FOUND;
        }
        element++;
    }
    size_t length = strcspn(element, ";");
    // The added 1 is the NUL, so a size of 0 fails even for an empty element.
    if (length + 1 > size) {
        return LOCATION_NO_ROOM;
    }
    memcpy(dest, element, length);
    dest[length] = '\0';
    return LOCATION_OK;
}

int GetEnvListDir(const char* name, uint16_t index, char* dest, uint32_t size) {
    // Holding back one byte leaves room for the backslash below; the test keeps a size of 0 from
    // wrapping round.
    int result = GetEnvListElement(name, index, dest, size > 0 ? size - 1 : 0);
    if (result != LOCATION_OK) {
        return result;
    }
    size_t length = strlen(dest);
    if (length == 0) {
        return LOCATION_NOT_FOUND;
    }
    if (dest[length - 1] != '\\') {
        dest[length] = '\\';
        dest[length + 1] = '\0';
    }
    return LOCATION_OK;
}

int GetBootDrive(char* dest, uint32_t size) {
    if (dest == nullptr) {
        return LOCATION_BAD_ARGUMENT;
    }
    uint32_t values[kSysInfoCount] = {};
    if (DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_COMP_LENGTH, values, sizeof values) != 0) {
        return LOCATION_NOT_FOUND;
    }
    if (size < 3) {
        return LOCATION_NO_ROOM;
    }
    // 0x40 is the code just before 'A', so drive 1 gives A and drive 3 gives C.
    dest[0] = static_cast<char>(0x40 + values[QSV_BOOT_DRIVE - QSV_MAX_PATH_LENGTH]);
    dest[1] = ':';
    dest[2] = '\0';
    return LOCATION_OK;
}

int GetSystemLocation(uint32_t code, char* dest, uint32_t size) {
    if (dest == nullptr) {
        return LOCATION_BAD_ARGUMENT;
    }
    // Empty unless a result is written; a size of 0 holds not even that.
    if (size > 0) {
        dest[0] = '\0';
    }
    switch (code) {
    case SYSLOC_SYSTEM:
        if (size < 2 + sizeof kSystemDirectory || GetBootDrive(dest, size) != LOCATION_OK) {
            return LOCATION_NO_ROOM;
        }
        // Overwrites the NUL that GetBootDrive left at dest[2] and brings its own.
        memcpy(dest + 2, kSystemDirectory, sizeof kSystemDirectory);
        return LOCATION_OK;
    case SYSLOC_MMBASE:
    case SYSLOC_MMBASE_ALT:
        return GetEnvListDir("MMBASE", 0, dest, size);
    case SYSLOC_TEMP:
        // Any failure with TMP, not just an unset one, moves on to TEMP.
        if (GetEnvListDir("TMP", 0, dest, size) == LOCATION_OK) {
            return LOCATION_OK;
        }
        return GetEnvListDir("TEMP", 0, dest, size);
    default:
        return LOCATION_BAD_ARGUMENT;
    }
}
