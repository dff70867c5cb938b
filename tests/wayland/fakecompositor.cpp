// A Wayland compositor that only offers the wlr foreign-toplevel protocol,
// the way real ones were seen to and the way a broken or hostile one could,
// for the tests. It listens on $XDG_RUNTIME_DIR/NAME, prints "ready" once
// it does, and runs until killed.
//   fakecompositor NAME MODE [APP_ID TITLE [active]]...
// MODE:
//   toplevels  names the toplevels given, those marked active activated
//   flood      the same, then 1200 more
//   silent     takes connections and never answers
//   garbage    answers every connection with bytes that are no message
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <wayland-server-core.h>

#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace {

struct Toplevel {
    std::string appId, title;
    bool active;
};
std::vector<Toplevel> toplevels;

void Destroy(wl_client* /*client*/, wl_resource* resource) {
    wl_resource_destroy(resource);
}
void Ignore(wl_client* /*client*/, wl_resource* /*resource*/) {}
void IgnoreObject(wl_client* /*client*/, wl_resource* /*resource*/, wl_resource* /*object*/) {}
void IgnoreRectangle(wl_client* /*client*/, wl_resource* /*resource*/, wl_resource* /*surface*/,
                     int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}

const struct zwlr_foreign_toplevel_handle_v1_interface kHandle = {
    Ignore, Ignore,          Ignore,  Ignore,       IgnoreObject,
    Ignore, IgnoreRectangle, Destroy, IgnoreObject, Ignore};

void Stop(wl_client* /*client*/, wl_resource* resource) {
    zwlr_foreign_toplevel_manager_v1_send_finished(resource);
    wl_resource_destroy(resource);
}
const struct zwlr_foreign_toplevel_manager_v1_interface kManager = {Stop};

void Announce(wl_client* client, wl_resource* manager, const Toplevel& toplevel) {
    wl_resource* handle = wl_resource_create(client, &zwlr_foreign_toplevel_handle_v1_interface,
                                             wl_resource_get_version(manager), 0);
    wl_resource_set_implementation(handle, &kHandle, nullptr, nullptr);
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    zwlr_foreign_toplevel_handle_v1_send_title(handle, toplevel.title.c_str());
    zwlr_foreign_toplevel_handle_v1_send_app_id(handle, toplevel.appId.c_str());
    wl_array states;
    wl_array_init(&states);
    if (toplevel.active) {
        *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) =
            ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
    wl_array_release(&states);
    zwlr_foreign_toplevel_handle_v1_send_done(handle);
}

void Bind(wl_client* client, void* /*data*/, uint32_t version, uint32_t id) {
    wl_resource* manager = wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface,
                                              static_cast<int>(version), id);
    wl_resource_set_implementation(manager, &kManager, nullptr, nullptr);
    for (const Toplevel& toplevel : toplevels) {
        Announce(client, manager, toplevel);
    }
}

// silent and garbage: a plain socket, no Wayland at all.
int Plain(const char* path, bool garbage) {
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    unlink(path); // left by a compositor before
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        perror("fakecompositor");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    std::vector<int> held;
    for (;;) {
        int peer = accept(listener, nullptr, nullptr);
        if (peer < 0) {
            continue;
        }
        if (garbage) {
            // An object id, then a size word far past what a message holds.
            const uint32_t words[] = {1, 0xFFFF0000u, 0xDEADBEEFu, 0x12345678u};
            if (write(peer, words, sizeof words) < 0) {
                perror("fakecompositor");
            }
        }
        held.push_back(peer);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* folder = getenv("XDG_RUNTIME_DIR");
    if (argc < 3 || folder == nullptr) {
        fprintf(stderr, "usage: fakecompositor NAME MODE [APP_ID TITLE [active]]...\n");
        return 2;
    }
    std::string mode = argv[2];
    if (mode == "silent" || mode == "garbage") {
        return Plain((std::string(folder) + "/" + argv[1]).c_str(), mode == "garbage");
    }
    for (int i = 3; i + 1 < argc; i += 2) {
        bool active = i + 2 < argc && strcmp(argv[i + 2], "active") == 0;
        toplevels.push_back({argv[i], argv[i + 1], active});
        i += active ? 1 : 0;
    }
    if (mode == "flood") {
        // More than deskslim keeps apart, as many as the socket's buffer
        // takes at once (a compositor's libwayland sends no more).
        for (int i = 0; i < 1200; i++) {
            toplevels.push_back({"flood", std::string(60, static_cast<char>('a' + i % 26)), false});
        }
    }
    wl_display* display = wl_display_create();
    if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
        fprintf(stderr, "fakecompositor: no socket %s\n", argv[1]);
        return 1;
    }
    wl_global_create(display, &zwlr_foreign_toplevel_manager_v1_interface, 3, nullptr, Bind);
    printf("ready\n");
    fflush(stdout);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
