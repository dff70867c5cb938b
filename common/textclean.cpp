/*
 * Offers text transforms that write to a separate buffer, and a few string helpers. Those that
 * must tell trail bytes from single ones go through Dbcs(); the others work byte by byte.
 */
#include "common/textclean.h"

#include <cstring>

#include "common/dbcs.h"

char* StrDoubleBackslash(char* dest, const char* src) {
    for (; *src != '\0'; src++) {
        *dest++ = *src;
        if (*src == '\\') {
            *dest++ = '\\';
        }
    }
    *dest = '\0';
    return dest;
}

char* StrBlankQuotesDbcs(char* dest, const char* src) {
    return Dbcs().blankQuotes(dest, src);
}

char* StrBlankControlsDbcs(char* dest, const char* src) {
    return Dbcs().blankControls(dest, src);
}

char* StrDropHalfKanaDbcs(char* dest, const char* src) {
    return Dbcs().dropHalfKana(dest, src);
}

char* StrEscapeTrailDbcs(char* dest, const char* src) {
    return Dbcs().escapeTrail(dest, src);
}

size_t StrLength(const char* text) {
    return strlen(text);
}

char* StrCopyEnd(char* dest, const char* src) {
    return stpcpy(dest, src);
}

char* StrFindChar(const char* text, char c) {
    // strchr would match the terminating NUL for a c of 0, so that case is answered first.
    return c == '\0' ? nullptr : const_cast<char*>(strchr(text, c));
}
