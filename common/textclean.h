/* Text clean-up transforms and small string routines. Each transform copies
 * src into dest (which must not overlap it) and returns a pointer to the NUL
 * that ends the output. dest must hold the bound given, for a source of n
 * bytes. */
#ifndef DESKSLIM_COMMON_TEXTCLEAN_H
#define DESKSLIM_COMMON_TEXTCLEAN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every backslash written twice, trail bytes included. dest: 2n + 1. */
char* StrDoubleBackslash(char* dest, const char* src);

/* Every double quote that is not a trail byte becomes a blank. dest: n + 1. */
char* StrBlankQuotesDbcs(char* dest, const char* src);

/* Every byte below 0x20 that is not a trail byte becomes a blank. dest: n + 1. */
char* StrBlankControlsDbcs(char* dest, const char* src);

/* Single-byte half-width katakana (0xA0-0xDF) left out; trail bytes in that
 * range stay. dest: n + 1. */
char* StrDropHalfKanaDbcs(char* dest, const char* src);

/* A backslash that is a trail byte is doubled, and a blank goes between a
 * two-byte character and a double quote that follows it when its trail byte
 * is a lead-byte value or a backslash. dest: 2n + 1. */
char* StrEscapeTrailDbcs(char* dest, const char* src);

/* The number of bytes before the terminating NUL. */
size_t StrLength(const char* text);

/* Copies src with its NUL into dest; returns the NUL written. */
char* StrCopyEnd(char* dest, const char* src);

/* The first byte of text equal to c, trail bytes included; null when there is
 * none or c is 0. */
char* StrFindChar(const char* text, char c);

#ifdef __cplusplus
}
#endif

#endif
