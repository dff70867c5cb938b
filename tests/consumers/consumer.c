/* A C program built against the installed library with pkg-config. */
#include <deskslim/format.h>
#include <deskslim/kana.h>
#include <deskslim/language.h>
#include <deskslim/textclean.h>
#include <stdio.h>
#include <string.h>

/* Counts failed checks so that one run shows them all; main turns the count into the exit status. */
static int failures;

static void expect(const char* what, const char* got, const char* want) {
    if (strcmp(got, want) != 0) {
        printf("%s: got [%s], want [%s]\n", what, got, want);
        failures++;
    }
}

int main(void) {
    /* An array, not a pointer to a literal, since the name is changed in place. */
    char name[] = "readme.txt";
    char number[FORMAT_NUMBER_SIZE];
    /* Room for two bytes each growing to two, plus the terminator; here the pair merges into one
       double-byte character. */
    char wide[2 * 2 + 1];
    char doubled[2 * 3 + 1];
    /* Packed as years since 1980, month and day: 16, 3 and 7 give 1996/03/07. */
    uint16_t date = (16 << 9) | (3 << 5) | 7;
    char dateText[FORMAT_DATE_SIZE];

    StrCapitalizeDbcs(name);
    expect("StrCapitalizeDbcs", name, "Readme.TXT");
    expect("FormatGroupedNumber", FormatGroupedNumber(number, -1234567), "-1,234,567");
    expect("FormatFileDate", FormatFileDate(dateText, &date), "1996/03/07");
    StrWidenHalfKanaDbcs(wide, "\xB6\xDE");
    expect("StrWidenHalfKanaDbcs", wide, "\x83\x4B");
    StrDoubleBackslash(doubled, "a\\b");
    expect("StrDoubleBackslash", doubled, "a\\\\b");
    /* The answer depends on the machine, so either value passes. */
    if (IsJapaneseCodePage() != 0 && IsJapaneseCodePage() != 1) {
        failures++;
    }
    if (ParseMonth("Sept") != 9) {
        printf("ParseMonth: wrong month\n");
        failures++;
    }
    printf("C consumer: %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
