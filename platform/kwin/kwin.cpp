// KDE Plasma's KWin, reached through its scripting service on the session
// bus: the only way another program's window can be resized on a Wayland
// session. Each operation is a short script that KWin loads from a private
// file, runs and unloads; the script reports what KWin shows back by calling
// Report on deskslim's own bus name. The scripts are the .js files of
// scripts/, embedded by the build; what deskslim adds to them is built from
// numbers alone, formatted here.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/desktop.h"
#include "platform/kwin/report.h"
#include "platform/kwin/scripts.h"
#include "platform/tell.h"
#include "platform/userfolder.h"

namespace {

constexpr int32_t kCallBoundMs = 250;   // one call to KWin
constexpr int32_t kChangeBoundMs = 300; // a Wayland client redrawing at a new size
constexpr int32_t kSettleMs = 50;       // a client that took a size of its own: no more changes
constexpr int32_t kRedrawnMs = 150;     // a client that redrew at its old size: no change

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kReportPath = "/org/deskslim/KWin";
constexpr const char* kReportInterface = "org.deskslim.KWin";

struct Kwin {
    sd_bus* bus;
    sd_bus_slot* slot;
    char owner[64]; // KWin's unique name: the only peer that may report
    unsigned long selfMajor;
    unsigned long selfMinor;
    char scriptName[32];
    unsigned run; // the script whose reports count
    bool broken;  // KWin failed once: nothing more is asked of it
    KwinReport report;
    bool hasTarget;
    uint64_t key[2]; // the window's id, as two numbers
    DeskFrame frame; // as KWin last showed it
    bool hasArea;
    DeskRect area;
};

Kwin kwin;

int OnReport(sd_bus_message* message, void* /*user*/, sd_bus_error* error) {
    const char* sender = sdbus.message_get_sender(message);
    if (sender == nullptr || strcmp(sender, kwin.owner) != 0) {
        return sdbus.error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only KWin reports here");
    }
    const char* text = nullptr;
    if (sdbus.message_read(message, "s", &text) < 0) {
        return sdbus.error_set(error, SD_BUS_ERROR_INVALID_ARGS, "a text is expected");
    }
    KwinReport report = kwin.report;
    unsigned run = 0;
    if (KwinParseReport(text, &run, &report) && run == kwin.run) {
        report.count++;
        kwin.report = report;
    }
    return sdbus.reply_method_return(message, "");
}

sd_bus_vtable reportVtable[] = {
    {}, // BusVtableStart(0), once the bus is loaded (Open)
    SD_BUS_METHOD("Report", "s", "", OnReport, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The script's file, from its making until KWin has read it. KWin's
// loadScript only notes the path; run reads the file, and answers once the
// script has run. A signal that ends deskslim in between removes the file
// (RemoveScriptAndEnd), so that none is left behind.
struct ScriptFile {
    char path[512];
    volatile sig_atomic_t exists;
};
ScriptFile scriptFile;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction endingActions[std::size(kEndingSignals)]; // what they did before
bool handlingEndingSignals = false;

void RemoveScriptAndEnd(int signal) {
    if (scriptFile.exists != 0) {
        unlink(scriptFile.path);
    }
    // The handler was reset (SA_RESETHAND): the signal, blocked until this
    // returns, then ends the process as it would have.
    raise(signal);
}

// While the file's name and whether it exists change, the signals wait.
void BlockEndingSignals(bool block) {
    static sigset_t saved;
    if (!block) {
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        return;
    }
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) {
        sigaddset(&ending, signal);
    }
    sigprocmask(SIG_BLOCK, &ending, &saved);
}

// Removes the script's file on the signals that end a run, unless one is
// ignored (nohup): then it goes on being ignored.
void HandleEndingSignals() {
    struct sigaction action = {};
    action.sa_handler = RemoveScriptAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); i++) {
        sigaction(kEndingSignals[i], nullptr, &endingActions[i]);
        if (endingActions[i].sa_handler != SIG_IGN) {
            sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
    handlingEndingSignals = true;
}

void RestoreEndingSignals() {
    for (size_t i = 0; handlingEndingSignals && i < std::size(kEndingSignals); i++) {
        sigaction(kEndingSignals[i], &endingActions[i], nullptr);
    }
    handlingEndingSignals = false;
}

void RemoveScript() {
    BlockEndingSignals(true);
    if (scriptFile.exists != 0) {
        unlink(scriptFile.path);
    }
    scriptFile.exists = 0;
    BlockEndingSignals(false);
}

bool WriteAll(int fd, const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t written = write(fd, text, left);
        if (written <= 0 && errno != EINTR) {
            return false;
        }
        if (written > 0) {
            text += written;
            left -= static_cast<size_t>(written);
        }
    }
    return true;
}

// The scripts' names in the user's folder: kwin-PID-RUN.js, PID the run's
// process.
constexpr char kScriptForm[] = "kwin-%ld-%u.js";

// Removes the scripts that runs killed before KWin had read them left
// behind: those of processes that no longer run.
void RemoveStaleScripts(int folder) {
    int listed = dup(folder);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0) {
            close(listed);
        }
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        long pid = 0;
        unsigned run = 0;
        char name[64];
        if (sscanf(entry->d_name, "kwin-%ld-%u.js", &pid, &run) != 2 || pid <= 0 ||
            snprintf(name, sizeof name, kScriptForm, pid, run) <= 0 ||
            strcmp(name, entry->d_name) != 0 || pid == getpid()) {
            continue;
        }
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            unlinkat(folder, entry->d_name, 0);
        }
    }
    closedir(entries);
}

// Writes the script to a new file only this user can read, in the user's
// own folder (scriptFile.path), where no other user can put another in
// its place before KWin reads it; false when there is none.
bool WriteScript(const char* text) {
    int folder = UserFolderOpen(true);
    if (folder < 0) {
        return false;
    }
    if (kwin.run == 1) {
        RemoveStaleScripts(folder);
    }
    char name[64];
    snprintf(name, sizeof name, kScriptForm, static_cast<long>(getpid()), kwin.run);
    BlockEndingSignals(true);
    int fd = -1;
    if (UserFolderPath(name, scriptFile.path, sizeof scriptFile.path)) {
        unlinkat(folder, name, 0); // left by an earlier process of the same number
        fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    scriptFile.exists = fd >= 0 ? 1 : 0;
    BlockEndingSignals(false);
    close(folder);
    if (fd < 0) {
        return TellWhy("no script file could be made in $XDG_RUNTIME_DIR/deskslim: %s",
                       strerror(errno));
    }
    bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, text);
    written = close(fd) == 0 && written;
    if (!written) {
        RemoveScript();
    }
    return written;
}

// Runs the loaded script: its object is /N on KWin 5, /Scripting/ScriptN on
// later versions.
bool StartScript(int32_t id) {
    const char* forms[] = {"/%d", "/Scripting/Script%d"};
    for (const char* form : forms) {
        char path[48];
        snprintf(path, sizeof path, form, id);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = BusCall(kwin.bus, kwin.owner, path, "org.kde.kwin.Script", "run", kCallBoundMs,
                        &error, nullptr, nullptr);
        bool unknown = sdbus.error_has_name(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) != 0 ||
                       sdbus.error_has_name(&error, SD_BUS_ERROR_UNKNOWN_METHOD) != 0;
        sdbus.error_free(&error);
        if (r >= 0) {
            return true;
        }
        if (!unknown) {
            return false;
        }
    }
    return false;
}

bool LoadAndStart(const char* path) {
    sd_bus_message* reply = nullptr;
    int32_t id = -1;
    int r = BusCall(kwin.bus, kwin.owner, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                    kCallBoundMs, nullptr, &reply, "ss", path, kwin.scriptName);
    if (r >= 0 && sdbus.message_read(reply, "i", &id) < 0) {
        id = -1;
    }
    sdbus.message_unref(reply);
    return id >= 0 && StartScript(id);
}

void Unload() {
    BusCall(kwin.bus, kwin.owner, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
            kCallBoundMs, nullptr, nullptr, "s", kwin.scriptName);
}

// What a script's reports so far leave to wait for: nothing more, more
// until a quiet spell of quietMs, or more until the script's bound.
struct Wait {
    bool more;
    int32_t quietMs; // 0: no quiet spell ends the wait
};
constexpr Wait kAllKnown = {false, 0};
constexpr Wait kUntilBound = {true, 0};
constexpr Wait UntilQuiet(int32_t ms) {
    return {true, ms};
}

// How a script's reports are waited for, from the reports so far.
using Progress = Wait (*)(const void* want);

// Loads, runs and unloads one script: the prelude, body (a main function),
// and call, the line that calls main with deskslim's numbers. Its reports
// are handled as progress says, for at most boundMs. False when KWin did
// not run it or no report came: then KWin is asked nothing more.
bool RunScript(const char* body, const char* call, Progress progress, const void* want,
               int32_t boundMs) {
    if (kwin.broken) {
        return TellWhy("KWin failed deskslim once in this run");
    }
    char text[8192];
    kwin.run++;
    int length = snprintf(text, sizeof text,
                          "(function () {\nvar deskslim = {bus: \":%lu.%lu\", run: %u};\n%s%s%s"
                          "})();\n",
                          kwin.selfMajor, kwin.selfMinor, kwin.run, kKwinPrelude, body, call);
    if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
        return false;
    }
    if (!WriteScript(text)) {
        return false; // with the reason
    }
    kwin.report = KwinReport{};
    bool started = LoadAndStart(scriptFile.path);
    RemoveScript(); // read by now, or never to be run
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    for (Wait wait = progress(want); started && wait.more; wait = progress(want)) {
        int32_t left = static_cast<int32_t>(end - DeadlineNowMs());
        if (left <= 0) {
            break;
        }
        int count = kwin.report.count;
        bool quietEnds = wait.quietMs > 0;
        if (!BusWait(kwin.bus, quietEnds ? std::min(left, wait.quietMs) : left) ||
            (quietEnds && kwin.report.count == count)) {
            break;
        }
    }
    Unload();
    if (!started || kwin.report.count == 0) {
        kwin.broken = true;
        return TellWhy(started ? "KWin ran deskslim's script, but it never reported"
                               : "KWin did not load and run deskslim's script");
    }
    return true;
}

// The call of main with a window's key, and more numbers after it.
int KeyCall(char* call, size_t size, const char* more) {
    return snprintf(call, size, "main(\"%016" PRIx64 "%016" PRIx64 "\"%s);\n", kwin.key[0],
                    kwin.key[1], more);
}

Wait FirstReport(const void* /*want*/) {
    return kwin.report.count > 0 ? kAllKnown : kUntilBound;
}

// Takes the frame and inside a report gives; false when it gives none.
bool TakeFrame() {
    if (kwin.report.status != 1 || !kwin.report.hasFrame) {
        return false;
    }
    kwin.frame = kwin.report.frame;
    return true;
}

bool SameRect(const DeskRect& a, const DeskRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A Wayland client answers a new size when it next draws: the wanted size,
// a size of its own (then settled once no change follows), or its old size
// (seen only as a redraw, so given longer to change).
Wait Placed(const void* want) {
    const KwinReport& report = kwin.report;
    if (report.count == 0) {
        return kUntilBound;
    }
    if (report.status != 1 || !report.hasFrame) {
        return kAllKnown;
    }
    const DeskRect& now = report.frame.outer;
    if (SameRect(now, *static_cast<const DeskRect*>(want))) {
        return kAllKnown;
    }
    if (!SameRect(now, kwin.frame.outer)) {
        return UntilQuiet(kSettleMs);
    }
    return report.count > 1 ? UntilQuiet(kRedrawnMs) : kUntilBound;
}

Wait Activated(const void* /*want*/) {
    return kwin.report.count > 0 && kwin.report.status == 1 ? kAllKnown : kUntilBound;
}

// Our own unique name, ":MAJOR.MINOR", as the two numbers scripts call.
bool ReadSelfName() {
    const char* unique = nullptr;
    if (sdbus.get_unique_name(kwin.bus, &unique) < 0 || unique[0] != ':' || unique[1] < '0' ||
        unique[1] > '9') {
        return false;
    }
    char* end = nullptr;
    kwin.selfMajor = strtoul(unique + 1, &end, 10);
    if (*end != '.' || end[1] < '0' || end[1] > '9') {
        return false;
    }
    const char* minor = end + 1;
    kwin.selfMinor = strtoul(minor, &end, 10);
    return *end == '\0' && kwin.selfMajor <= UINT32_MAX && kwin.selfMinor <= UINT32_MAX;
}

void Close() {
    sdbus.slot_unref(kwin.slot);
    sdbus.close_unref(kwin.bus);
    kwin = Kwin{};
    RestoreEndingSignals();
}

int Open(int forced) {
    // On X11 the X11 desktop reaches KWin's windows directly.
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (forced == 0 && (wayland == nullptr || wayland[0] == '\0')) {
        return TellWhy("$WAYLAND_DISPLAY is unset: on X11, KWin's windows are reached through X11");
    }
    // Plasma names itself; another Wayland session is not asked over the bus.
    const char* session = getenv("XDG_CURRENT_DESKTOP");
    if (forced == 0 && session != nullptr && session[0] != '\0' && !DeskSessionIs("KDE")) {
        return TellWhy("$XDG_CURRENT_DESKTOP=%s names no KDE Plasma session", session);
    }
    kwin = Kwin{};
    kwin.bus = BusOpenSession();
    if (kwin.bus == nullptr) {
        return 0;
    }
    bool owned = ReadSelfName() && BusNameOwner(kwin.bus, kService, kwin.owner, sizeof kwin.owner);
    reportVtable[0] = BusVtableStart(0);
    bool ready = owned && sdbus.add_object_vtable(kwin.bus, &kwin.slot, kReportPath,
                                                  kReportInterface, reportVtable, nullptr) >= 0;
    if (!ready) {
        Close();
        return TellWhy(owned ? "the session bus refused deskslim's report object"
                             : "org.kde.KWin has no owner on the session bus: this is not KWin");
    }
    HandleEndingSignals();
    TellWhy("KWin answers as %s", kwin.owner);
    snprintf(kwin.scriptName, sizeof kwin.scriptName, "deskslim-%ld", static_cast<long>(getpid()));
    return 1;
}

int FindTarget(uint64_t* id) {
    if (!RunScript(kKwinSurvey, "main();\n", FirstReport, nullptr, kCallBoundMs)) {
        return 0;
    }
    const KwinReport& report = kwin.report;
    if (report.status == 0 && report.hasArea && !report.hasFrame) {
        kwin.area = report.area; // the whole screen
        kwin.hasArea = true;
    }
    if (report.status != 1 || !report.hasArea || report.key[0] == '\0' || !TakeFrame()) {
        return TellWhy("no window is active, or the desktop or a dock is");
    }
    kwin.area = report.area;
    kwin.hasArea = true;
    kwin.hasTarget = true;
    // The key is 32 hex digits (report.h): two numbers, the first the id.
    char half[17] = {};
    for (size_t i = 0; i < 2; i++) {
        memcpy(half, report.key + 16 * i, 16);
        kwin.key[i] = strtoull(half, nullptr, 16);
    }
    *id = kwin.key[0];
    return 1;
}

// The frame as KWin last showed it: every script reports it after what it
// did, so no further script is needed to ask.
int Measure(DeskFrame* frame) {
    if (!kwin.hasTarget) {
        return 0;
    }
    *frame = kwin.frame;
    return 1;
}

int DesktopArea(const DeskFrame* /*target*/, DeskRect* area) {
    *area = kwin.area;
    return kwin.hasArea ? 1 : 0;
}

int Place(const DeskRect* outer, DeskFrame* confirmed) {
    if (!kwin.hasTarget) {
        return 0;
    }
    char numbers[64];
    char call[128];
    snprintf(numbers, sizeof numbers, ", %d, %d, %d, %d", outer->x, outer->y, outer->width,
             outer->height);
    KeyCall(call, sizeof call, numbers);
    if (!RunScript(kKwinPlace, call, Placed, outer, kChangeBoundMs)) {
        return 0;
    }
    if (!TakeFrame() || !SameRect(kwin.frame.outer, *outer)) {
        return TellWhy("the window took a size of its own, or is gone");
    }
    *confirmed = kwin.frame;
    return 1;
}

int Activate() {
    if (!kwin.hasTarget) {
        return 0;
    }
    char call[128];
    KeyCall(call, sizeof call, "");
    if (!RunScript(kKwinActivate, call, Activated, nullptr, kCallBoundMs)) {
        return 0;
    }
    TakeFrame();
    if (kwin.report.status != 1) {
        return TellWhy("KWin did not make the window active");
    }
    return 1;
}

} // namespace

extern const Desktop kwinDesktop = {
    .name = "kwin",
    .description =
        "KDE Plasma (KWin) on Wayland, through KWin's scripting service on the session bus",
    .open = Open,
    .close = Close,
    .findTarget = FindTarget,
    .describe = nullptr,
    .measure = Measure,
    .desktopArea = DesktopArea,
    .place = Place,
    .activate = Activate,
    .readNote = nullptr,
    .keepNote = nullptr,
};
