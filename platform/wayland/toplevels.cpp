// Which toplevels the compositor says are activated, through the wlr
// foreign-toplevel protocol (protocol/wlr-foreign-toplevel-management-
// unstable-v1.xml), which wlroots compositors (labwc, Phosh's phoc, wayfire,
// sway) and Mir offer to taskbars.
//
// libwayland-client is loaded when a run first asks, not when the program
// starts: a run on X11 never pays for it and libffi. Its functions are
// called through one table, so the scanner's inline wrappers, which call
// them by name, are not used; the protocol's two interfaces, of which
// version 1 is all deskslim needs, are written out below from the XML.
//
// Every wait is cut to the run's deadline: deskslim connects the socket
// itself, without blocking, and reads only when poll says there is
// something. libwayland checks each message against the interfaces (sizes,
// strings, arrays) and ends the connection at the first that does not fit;
// the texts are cut to their records' sizes and at most kMostToplevels
// toplevels are kept apart.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include "platform/deadline.h"
#include "platform/library.h"
#include "platform/tell.h"
#include "platform/wayland/wayland.h"

namespace {

constexpr const char* kLibrary = "libwayland-client.so.0";
constexpr const char* kManagerName = "zwlr_foreign_toplevel_manager_v1";
constexpr uint32_t kStateActivated = 2; // zwlr_foreign_toplevel_handle_v1.state
constexpr int kMostToplevels = 1024;    // more are let go unread

// The libwayland-client functions deskslim calls, and the interfaces of the
// core protocol it uses.
#define WAYLAND_FUNCTIONS(F)                                                                       \
    F(display_connect_to_fd)                                                                       \
    F(display_disconnect)                                                                          \
    F(display_get_fd)                                                                              \
    F(display_flush)                                                                               \
    F(display_prepare_read)                                                                        \
    F(display_cancel_read)                                                                         \
    F(display_read_events)                                                                         \
    F(display_dispatch_pending)                                                                    \
    F(proxy_marshal_flags)                                                                         \
    F(proxy_add_listener)                                                                          \
    F(proxy_destroy)                                                                               \
    F(proxy_get_version)                                                                           \
    F(log_set_handler_client)

struct WaylandFunctions {
#define WAYLAND_MEMBER(name) decltype(&::wl_##name) name; // NOLINT(bugprone-macro-parentheses)
    WAYLAND_FUNCTIONS(WAYLAND_MEMBER)
#undef WAYLAND_MEMBER
    const wl_interface* registryInterface;
    const wl_interface* callbackInterface;
};

WaylandFunctions wl;

// wl_display's requests and wl_registry's.
constexpr uint32_t kDisplaySync = 0;
constexpr uint32_t kDisplayGetRegistry = 1;
constexpr uint32_t kRegistryBind = 0;

// zwlr_foreign_toplevel_handle_v1 and zwlr_foreign_toplevel_manager_v1,
// version 1, messages in the order of the XML. Object arguments are left
// untyped: deskslim binds no output, seat or surface.
const wl_interface* kUntyped[5] = {}; // wl_message takes them unconst
const wl_message kHandleRequests[] = {
    {"set_maximized", "", kUntyped},      {"unset_maximized", "", kUntyped},
    {"set_minimized", "", kUntyped},      {"unset_minimized", "", kUntyped},
    {"activate", "o", kUntyped},          {"close", "", kUntyped},
    {"set_rectangle", "oiiii", kUntyped}, {"destroy", "", kUntyped},
};
const wl_message kHandleEvents[] = {
    {"title", "s", kUntyped},        {"app_id", "s", kUntyped}, {"output_enter", "o", kUntyped},
    {"output_leave", "o", kUntyped}, {"state", "a", kUntyped},  {"done", "", kUntyped},
    {"closed", "", kUntyped},
};
const wl_interface kHandleInterface = {
    "zwlr_foreign_toplevel_handle_v1", 1, 8, kHandleRequests, 7, kHandleEvents};
const wl_interface* kToplevelTypes[] = {&kHandleInterface};
const wl_message kManagerRequests[] = {{"stop", "", kUntyped}};
const wl_message kManagerEvents[] = {{"toplevel", "n", kToplevelTypes}, {"finished", "", kUntyped}};
const wl_interface kManagerInterface = {kManagerName, 1, 1, kManagerRequests, 2, kManagerEvents};

// A toplevel: what came since its last done, and what that done made true.
struct Toplevel {
    wl_proxy* handle;
    WaylandToplevel pending, shown;
    bool pendingActivated, activated, done;
};

// One question to the compositor.
struct Asking {
    wl_display* display;
    wl_proxy* registry;
    wl_proxy* manager;
    uint32_t managerName; // the global's name; 0: not offered
    Toplevel* toplevels;  // kMostToplevels of them
    int count;
};

bool Load() {
    if (wl.display_connect_to_fd != nullptr) {
        return true;
    }
    void* library = LibraryOpen(kLibrary);
    WaylandFunctions loaded = {};
#define WAYLAND_LOAD(name) &&LibraryFunction(library, kLibrary, "wl_" #name, &loaded.name)
    bool found = library != nullptr WAYLAND_FUNCTIONS(WAYLAND_LOAD);
#undef WAYLAND_LOAD
    if (found) {
        loaded.registryInterface = static_cast<const wl_interface*>(
            LibrarySymbol(library, kLibrary, "wl_registry_interface"));
        loaded.callbackInterface = static_cast<const wl_interface*>(
            LibrarySymbol(library, kLibrary, "wl_callback_interface"));
    }
    if (!found || loaded.registryInterface == nullptr || loaded.callbackInterface == nullptr) {
        return false;
    }
    // libwayland writes a broken connection's reason to standard error,
    // where deskslim writes nothing; --verbose gives the reason instead.
    loaded.log_set_handler_client([](const char* /*format*/, va_list /*arguments*/) {});
    wl = loaded;
    return true;
}

// The compositor's socket: $WAYLAND_DISPLAY, a path, or a name in
// $XDG_RUNTIME_DIR. Connected without blocking, within the deadline.
int Connect(const char* name, int64_t endMs) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const char* folder = getenv("XDG_RUNTIME_DIR");
    int length = name[0] == '/' ? snprintf(address.sun_path, sizeof address.sun_path, "%s", name)
                 : folder != nullptr && folder[0] == '/'
                     ? snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder, name)
                     : -1;
    if (length < 0 || static_cast<size_t>(length) >= sizeof address.sun_path) {
        TellWhy("$WAYLAND_DISPLAY=%s names no socket deskslim can reach", name);
        return -1;
    }
    int fd = DeadlineConnect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address,
                             static_cast<int32_t>(endMs - DeadlineNowMs()));
    if (fd >= 0) {
        return fd;
    }
    TellWhy("the compositor on %s did not take the connection", address.sun_path);
    return -1;
}

void Copy(char* text, size_t size, const char* from) {
    snprintf(text, size, "%s", from != nullptr ? from : "");
}

// The events of one toplevel.
void OnTitle(void* data, wl_proxy* /*handle*/, const char* title) {
    auto* toplevel = static_cast<Toplevel*>(data);
    Copy(toplevel->pending.title, sizeof toplevel->pending.title, title);
}
void OnAppId(void* data, wl_proxy* /*handle*/, const char* appId) {
    auto* toplevel = static_cast<Toplevel*>(data);
    Copy(toplevel->pending.appId, sizeof toplevel->pending.appId, appId);
}
void OnOutput(void* /*data*/, wl_proxy* /*handle*/, wl_proxy* /*output*/) {}
void OnState(void* data, wl_proxy* /*handle*/, wl_array* states) {
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->pendingActivated = false;
    const auto* values = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; values != nullptr && i < states->size / sizeof *values; i++) {
        toplevel->pendingActivated = toplevel->pendingActivated || values[i] == kStateActivated;
    }
}
void OnDone(void* data, wl_proxy* /*handle*/) {
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->shown = toplevel->pending;
    toplevel->activated = toplevel->pendingActivated;
    toplevel->done = true;
}
void OnClosed(void* data, wl_proxy* /*handle*/) {
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->activated = false;
    toplevel->done = false;
}

struct HandleListener {
    void (*title)(void*, wl_proxy*, const char*);
    void (*appId)(void*, wl_proxy*, const char*);
    void (*outputEnter)(void*, wl_proxy*, wl_proxy*);
    void (*outputLeave)(void*, wl_proxy*, wl_proxy*);
    void (*state)(void*, wl_proxy*, wl_array*);
    void (*done)(void*, wl_proxy*);
    void (*closed)(void*, wl_proxy*);
};
constexpr HandleListener kHandleListener = {OnTitle, OnAppId, OnOutput, OnOutput,
                                            OnState, OnDone,  OnClosed};

// A new toplevel, and the manager's end.
void OnToplevel(void* data, wl_proxy* /*manager*/, wl_proxy* handle) {
    auto* asking = static_cast<Asking*>(data);
    if (handle == nullptr) {
        return;
    }
    if (asking->count == kMostToplevels) {
        wl.proxy_destroy(handle);
        return;
    }
    Toplevel* toplevel = &asking->toplevels[asking->count++];
    toplevel->handle = handle;
    wl.proxy_add_listener(
        handle, reinterpret_cast<void (**)(void)>(const_cast<HandleListener*>(&kHandleListener)),
        toplevel);
}
void OnFinished(void* /*data*/, wl_proxy* /*manager*/) {}

struct ManagerListener {
    void (*toplevel)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
};
constexpr ManagerListener kManagerListener = {OnToplevel, OnFinished};

// The registry's globals: only the manager is looked for.
void OnGlobal(void* data, wl_proxy* /*registry*/, uint32_t name, const char* interface,
              uint32_t /*version*/) {
    auto* asking = static_cast<Asking*>(data);
    if (interface != nullptr && strcmp(interface, kManagerName) == 0) {
        asking->managerName = name;
    }
}
void OnGlobalRemove(void* /*data*/, wl_proxy* /*registry*/, uint32_t /*name*/) {}

struct RegistryListener {
    void (*global)(void*, wl_proxy*, uint32_t, const char*, uint32_t);
    void (*globalRemove)(void*, wl_proxy*, uint32_t);
};
constexpr RegistryListener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnSyncDone(void* data, wl_proxy* /*callback*/, uint32_t /*serial*/) {
    *static_cast<bool*>(data) = true;
}
struct CallbackListener {
    void (*done)(void*, wl_proxy*, uint32_t);
};
constexpr CallbackListener kCallbackListener = {OnSyncDone};

template <typename Listener> void Listen(wl_proxy* proxy, const Listener& listener, void* data) {
    wl.proxy_add_listener(
        proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

// Handles the compositor's events until it has answered everything asked
// before now (wl_display.sync); false when the connection fails or endMs
// passes first.
bool Roundtrip(wl_display* display, int64_t endMs) {
    auto* proxy = reinterpret_cast<wl_proxy*>(display);
    bool answered = false;
    wl_proxy* callback = wl.proxy_marshal_flags(proxy, kDisplaySync, wl.callbackInterface,
                                                wl.proxy_get_version(proxy), 0, nullptr);
    if (callback == nullptr) {
        return false;
    }
    Listen(callback, kCallbackListener, &answered);
    int fd = wl.display_get_fd(display);
    bool broken = false;
    while (!answered && !broken) {
        if (wl.display_prepare_read(display) != 0) { // events are queued already
            broken = wl.display_dispatch_pending(display) < 0;
            continue;
        }
        short events = POLLIN;
        if (wl.display_flush(display) < 0) {
            events |= POLLOUT; // a full socket, or a broken one: poll tells which
        }
        auto left = static_cast<int32_t>(endMs - DeadlineNowMs());
        if (left <= 0 || DeadlinePoll(fd, events, left) == 0) {
            wl.display_cancel_read(display);
            break;
        }
        broken = wl.display_read_events(display) < 0 || wl.display_dispatch_pending(display) < 0;
    }
    wl.proxy_destroy(callback);
    return answered;
}

// Lets go of everything the question made.
void Finish(Asking* asking) {
    for (int i = 0; i < asking->count; i++) {
        wl.proxy_destroy(asking->toplevels[i].handle);
    }
    free(asking->toplevels);
    if (asking->manager != nullptr) {
        wl.proxy_destroy(asking->manager);
    }
    if (asking->registry != nullptr) {
        wl.proxy_destroy(asking->registry);
    }
    wl.display_disconnect(asking->display);
}

// The globals, then the manager's toplevels, each within endMs.
bool Ask(Asking* asking, int64_t endMs) {
    auto* display = reinterpret_cast<wl_proxy*>(asking->display);
    asking->registry = wl.proxy_marshal_flags(display, kDisplayGetRegistry, wl.registryInterface,
                                              wl.proxy_get_version(display), 0, nullptr);
    if (asking->registry == nullptr) {
        return TellWhy("the compositor's registry could not be asked for");
    }
    Listen(asking->registry, kRegistryListener, asking);
    if (!Roundtrip(asking->display, endMs)) {
        return TellWhy("the compositor did not name its globals in time");
    }
    if (asking->managerName == 0) {
        return TellWhy("the compositor offers no %s", kManagerName);
    }
    asking->toplevels = static_cast<Toplevel*>(calloc(kMostToplevels, sizeof(Toplevel)));
    if (asking->toplevels == nullptr) {
        return false;
    }
    constexpr uint32_t kVersion = 1;
    asking->manager =
        wl.proxy_marshal_flags(asking->registry, kRegistryBind, &kManagerInterface, kVersion, 0,
                               asking->managerName, kManagerInterface.name, kVersion, nullptr);
    if (asking->manager == nullptr) {
        return false;
    }
    Listen(asking->manager, kManagerListener, asking);
    if (!Roundtrip(asking->display, endMs)) {
        return TellWhy("the compositor did not name its toplevels in time");
    }
    return true;
}

} // namespace

bool WaylandFindActivated(int32_t boundMs, WaylandActivated* activated) {
    *activated = {};
    const char* name = getenv("WAYLAND_DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        return TellWhy("$WAYLAND_DISPLAY is unset: no compositor to ask");
    }
    int64_t endMs = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    if (!Load()) {
        return false;
    }
    int fd = Connect(name, endMs);
    if (fd < 0) {
        return false;
    }
    Asking asking = {};
    asking.display = wl.display_connect_to_fd(fd); // owns fd from now on, even when it fails
    if (asking.display == nullptr) {
        return TellWhy("libwayland could not take the connection to the compositor");
    }
    bool answered = Ask(&asking, endMs);
    for (int i = 0; answered && i < asking.count; i++) {
        const Toplevel& toplevel = asking.toplevels[i];
        if (toplevel.done && toplevel.activated) {
            if (activated->count < WAYLAND_MOST_ACTIVATED) {
                activated->toplevels[activated->count] = toplevel.shown;
            }
            activated->count++;
        }
    }
    Finish(&asking);
    return answered;
}
