/* Number, file date and file time formatting, and month parsing. */
#ifndef DESKSLIM_COMMON_FORMAT_H
#define DESKSLIM_COMMON_FORMAT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room each formatting routine needs, NUL included. */
#define FORMAT_NUMBER_SIZE 15 /* -2,147,483,648 */
#define FORMAT_DATE_SIZE 11   /* 1996/03/07 */
#define FORMAT_TIME_SIZE 9    /* 14:05:30 */

/* value with commas between groups of three digits. Returns dest. */
char* FormatGroupedNumber(char* dest, int32_t value);

/* A packed file date (day bits 0-4, month 5-8, year - 1980 9-15) as
 * yyyy/mm/dd. Fields are not range-checked. Returns dest. */
char* FormatFileDate(char* dest, const uint16_t* date);

/* A packed file time (seconds / 2 bits 0-4, minutes 5-10, hours 11-15) as
 * hh:mm:ss. Fields are not range-checked. Returns dest. */
char* FormatFileTime(char* dest, const uint16_t* time);

/* The month, 1 to 12, that the first three bytes of text name: an English
 * abbreviation in any case (JAN, feb) or a number (1, 05, 12); 0 for none
 * and for null. */
uint8_t ParseMonth(const char* text);

#ifdef __cplusplus
}
#endif

#endif
