/* System locations: directories named by environment lists, the boot drive,
 * and the system, multimedia and temporary directories. Each routine writes
 * at most size bytes into dest, NUL included, and returns a LOCATION_ code. */
#ifndef DESKSLIM_COMMON_LOCATIONS_H
#define DESKSLIM_COMMON_LOCATIONS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOCATION_OK 0
#define LOCATION_NOT_FOUND 1    /* not set, too few elements, empty, or no boot drive */
#define LOCATION_NO_ROOM 2      /* does not fit in size bytes */
#define LOCATION_BAD_ARGUMENT 5 /* dest is null, or an unknown location code */
#define LOCATION_NO_NAME 6      /* name is null */

#define SYSLOC_SYSTEM 1u     /* the boot drive and \OS2\ */
#define SYSLOC_MMBASE 5u     /* the first directory in MMBASE */
#define SYSLOC_MMBASE_ALT 6u /* the same */
#define SYSLOC_TEMP 11u      /* the first directory in TMP, else in TEMP */

/* Copies the index-th element (0 and 1 both mean the first) of the
 * ';'-separated list in environment variable name (A-Z in any case). dest is
 * written only on success. */
int GetEnvListElement(const char* name, uint16_t index, char* dest, uint32_t size);

/* As GetEnvListElement, with a backslash appended unless the element ends in
 * one; an empty element gives LOCATION_NOT_FOUND. One byte of size is always
 * kept for the backslash. */
int GetEnvListDir(const char* name, uint16_t index, char* dest, uint32_t size);

/* The boot drive as a letter and a colon, such as C:. Needs 3 bytes. */
int GetBootDrive(char* dest, uint32_t size);

/* The directory for a SYSLOC_ code, ending in a backslash. dest holds the
 * empty string after any failure. */
int GetSystemLocation(uint32_t code, char* dest, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
