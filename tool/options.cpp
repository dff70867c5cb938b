/*
 * Turns the command line into toolSettings and into the two answers needed before the main scan:
 * whether only help or the version is wanted, and whether to be verbose. The settings are filled
 * by OnToolOption, a callback that the scanner hands one argument at a time. A width written as
 * two arguments spans two calls, joined by toolSettings.sizeNext, so arguments must arrive in
 * their written order. What is not understood is reported and skipped, and does not stop the run.
 */
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "common/cmdline.h"
#include "tool/tool.h"

ToolSettings toolSettings = TOOL_SETTINGS_INIT;

const char toolUsage[] =
    "Usage: deskslim [/SIZE:n] [/RESTORE | /TOGGLE] [option...]\n"
    "Narrows the window you work in to a strip, or widens it back.\n"
    "  /SIZE:n, /S:n, --size=n, --size n   narrow to n pixels instead of 70\n"
    "  /RESTORE, /R, --restore   widen to the width of the window's monitor\n"
    "  /TOGGLE, /T, --toggle     narrow, or widen a window so narrowed back\n"
    "  /V, -v, --verbose         tell each step on standard error\n"
    "  /LANG:/JPN, /LANG:/ENG, /ENG, /EN, /E, /US, /UK   language (no messages)\n"
    "  /B, /BEEP, /NT, /NOTASKLIST   accepted, no effect\n"
    "  --help, -h, /?            show this help and exit\n"
    "  --version                 show the version and exit\n"
    "Options may begin with / or - and be written in any case; deskslim ends\n"
    "with exit code 1. The manual: man deskslim\n";

const char toolVersion[] = "deskslim " DESKSLIM_VERSION "\n";

namespace {

bool IsAnyOf(const char* text, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (StrEqual(text, name)) {
            return true;
        }
    }
    return false;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed,
// whatever the locale.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The decimal number at the start of text, after blanks and one optional
// sign, wrapping in 32 bits; false when there are no digits.
bool ReadWidth(const char* text, int32_t* width) {
    while (IsSpace(*text)) {
        text++;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        text++;
    }
    const char* digits = text;
    // Unsigned arithmetic makes the wrap well defined: 4294967366 is 2^32 + 70 and reads as 70.
    // Reading stops at the first other character, so 120px gives 120.
    uint32_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        magnitude = magnitude * 10u + static_cast<uint32_t>(*text - '0');
    }
    // A lone sign ends here too. The width is left untouched, and both callers rely on that to
    // keep their earlier value.
    if (text == digits) {
        return false;
    }
    *width = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

// "/SIZE:n": no digits mean 0.
int32_t ParseWidth(const char* text) {
    int32_t width = 0;
    ReadWidth(text, &width);
    return width;
}

// "--size=n" and "--size n": a value with no digits is no width at all, and
// leaves the width as it was.
void TakeGnuWidth(const char* text) {
    if (!ReadWidth(text, &toolSettings.width)) {
        WinTell("ignored --size %s: not a number of pixels", text);
    }
}

// The scanner hands the GNU forms over with the second dash kept:
// "--size=120" as the option "/-SIZE=120", "--size 120" as the option
// "/-SIZE" followed by the plain argument "120".
constexpr char kGnuSize[] = "/-SIZE";
// Without the closing NUL this is 6, the index at which "/-SIZE=120" has its equals sign.
constexpr size_t kGnuSizeLength = sizeof kGnuSize - 1;

const std::initializer_list<const char*> kEnglish = {"/ENG", "/EN", "/E", "/US", "/UK"};
const std::initializer_list<const char*> kVerbose = {"/V", "/VERBOSE", "/-VERBOSE"};

// The user value is the address of the int in ToolVerboseOf; toolSettings is not touched by this
// scan.
int32_t OnVerboseOption(uintptr_t user, int32_t message, const char* option,
                        const char* /*value*/) {
    if (message == SCAN_MSG_ARGUMENT && IsAnyOf(option, kVerbose)) {
        *reinterpret_cast<int*>(user) = 1;
    }
    return 0;
}
const std::initializer_list<const char*> kJapanese = {"/JPN", "/JP", "/J"};

} // namespace

// Looks at the raw arguments, and the first match wins: --version --help prints the version. A
// match counts at any position, so /SIZE:50 --help narrows nothing.
int ToolRequestOf(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i] != nullptr; i++) {
        if (IsAnyOf(argv[i], {"--help", "-h", "/?"})) {
            return TOOL_HELP;
        }
        if (StrEqual(argv[i], "--version")) {
            return TOOL_VERSION;
        }
    }
    return TOOL_RUN;
}

// A scan of its own lets main turn messages on before WinInitialize and before the scan that
// reports ignored options.
int ToolVerboseOf(int argc, char** argv) {
    int verbose = 0;
    ScanCommandLine(argc, argv, OnVerboseOption, reinterpret_cast<uintptr_t>(&verbose));
    return verbose;
}

int32_t OnToolOption(uintptr_t /*user*/, int32_t message, const char* option, const char* value) {
    if (message != SCAN_MSG_ARGUMENT || option == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        value = "";
    }
    // The flag is copied and cleared at once, so --size reaches no further than the next argument.
    // For --size 120 the first call sets it, and the second, with an empty option and the value
    // 120, stores the width.
    bool sizeNext = toolSettings.sizeNext != 0;
    toolSettings.sizeNext = 0;
    if (StrEqual(option, "")) {
        if (sizeNext) {
            TakeGnuWidth(value);
        } else {
            WinTell("ignored the argument %s: deskslim takes options only", value);
        }
        return 0;
    }
    // In --size /RESTORE the width stays as it was, and /RESTORE is still carried out below.
    if (sizeNext) {
        WinTell("ignored --size: no number follows it");
    }
    // Being known only keeps the message at the end away. /PATH is in the list for that alone.
    bool known = IsAnyOf(option, {"/PATH", "/L", "/LANG", "/B", "/BEEP", "/NT", "/NOTASKLIST"}) ||
                 IsAnyOf(option, kEnglish);
    // The value keeps its own slash, as in /LANG:/JPN, so the lists that name options serve for
    // values too. Any other value leaves the language alone.
    if (IsAnyOf(option, {"/L", "/LANG"})) {
        if (IsAnyOf(value, kJapanese)) {
            toolSettings.language = 1;
        }
        if (IsAnyOf(value, kEnglish)) {
            toolSettings.language = 0;
        }
    }
    if (IsAnyOf(option, kEnglish)) {
        toolSettings.language = 0;
    }
    if (IsAnyOf(option, {"/B", "/BEEP"})) {
        toolSettings.beep = 1;
    }
    if (IsAnyOf(option, {"/NT", "/NOTASKLIST"})) {
        toolSettings.noTaskList = 1;
    }
    if (IsAnyOf(option, {"/RESTORE", "/R", "/-RESTORE"})) {
        toolSettings.restore = 1;
        known = true;
    }
    if (IsAnyOf(option, {"/TOGGLE", "/T", "/-TOGGLE"})) {
        toolSettings.toggle = 1;
        known = true;
    }
    if (IsAnyOf(option, kVerbose)) {
        toolSettings.verbose = 1;
        known = true;
    }
    // Unlike the GNU form, this always overwrites the width, with 0 when there are no digits. The
    // last width given wins.
    if (IsAnyOf(option, {"/SIZE", "/S"})) {
        toolSettings.width = ParseWidth(value);
        known = true;
    }
    if (StrEqual(option, kGnuSize)) {
        if (value[0] != '\0') {
            TakeGnuWidth(value);
        } else {
            toolSettings.sizeNext = 1;
        }
        known = true;
    } else if (strncmp(option, kGnuSize, kGnuSizeLength) == 0 && option[kGnuSizeLength] == '=') {
        // Skips the name and the equals sign, so "/-SIZE=120" is read from index 7.
        TakeGnuWidth(option + kGnuSizeLength + 1);
        known = true;
    }
    if (!known) {
        WinTell("ignored the option %s: not one of deskslim's (deskslim --help)", option);
    }
    return 0;
}
