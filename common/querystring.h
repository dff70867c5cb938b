/* The CGI query-string scanner. */
#ifndef DESKSLIM_COMMON_QUERYSTRING_H
#define DESKSLIM_COMMON_QUERYSTRING_H

#include <stdint.h>

#include "cmdline.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Splits QUERY_STRING into name/value pairs at '&', name from value at the
 * first '=' or '!', and passes each pair in order to callback (which may be
 * null) under SCAN_MSG_QUERY_PAIR. Values have their %XX escapes decoded
 * (upper-case hex digits only); names are passed as they stand. Returns 1 when
 * the whole text was scanned; 0 when QUERY_STRING is unset or empty, or at the
 * first malformed spot: '&' or '%' in a name, a bad escape, or a name or value
 * over 259 bytes. Pairs before that spot have been passed already. */
int ScanQueryString(ScanCallback callback, uintptr_t user);

#ifdef __cplusplus
}
#endif

#endif
