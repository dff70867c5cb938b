#include <cstdint>
#include <initializer_list>

#include "common/cmdline.h"
#include "tool/tool.h"

ToolSettings toolSettings = TOOL_SETTINGS_INIT;

const char toolUsage[] =
    "Usage: deskslim [/SIZE:n] [/RESTORE | /TOGGLE] [option...]\n"
    "Narrows the window on top of the desktop to a strip, or widens it back.\n"
    "  /SIZE:n, /S:n       narrow to n pixels instead of 70\n"
    "  /RESTORE, /R        widen to the width of the screen\n"
    "  /TOGGLE, /T         narrow, or widen a window so narrowed back to its width\n"
    "  /LANG:/JPN, /LANG:/ENG, /ENG, /EN, /E, /US, /UK   language (no messages)\n"
    "  /B, /BEEP, /NT, /NOTASKLIST   accepted, no effect\n"
    "  --help, -h, /?      show this help and exit\n"
    "  --version           show the version and exit\n"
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

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The decimal number at the start of text, after blanks and one optional
// sign; 0 when there are no digits. Wraps in 32 bits.
int32_t ParseWidth(const char* text) {
    while (IsSpace(*text)) {
        text++;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        text++;
    }
    uint32_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        magnitude = magnitude * 10u + static_cast<uint32_t>(*text - '0');
    }
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

const std::initializer_list<const char*> kEnglish = {"/ENG", "/EN", "/E", "/US", "/UK"};
const std::initializer_list<const char*> kJapanese = {"/JPN", "/JP", "/J"};

} // namespace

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

int32_t OnToolOption(uintptr_t /*user*/, int32_t message, const char* option, const char* value) {
    if (message != SCAN_MSG_ARGUMENT || option == nullptr || StrEqual(option, "")) {
        return 0;
    }
    if (value == nullptr) {
        value = "";
    }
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
    if (IsAnyOf(option, {"/RESTORE", "/R"})) {
        toolSettings.restore = 1;
    }
    if (IsAnyOf(option, {"/TOGGLE", "/T"})) {
        toolSettings.toggle = 1;
    }
    if (IsAnyOf(option, {"/SIZE", "/S"})) {
        toolSettings.width = ParseWidth(value);
    }
    return 0;
}
