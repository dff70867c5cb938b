// The OS/2 base calls on a Linux host, as the library takes them: DosExit,
// which only a program calls, lives apart (exit.cpp), so that the shared
// library never ends the process of a program that links it.
#include <cerrno>
#include <langinfo.h>
#include <locale.h>
#include <sched.h>
#include <strings.h>
#include <time.h>

#include "platform/pm.h"

namespace {

constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorNotSupported = 50;

struct CodeSetPage {
    const char* codeSet;
    uint32_t codePage;
};

constexpr CodeSetPage kCodeSetPages[] = {
    {"Shift_JIS", 932},   {"SJIS", 932},   {"CP932", 932},
    {"Windows-31J", 932}, {"UTF-8", 1208}, {"EUC-JP", 954},
    {"ISO-8859-1", 819},  {"ASCII", 437},  {"ANSI_X3.4-1968", 437},
};

// The code page of the character set that the environment's locale selects,
// found without changing the process's own locale.
uint32_t EnvironmentCodePage() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) {
        locale = newlocale(LC_CTYPE_MASK, "C", nullptr);
    }
    const char* codeSet = locale != nullptr ? nl_langinfo_l(CODESET, locale) : "";
    uint32_t codePage = 850;
    for (const CodeSetPage& entry : kCodeSetPages) {
        if (strcasecmp(codeSet, entry.codeSet) == 0) {
            codePage = entry.codePage;
            break;
        }
    }
    if (locale != nullptr) {
        freelocale(locale);
    }
    return codePage;
}

} // namespace

extern "C" {

uint32_t DosQueryCp(uint32_t size, uint32_t* codePages, uint32_t* written) {
    if (codePages == nullptr || written == nullptr || size < sizeof(uint32_t)) {
        return kErrorInvalidParameter;
    }
    codePages[0] = EnvironmentCodePage();
    *written = sizeof(uint32_t);
    return 0;
}

// A Linux system has no boot drive to report.
uint32_t DosQuerySysInfo(uint32_t /*first*/, uint32_t /*last*/, void* /*buffer*/,
                         uint32_t /*size*/) {
    return kErrorNotSupported;
}

uint32_t DosSleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return 0;
    }
    timespec pause = {static_cast<time_t>(milliseconds / 1000),
                      static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    return 0;
}

} // extern "C"
