/* The command-line scanner, the callback protocol it shares with the
 * query-string scanner, and the small routines that go with it. */
#ifndef DESKSLIM_COMMON_CMDLINE_H
#define DESKSLIM_COMMON_CMDLINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Message codes: which scanner is calling. */
#define SCAN_MSG_ARGUMENT 5414
#define SCAN_MSG_QUERY_PAIR 5415

/* Size of a scanner's work buffer; texts it reports hold at most one byte
 * less. */
#define SCAN_BUFFER_SIZE 260

/* Receives one report of a scanner: the caller's user value unchanged, the
 * message code, and two texts that are never null and stay valid only until
 * the callback returns. No scanner reads the result. */
typedef int32_t (*ScanCallback)(uintptr_t user, int32_t message, const char* option,
                                const char* value);

/* Reports "/PATH" with the program's directory, then every argument in order:
 * an option (first byte '-' or '/') as '/' and its upper-cased name with the
 * text after its first ':' as value; any other argument as the empty option
 * with the argument as value. The first byte of each option argument in argv
 * is rewritten to '/'. An option of 260 bytes or more is cut to 259. callback
 * may be null. */
void ScanCommandLine(int32_t argc, char** argv, ScanCallback callback, uintptr_t user);

/* Writes the drive and directory of a program path (C:\TOOLS\X.EXE gives
 * C:\TOOLS\) into dest and returns its length. dest holds 258 bytes for any
 * path; a smaller capacity cuts the text to capacity - 1 bytes. */
int32_t GetProgramDir(const char* path, char* dest, int32_t capacity);

/* 1 when both strings are non-null and equal byte for byte, else 0. */
int StrEqual(const char* a, const char* b);

#ifdef __cplusplus
}
#endif

#endif
