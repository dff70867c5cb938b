// KDE Plasma's KWin, reached through its scripting service on the session
// bus: the only way another program's window can be resized on a Wayland
// session. Each operation is a short script that KWin loads from a private
// file, runs and unloads; the script reports what KWin shows back by calling
// Report on deskslim's own bus name. Scripts are built from numbers alone.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/desktop.h"

namespace {

constexpr int32_t kCallBoundMs = 250;   // one call to KWin
constexpr int32_t kChangeBoundMs = 300; // a Wayland client redrawing at a new size
constexpr int32_t kSettleMs = 50;       // a client that took a size of its own: no more changes
constexpr int32_t kRedrawnMs = 150;     // a client that redrew at its old size: no change
constexpr size_t kMaxReport = 512;
constexpr int kMaxValues = 12;

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kReportPath = "/org/deskslim/KWin";
constexpr const char* kReportInterface = "org.deskslim.KWin";

// What the last script said: its status and up to twelve numbers (frame,
// inside, area), and on a survey the window's key.
struct Report {
    int count; // reports of the current script
    int status;
    int32_t values[kMaxValues];
    int valueCount;
    char key[33]; // the window's id, 32 hex digits
};

struct Kwin {
    sd_bus* bus;
    sd_bus_slot* slot;
    char owner[64]; // KWin's unique name: the only peer that may report
    unsigned long selfMajor;
    unsigned long selfMinor;
    char scriptName[32];
    unsigned run; // the script whose reports count
    bool broken;  // KWin failed once: nothing more is asked of it
    Report report;
    bool hasTarget;
    char key[33];
    DeskFrame frame; // as KWin last showed it
    bool hasArea;
    DeskRect area;
};

Kwin kwin;

// Reads a decimal number of at most six digits, so that no sum of two
// overflows; advances text.
bool ReadNumber(const char** text, int32_t* value) {
    const char* p = *text;
    bool negative = *p == '-';
    p += negative ? 1 : 0;
    int32_t number = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 6; p++, digits++) {
        number = number * 10 + (*p - '0');
    }
    if (digits == 0 || (*p != ' ' && *p != '\0')) {
        return false;
    }
    *value = negative ? -number : number;
    *text = p;
    return true;
}

bool IsKey(const char* text, size_t length) {
    if (length != 32) {
        return false;
    }
    for (size_t i = 0; i < length; i++) {
        bool hex = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f');
        if (!hex) {
            return false;
        }
    }
    return true;
}

// "RUN STATUS NUMBER... [KEY]"; false for anything else.
bool ParseReport(const char* text, unsigned* run, Report* report) {
    int32_t number = 0;
    if (strlen(text) > kMaxReport || !ReadNumber(&text, &number) || number < 0) {
        return false;
    }
    *run = static_cast<unsigned>(number);
    if (*text++ != ' ' || !ReadNumber(&text, &report->status)) {
        return false;
    }
    report->valueCount = 0;
    report->key[0] = '\0';
    while (*text == ' ') {
        text++;
        const char* end = strchr(text, ' ');
        size_t length = end != nullptr ? static_cast<size_t>(end - text) : strlen(text);
        if (IsKey(text, length) && end == nullptr) {
            memcpy(report->key, text, length + 1);
            return true;
        }
        if (report->valueCount == kMaxValues ||
            !ReadNumber(&text, &report->values[report->valueCount++])) {
            return false;
        }
    }
    return *text == '\0';
}

int OnReport(sd_bus_message* message, void* /*user*/, sd_bus_error* error) {
    const char* sender = sd_bus_message_get_sender(message);
    if (sender == nullptr || strcmp(sender, kwin.owner) != 0) {
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only KWin reports here");
    }
    const char* text = nullptr;
    if (sd_bus_message_read(message, "s", &text) < 0) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "a text is expected");
    }
    Report report = kwin.report;
    unsigned run = 0;
    if (ParseReport(text, &run, &report) && run == kwin.run) {
        report.count++;
        kwin.report = report;
    }
    return sd_bus_reply_method_return(message, "");
}

const sd_bus_vtable kReportVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Report", "s", "", OnReport, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The helpers every script starts with. say() reports to deskslim; the
// active window is workspace.activeClient (activeWindow on newer KWin).
constexpr const char* kPrelude =
    "(function () {\n"
    "var ws = workspace;\n"
    "function say(text) {\n"
    "    callDBus(\":%lu.%lu\", \"/org/deskslim/KWin\", \"org.deskslim.KWin\", \"Report\",\n"
    "        \"%u \" + text);\n"
    "}\n"
    "function n(v) { return Math.round(v); }\n"
    "function rect(r) { return n(r.x) + \" \" + n(r.y) + \" \" + n(r.width) + \" \" + "
    "n(r.height); }\n"
    "function inside(c) {\n"
    "    var f = c.frameGeometry;\n"
    "    if (c.clientPos === undefined || c.clientSize === undefined) return rect(f);\n"
    "    return rect({x: f.x + c.clientPos.x, y: f.y + c.clientPos.y,\n"
    "        width: c.clientSize.width, height: c.clientSize.height});\n"
    "}\n"
    "function shape(c) { return rect(c.frameGeometry) + \" \" + inside(c); }\n"
    "function active() { return ws.activeClient !== undefined ? ws.activeClient : "
    "ws.activeWindow; }\n"
    "function key(c) { return String(c.internalId).replace(/[^0-9a-f]/g, \"\"); }\n"
    "function find(id) {\n"
    "    var all = ws.windowList !== undefined ? ws.windowList() : ws.clientList();\n"
    "    for (var i = 0; i < all.length; i++) if (key(all[i]) === id) return all[i];\n"
    "    return null;\n"
    "}\n";

constexpr const char* kSurvey = "var c = active();\n"
                                "if (!c || c.desktopWindow || c.dock) {\n"
                                "    say(\"0 \" + rect(ws.virtualScreenGeometry));\n"
                                "    return;\n"
                                "}\n"
                                "say(\"1 \" + shape(c) + \" \" + "
                                "rect(ws.clientArea(KWin.MaximizeArea, c)) + \" \" + key(c));\n"
                                "})();\n";

constexpr const char* kPlace = "var c = find(\"%s\");\n"
                               "if (!c) { say(\"0\"); return; }\n"
                               "if (c.fullScreen) c.fullScreen = false;\n"
                               "function tell() { say(\"1 \" + shape(c)); }\n"
                               "c.frameGeometryChanged.connect(tell);\n"
                               "if (c.damaged !== undefined) c.damaged.connect(tell);\n"
                               "c.frameGeometry = {x: %d, y: %d, width: %d, height: %d};\n"
                               "say(\"1 \" + shape(c));\n"
                               "})();\n";

constexpr const char* kActivate =
    "var c = find(\"%s\");\n"
    "if (!c) { say(\"0\"); return; }\n"
    "var activated = ws.clientActivated !== undefined ? ws.clientActivated : "
    "ws.windowActivated;\n"
    "activated.connect(function (w) { if (w === c) say(\"1 \" + shape(c)); });\n"
    "if (ws.activeClient !== undefined) ws.activeClient = c; else ws.activeWindow = c;\n"
    "say((active() === c ? \"1 \" : \"0 \") + shape(c));\n"
    "})();\n";

// Writes the script to a file only this user can read, in the user's
// runtime directory; false when there is none.
bool WriteScript(const char* text, char* path, size_t size) {
    const char* dir = getenv("XDG_RUNTIME_DIR");
    if (dir == nullptr || dir[0] != '/') {
        return false;
    }
    int length = snprintf(path, size, "%s/deskslim-XXXXXX", dir);
    if (length < 0 || static_cast<size_t>(length) >= size) {
        return false;
    }
    int fd = mkstemp(path); // mode 0600
    if (fd < 0) {
        return false;
    }
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t written = write(fd, text, left);
        if (written <= 0 && errno != EINTR) {
            close(fd);
            unlink(path);
            return false;
        }
        if (written > 0) {
            text += written;
            left -= static_cast<size_t>(written);
        }
    }
    close(fd);
    return true;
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
        bool unknown = sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) != 0 ||
                       sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_METHOD) != 0;
        sd_bus_error_free(&error);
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
    if (r >= 0 && sd_bus_message_read(reply, "i", &id) < 0) {
        id = -1;
    }
    sd_bus_message_unref(reply);
    return id >= 0 && StartScript(id);
}

void Unload() {
    BusCall(kwin.bus, kwin.owner, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
            kCallBoundMs, nullptr, nullptr, "s", kwin.scriptName);
}

// How a script's reports are waited for: 0 when they say all there is to
// know, a number of milliseconds when a quiet spell that long ends the wait,
// -1 to wait on to the bound.
using Progress = int32_t (*)(const void* want);

// Loads, runs and unloads one script, handling its reports as progress
// says, for at most boundMs. False when KWin did not run it or no report
// came: then KWin is asked nothing more.
bool RunScript(const char* body, Progress progress, const void* want, int32_t boundMs) {
    if (kwin.broken) {
        return false;
    }
    char text[4096];
    kwin.run++;
    int length = snprintf(text, sizeof text, kPrelude, kwin.selfMajor, kwin.selfMinor, kwin.run);
    if (length < 0 || static_cast<size_t>(length) + strlen(body) >= sizeof text) {
        return false;
    }
    memcpy(text + length, body, strlen(body) + 1);
    char path[512];
    if (!WriteScript(text, path, sizeof path)) {
        return false;
    }
    kwin.report = Report{};
    bool started = LoadAndStart(path);
    unlink(path);
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    for (int32_t quiet = progress(want); started && quiet != 0; quiet = progress(want)) {
        int32_t left = static_cast<int32_t>(end - DeadlineNowMs());
        if (left <= 0) {
            break;
        }
        int count = kwin.report.count;
        if (!BusWait(kwin.bus, quiet > 0 ? std::min(left, quiet) : left) ||
            (quiet > 0 && kwin.report.count == count)) {
            break;
        }
    }
    Unload();
    if (!started || kwin.report.count == 0) {
        kwin.broken = true;
        return false;
    }
    return true;
}

int32_t FirstReport(const void* /*want*/) {
    return kwin.report.count > 0 ? 0 : -1;
}

DeskRect RectAt(const int32_t* values) {
    return DeskRect{values[0], values[1], values[2], values[3]};
}

// Takes the frame and inside a report gives; false when it gives none.
bool TakeShape() {
    if (kwin.report.status != 1 || kwin.report.valueCount < 8) {
        return false;
    }
    kwin.frame.outer = RectAt(kwin.report.values);
    kwin.frame.inner = RectAt(kwin.report.values + 4);
    return true;
}

bool SameRect(const DeskRect& a, const DeskRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A Wayland client answers a new size when it next draws: the wanted size,
// a size of its own (then settled once no change follows), or its old size
// (seen only as a redraw, so given longer to change).
int32_t Placed(const void* want) {
    const Report& report = kwin.report;
    if (report.count == 0) {
        return -1;
    }
    if (report.status != 1 || report.valueCount < 8) {
        return 0;
    }
    DeskRect now = RectAt(report.values);
    if (SameRect(now, *static_cast<const DeskRect*>(want))) {
        return 0;
    }
    if (!SameRect(now, kwin.frame.outer)) {
        return kSettleMs;
    }
    return report.count > 1 ? kRedrawnMs : -1;
}

int32_t Activated(const void* /*want*/) {
    return kwin.report.count > 0 && kwin.report.status == 1 ? 0 : -1;
}

// Our own unique name, ":MAJOR.MINOR", as the two numbers scripts call.
bool ReadSelfName() {
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(kwin.bus, &unique) < 0 || unique[0] != ':' || unique[1] < '0' ||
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

void KwinClose() {
    sd_bus_slot_unref(kwin.slot);
    sd_bus_close_unref(kwin.bus);
    kwin = Kwin{};
}

int KwinOpen(int forced) {
    // On X11 the X11 desktop reaches KWin's windows directly.
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (forced == 0 && (wayland == nullptr || wayland[0] == '\0')) {
        return 0;
    }
    kwin = Kwin{};
    kwin.bus = BusOpenSession();
    if (kwin.bus == nullptr) {
        return 0;
    }
    bool ready = ReadSelfName() &&
                 BusNameOwner(kwin.bus, kService, kwin.owner, sizeof kwin.owner) &&
                 sd_bus_add_object_vtable(kwin.bus, &kwin.slot, kReportPath, kReportInterface,
                                          kReportVtable, nullptr) >= 0;
    if (!ready) {
        KwinClose();
        return 0;
    }
    snprintf(kwin.scriptName, sizeof kwin.scriptName, "deskslim-%ld", static_cast<long>(getpid()));
    return 1;
}

int KwinFindTarget(uint64_t* id) {
    if (!RunScript(kSurvey, FirstReport, nullptr, kCallBoundMs)) {
        return 0;
    }
    const Report& report = kwin.report;
    if (report.status == 0 && report.valueCount == 4) {
        kwin.area = RectAt(report.values);
        kwin.hasArea = true;
    }
    if (report.status != 1 || report.valueCount != 12 || report.key[0] == '\0' || !TakeShape()) {
        return 0;
    }
    kwin.area = RectAt(report.values + 8);
    kwin.hasArea = true;
    kwin.hasTarget = true;
    memcpy(kwin.key, report.key, sizeof kwin.key);
    char high[17];
    memcpy(high, kwin.key, 16);
    high[16] = '\0';
    *id = strtoull(high, nullptr, 16);
    return 1;
}

// The frame as KWin last showed it: every script reports it after what it
// did, so no further script is needed to ask.
int KwinMeasure(DeskFrame* frame) {
    if (!kwin.hasTarget) {
        return 0;
    }
    *frame = kwin.frame;
    return 1;
}

int KwinDesktopArea(DeskRect* area) {
    *area = kwin.area;
    return kwin.hasArea ? 1 : 0;
}

int KwinPlace(const DeskRect* outer) {
    if (!kwin.hasTarget) {
        return 0;
    }
    char body[1024];
    snprintf(body, sizeof body, kPlace, kwin.key, outer->x, outer->y, outer->width, outer->height);
    if (!RunScript(body, Placed, outer, kChangeBoundMs)) {
        return 0;
    }
    return TakeShape() && SameRect(kwin.frame.outer, *outer) ? 1 : 0;
}

int KwinActivate() {
    if (!kwin.hasTarget) {
        return 0;
    }
    char body[1024];
    snprintf(body, sizeof body, kActivate, kwin.key);
    if (!RunScript(body, Activated, nullptr, kCallBoundMs)) {
        return 0;
    }
    TakeShape();
    return kwin.report.status == 1 ? 1 : 0;
}

} // namespace

extern const Desktop kwinDesktop = {
    "kwin",
    "KDE Plasma (KWin) on Wayland, through KWin's scripting service on the session bus",
    KwinOpen,
    KwinClose,
    KwinFindTarget,
    KwinMeasure,
    KwinDesktopArea,
    KwinPlace,
    KwinActivate,
    nullptr,
    nullptr,
};
