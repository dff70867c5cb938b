// GNOME Shell, through deskslim's own shell extension (platform/gnome/
// extension/), which answers on the session bus for the focused window.
//
// The target is the window that has the focus when deskslim starts; the
// extension knows it by its id and acts on it only while it keeps the focus.
// Every call is bounded by the run's deadline, and every reply is read with
// its exact D-Bus types, or not at all.
#include <algorithm>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/desktop.h"

namespace {

constexpr const char* kService = "invalid.deskslim.Shell";
constexpr const char* kPath = "/invalid/deskslim/Shell";
constexpr const char* kInterface = "invalid.deskslim.Shell";

constexpr int32_t kMaxExtent = 32767; // what the desktop's rectangles can hold
// The longest wait for the shell's answer: a shell that draws in software
// can be busy for a few hundred milliseconds while an X program redraws.
constexpr int32_t kCallMs = 600;
constexpr int32_t kConfirmMs = 250; // longest wait for a window to show a new frame

struct Shell {
    sd_bus* bus;
    uint64_t target; // the focused window's id; 0: none
};

Shell shell;

// What GetFocused tells of the focused window.
struct Focused {
    uint64_t id; // 0: no window has the focus
    DeskFrame frame;
    DeskRect workArea;
};

sd_bus_message* NewCall(const char* method) {
    sd_bus_message* call = nullptr;
    if (shell.bus == nullptr ||
        sd_bus_message_new_method_call(shell.bus, &call, kService, kPath, kInterface, method) < 0) {
        return nullptr;
    }
    return call;
}

// Sends the call and takes it; the reply, or null when none came in time.
sd_bus_message* Call(sd_bus_message* call, int32_t boundMs) {
    sd_bus_message* reply = nullptr;
    if (call != nullptr &&
        sd_bus_call(shell.bus, call, BusTimeoutUsec(boundMs), nullptr, &reply) < 0) {
        reply = nullptr;
    }
    sd_bus_message_unref(call);
    return reply;
}

int32_t Coordinate(int32_t value) {
    return std::clamp(value, -kMaxExtent, kMaxExtent);
}

int32_t Extent(int32_t value) {
    return std::clamp(value, 0, kMaxExtent);
}

// Reads one "(iiii)" into a rectangle the desktop layer can hold.
bool ReadRect(sd_bus_message* reply, DeskRect* rect) {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (sd_bus_message_read(reply, "(iiii)", &x, &y, &width, &height) < 0) {
        return false;
    }
    *rect = {Coordinate(x), Coordinate(y), Extent(width), Extent(height)};
    return true;
}

bool GetFocused(Focused* focused) {
    sd_bus_message* reply = Call(NewCall("GetFocused"), kCallMs);
    bool read = reply != nullptr && sd_bus_message_read(reply, "t", &focused->id) >= 0 &&
                ReadRect(reply, &focused->frame.outer) && ReadRect(reply, &focused->frame.inner) &&
                ReadRect(reply, &focused->workArea);
    sd_bus_message_unref(reply);
    return read;
}

int Open(int forced) {
    sd_bus* bus = BusOpenSession();
    if (bus == nullptr) {
        return 0;
    }
    // Unless forced, GNOME is where the extension answers; elsewhere, and
    // where it is not enabled, the next desktop (X11) is tried.
    if (forced == 0 && BusNameHasOwner(bus, kService) == 0) {
        sd_bus_close_unref(bus);
        return 0;
    }
    shell = Shell{bus, 0};
    return 1;
}

void Close() {
    // Every call was answered or given up, so nothing is left to send.
    sd_bus_close_unref(shell.bus);
    shell = Shell{};
}

int FindTarget(uint64_t* id) {
    Focused focused = {};
    if (!GetFocused(&focused) || focused.id == 0) {
        return 0;
    }
    shell.target = focused.id;
    *id = focused.id;
    return 1;
}

int MeasureTarget(DeskFrame* frame) {
    Focused focused = {};
    if (shell.target == 0 || !GetFocused(&focused) || focused.id != shell.target) {
        return 0;
    }
    *frame = focused.frame;
    return 1;
}

// The work area of the target's monitor; with no target, the primary
// monitor's.
int DesktopArea(DeskRect* area) {
    Focused focused = {};
    if (!GetFocused(&focused)) {
        return 0;
    }
    *area = focused.workArea;
    return 1;
}

int PlaceTarget(const DeskRect* outer) {
    sd_bus_message* call = NewCall("Place");
    uint32_t boundMs = static_cast<uint32_t>(DeadlineBoundMs(kConfirmMs));
    if (call == nullptr || sd_bus_message_append(call, "tiiiiu", shell.target, outer->x, outer->y,
                                                 outer->width, outer->height, boundMs) < 0) {
        sd_bus_message_unref(call);
        return 0;
    }
    sd_bus_message* reply = Call(call, kConfirmMs + kCallMs);
    int placed = 0;
    DeskRect frame = {};
    if (reply == nullptr || sd_bus_message_read(reply, "b", &placed) < 0 ||
        !ReadRect(reply, &frame)) {
        placed = 0;
    }
    sd_bus_message_unref(reply);
    return placed != 0 ? 1 : 0;
}

int ActivateTarget() {
    sd_bus_message* call = NewCall("Activate");
    if (call == nullptr || sd_bus_message_append(call, "t", shell.target) < 0) {
        sd_bus_message_unref(call);
        return 0;
    }
    sd_bus_message* reply = Call(call, kCallMs);
    int activated = 0;
    if (reply == nullptr || sd_bus_message_read(reply, "b", &activated) < 0) {
        activated = 0;
    }
    sd_bus_message_unref(reply);
    return activated != 0 ? 1 : 0;
}

} // namespace

extern const Desktop gnomeDesktop = {
    "gnome",        "GNOME Shell, through deskslim's extension on the session bus",
    Open,           Close,
    FindTarget,     MeasureTarget,
    DesktopArea,    PlaceTarget,
    ActivateTarget, nullptr,
    nullptr,
};
