/*
 * Defines the three lookup tables for widening half-width katakana and leaves the widening itself
 * to the object that Dbcs() returns.
 */
#include "common/kana.h"

#include <cstring>

#include "common/dbcs.h"
#include "common/kana_tables.h"

const unsigned char FULL_WIDTH_KANA[64][2] = DESKSLIM_FULL_WIDTH_KANA;
const unsigned char VOICED_KANA[64][2] = DESKSLIM_VOICED_KANA;
const unsigned char SEMI_VOICED_KANA[64][2] = DESKSLIM_SEMI_VOICED_KANA;

char* StrWidenHalfKanaDbcs(char* dest, const char* src) {
    return Dbcs().widenHalfKana(dest, src);
}
