/* Widening of half-width katakana to full-width Shift-JIS. */
#ifndef DESKSLIM_COMMON_KANA_H
#define DESKSLIM_COMMON_KANA_H

#ifdef __cplusplus
extern "C" {
#endif

/* Shift-JIS codes, lead byte first, indexed by (byte - 0xA0) for the
 * half-width block 0xA0-0xDF. An entry of two blanks means "none". */
extern const unsigned char FULL_WIDTH_KANA[64][2];
extern const unsigned char VOICED_KANA[64][2];      /* with 0xDE behind */
extern const unsigned char SEMI_VOICED_KANA[64][2]; /* with 0xDF behind */

/* Copies src into dest with every half-width katakana widened, a kana and a
 * following sound mark joined where a full-width character exists, and
 * two-byte characters unchanged. dest must hold 2n + 1 bytes and not overlap
 * src; the output is terminated after every character. Returns the NUL. */
char* StrWidenHalfKanaDbcs(char* dest, const char* src);

#ifdef __cplusplus
}
#endif

#endif
