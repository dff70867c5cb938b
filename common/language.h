/* Japanese language support: the code-page check, the Shift-JIS lead-byte
 * rule, and case conversion that keeps two-byte characters whole. */
#ifndef DESKSLIM_COMMON_LANGUAGE_H
#define DESKSLIM_COMMON_LANGUAGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when any code page in force is Japanese (932, 942, 943, 952, 953). */
int IsJapaneseCodePage(void);

/* 1 for the bytes that begin a two-byte character: 0x80-0x9F, 0xE0-0xFF. */
int IsDbcsLeadByte(unsigned char byte);

/* Change the case of the ASCII letters of text in place, leaving the second
 * byte of every two-byte character alone. text must not be null. Return a
 * pointer to the terminating NUL. */
char* StrUpperDbcs(char* text);
char* StrLowerDbcs(char* text);

/* First character upper case, the rest lower case, everything from the first
 * '.' on upper case: readme.txt becomes Readme.TXT. Strings shorter than
 * three bytes, and null, are left alone. */
void StrCapitalizeDbcs(char* text);

#ifdef __cplusplus
}
#endif

#endif
