// GNOME Shell, through deskslim's own shell extension (platform/gnome/
// extension/), which answers on the session bus for the focused window.
//
// The target is the window that has the focus when deskslim starts; from
// then on every call names it by its id, wherever the focus goes.
// Every call is bounded by the run's deadline, and every reply is read with
// its exact D-Bus types, or not at all.
#include <cstdio>
#include <cstdlib>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/desktop.h"
#include "platform/gnome/reply.h"
#include "platform/tell.h"

namespace {

constexpr const char* kService = "invalid.deskslim.Shell";
constexpr const char* kUuid = "deskslim@deskslim.invalid";
constexpr const char* kPath = "/invalid/deskslim/Shell";
constexpr const char* kInterface = "invalid.deskslim.Shell";

// The longest wait for the shell's answer: a shell that draws in software
// can be busy for a few hundred milliseconds while an X program redraws.
constexpr int32_t kCallMs = 600;
constexpr int32_t kConfirmMs = 250; // longest wait for a window to show a new frame

struct Shell {
    sd_bus* bus;
    uint64_t target; // the window focused at the start; 0: none yet
    // The extension's last word on the target (on the focused window until
    // there is one), until a change.
    GnomeFocused focused;
    bool fresh;
};

Shell shell;

// Calls one of the extension's methods (arguments as BusCall's); its
// reply, which the caller unrefs, or null when none came in time.
template <typename... Arguments>
sd_bus_message* Call(const char* method, int32_t boundMs, const char* types,
                     Arguments... arguments) {
    sd_bus_message* reply = nullptr;
    if (shell.bus == nullptr || BusCall(shell.bus, kService, kPath, kInterface, method, boundMs,
                                        nullptr, &reply, types, arguments...) < 0) {
        return nullptr;
    }
    return reply;
}

// The target by its id, or the focused window before there is a target;
// asked again only after the target was changed.
bool AskWindow(GnomeFocused* focused) {
    if (!shell.fresh) {
        sd_bus_message* reply = shell.target != 0 ? Call("GetWindow", kCallMs, "t", shell.target)
                                                  : Call("GetFocused", kCallMs, nullptr);
        shell.fresh = reply != nullptr && GnomeReadFocused(reply, &shell.focused);
        sdbus.message_unref(reply);
    }
    *focused = shell.focused;
    return shell.fresh;
}

// The shell's own version ("43.9"), or the empty string.
void ShellVersion(sd_bus* bus, char* version, size_t size) {
    version[0] = '\0';
    sd_bus_message* reply = nullptr;
    const char* text = nullptr;
    if (BusCall(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties",
                "Get", kCallMs, nullptr, &reply, "ss", "org.gnome.Shell", "ShellVersion") >= 0 &&
        sdbus.message_read(reply, "v", "s", &text) >= 0) {
        snprintf(version, size, "%s", text);
    }
    sdbus.message_unref(reply);
}

// Why GNOME Shell runs but deskslim's extension does not answer, and what
// to do, as the shell's own extension system tells it.
void TellExtensionState(sd_bus* bus) {
    sd_bus_message* reply = nullptr;
    GnomeExtensionInfo info = {};
    bool known = BusCall(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                         "GetExtensionInfo", kCallMs, nullptr, &reply, "s", kUuid) >= 0 &&
                 GnomeReadExtensionInfo(reply, &info);
    sdbus.message_unref(reply);
    switch (known ? info.state : GNOME_EXTENSION_UNKNOWN) {
    case GNOME_EXTENSION_UNKNOWN:
        TellWhy("GNOME Shell does not know deskslim's extension %s: it reads newly installed "
                "extensions when it starts, so log out and in again, then enable it with "
                "\"gnome-extensions enable %s\"",
                kUuid, kUuid);
        return;
    case GNOME_EXTENSION_INACTIVE:
    case GNOME_EXTENSION_INITIALIZED:
        TellWhy("GNOME Shell has deskslim's extension but does not run it: enable it with "
                "\"gnome-extensions enable %s\" (and, if extensions are switched off, switch "
                "them on in the Extensions app)",
                kUuid);
        return;
    case GNOME_EXTENSION_ERROR:
        TellWhy("deskslim's extension failed in GNOME Shell: %s; \"gnome-extensions info %s\" "
                "shows its state",
                info.error[0] != '\0' ? info.error : "no reason given", kUuid);
        return;
    case GNOME_EXTENSION_OUT_OF_DATE: {
        char version[32];
        ShellVersion(bus, version, sizeof version);
        // GNOME 43 and 44 leave the metadata's lists out of what they tell.
        char made[48] = "another GNOME Shell";
        if (info.shellVersion[0] != '\0') {
            snprintf(made, sizeof made, "GNOME Shell %s", info.shellVersion);
        }
        TellWhy("deskslim's extension is out of date: it is made for %s, this is %s, which "
                "refuses it; install the deskslim package built for this release (\"man "
                "deskslim\", GNOME, says how to try it all the same)",
                made, version[0] != '\0' ? version : "another");
        return;
    }
    case GNOME_EXTENSION_ACTIVE:
        TellWhy("GNOME Shell runs deskslim's extension, but %s has no owner on the session bus: "
                "disable and enable it again (\"gnome-extensions disable %s\", then enable)",
                kService, kUuid);
        return;
    default:
        TellWhy("deskslim's extension is in state %d in GNOME Shell: try again in a moment",
                info.state);
        return;
    }
}

int Open(int forced) {
    // A GNOME session names itself; elsewhere no bus is asked.
    if (forced == 0 && !DeskSessionIs("GNOME")) {
        const char* session = getenv("XDG_CURRENT_DESKTOP");
        if (session == nullptr || session[0] == '\0') {
            TellWhy("$XDG_CURRENT_DESKTOP is unset: this is no GNOME session");
        } else {
            TellWhy("$XDG_CURRENT_DESKTOP=%s names no GNOME session", session);
        }
        return 0;
    }
    sd_bus* bus = BusOpenSession();
    if (bus == nullptr) {
        return 0;
    }
    // Unless forced, GNOME is where the extension answers; elsewhere, and
    // where it is not enabled, the next desktop (X11) is tried.
    if (forced == 0 && BusNameHasOwner(bus, kService) == 0) {
        if (TellWanted() && BusNameHasOwner(bus, "org.gnome.Shell") != 0) {
            TellExtensionState(bus);
        } else {
            TellWhy("%s has no owner on the session bus: this is not GNOME Shell with "
                    "deskslim's extension",
                    kService);
        }
        sdbus.close_unref(bus);
        return 0;
    }
    shell = Shell{bus, 0, {}, false};
    TellWhy("deskslim's extension answers as %s", kService);
    return 1;
}

void Close() {
    // Every call was answered or given up, so nothing is left to send.
    sdbus.close_unref(shell.bus);
    shell = Shell{};
}

int FindTarget(uint64_t* id) {
    GnomeFocused focused = {};
    if (!AskWindow(&focused)) {
        TellWhy("deskslim's extension did not answer");
        return 0;
    }
    if (focused.id == 0) {
        TellWhy("no window that deskslim may change has the focus");
        return 0;
    }
    shell.target = focused.id;
    *id = focused.id;
    return 1;
}

int Measure(DeskFrame* frame) {
    GnomeFocused focused = {};
    if (shell.target == 0 || !AskWindow(&focused) || focused.id != shell.target) {
        TellWhy("the window is gone, or the extension did not answer");
        return 0;
    }
    *frame = focused.frame;
    return 1;
}

// The work area of the target's monitor; with no target, the primary
// monitor's.
int DesktopArea(const DeskFrame* /*target*/, DeskRect* area) {
    GnomeFocused focused = {};
    if (!AskWindow(&focused)) {
        return 0;
    }
    *area = focused.workArea;
    return 1;
}

// The extension confirms the outer frame; the inside is asked for after.
int Place(const DeskRect* outer, DeskFrame* confirmed) {
    shell.fresh = false;
    auto boundMs = static_cast<uint32_t>(DeadlineBoundMs(kConfirmMs));
    sd_bus_message* reply = Call("Place", kConfirmMs + kCallMs, "tiiiiu", shell.target, outer->x,
                                 outer->y, outer->width, outer->height, boundMs);
    bool placed = false;
    DeskRect frame = {};
    if (reply == nullptr || !GnomeReadPlaced(reply, &placed, &frame)) {
        placed = false;
    }
    bool answered = reply != nullptr;
    sdbus.message_unref(reply);
    if (!placed) {
        TellWhy(answered ? "the window did not take that frame in time, or is gone"
                         : "deskslim's extension did not answer");
        return 0;
    }
    return Measure(confirmed);
}

int Activate() {
    sd_bus_message* reply = Call("Activate", kCallMs, "t", shell.target);
    int activated = 0;
    if (reply == nullptr || sdbus.message_read(reply, "b", &activated) < 0) {
        activated = 0;
    }
    sdbus.message_unref(reply);
    if (activated == 0) {
        TellWhy("the window is gone, or the extension did not answer");
    }
    return activated != 0 ? 1 : 0;
}

} // namespace

extern const Desktop gnomeDesktop = {
    .name = "gnome",
    .description = "GNOME Shell, through deskslim's extension on the session bus",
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
