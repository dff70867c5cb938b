// A stand-in for deskslim's GNOME Shell extension, for the tests that need
// no real shell: it owns the extension's name on the session bus and
// answers as told. It prints "ready" once it does.
//   fakeshell silent             owns the name, never answers
//   fakeshell wrong-types        answers every call with a string
//   fakeshell window X Y W H [focus-moves]
//                                one focused window with that frame, which
//                                each Place takes at once; prints each call.
//                                focus-moves: after the first GetFocused,
//                                another window has the focus
//   fakeshell mute-bus PATH      listens on PATH like a bus, never speaks
//   fakeshell shell-without-extension
//                                owns GNOME Shell's name, answers nothing
//   fakeshell shell-with-extension STATE VERSION [ERROR]
//                                GNOME Shell 43.9, which gives deskslim's
//                                extension that state, shell-version and
//                                error, but whose extension never answers
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "../fakebus.h"

namespace {

constexpr const char* kService = "invalid.deskslim.Shell";
constexpr const char* kPath = "/invalid/deskslim/Shell";
constexpr const char* kInterface = "invalid.deskslim.Shell";
constexpr uint64_t kWindowId = 42;

struct Window {
    int32_t x, y, width, height;
};

Window window;
bool focusMoves = false;
int focusAsked = 0;

int AnswerWrongly(sd_bus_message* call, void* /*user*/, sd_bus_error* /*error*/) {
    return sd_bus_reply_method_return(call, "s", "a string where numbers belong");
}

int AnswerAsWindow(sd_bus_message* call, void* /*user*/, sd_bus_error* /*error*/) {
    const Window& w = window;
    bool focused = sd_bus_message_is_method_call(call, kInterface, "GetFocused") > 0;
    if (focused || sd_bus_message_is_method_call(call, kInterface, "GetWindow") > 0) {
        uint64_t id = kWindowId;
        if (focused) {
            printf("GetFocused\n");
            id = focusMoves && focusAsked++ > 0 ? kWindowId + 1 : kWindowId;
        } else if (int read = sd_bus_message_read(call, "t", &id); read < 0) {
            return read;
        } else {
            printf("GetWindow %llu\n", static_cast<unsigned long long>(id));
        }
        fflush(stdout);
        if (id != kWindowId) { // another window: as small as a strip
            return sd_bus_reply_method_return(call, "t(iiii)(iiii)(iiii)", id, 0, 0, 10, 10, 0, 0,
                                              10, 10, 0, 32, 1920, 1048);
        }
        return sd_bus_reply_method_return(call, "t(iiii)(iiii)(iiii)", kWindowId, w.x, w.y, w.width,
                                          w.height, w.x, w.y + 20, w.width, w.height - 20, 0, 32,
                                          1920, 1048);
    }
    if (sd_bus_message_is_method_call(call, kInterface, "Place") > 0) {
        uint64_t id = 0;
        Window asked = {};
        uint32_t boundMs = 0;
        int read = sd_bus_message_read(call, "tiiiiu", &id, &asked.x, &asked.y, &asked.width,
                                       &asked.height, &boundMs);
        if (read < 0) {
            return read;
        }
        printf("Place %llu %d %d %d %d %u\n", static_cast<unsigned long long>(id), asked.x, asked.y,
               asked.width, asked.height, boundMs);
        fflush(stdout);
        window = asked;
        return sd_bus_reply_method_return(call, "b(iiii)", 1, asked.x, asked.y, asked.width,
                                          asked.height);
    }
    if (sd_bus_message_is_method_call(call, kInterface, "Activate") > 0) {
        uint64_t id = 0;
        int read = sd_bus_message_read(call, "t", &id);
        if (read < 0) {
            return read;
        }
        printf("Activate %llu\n", static_cast<unsigned long long>(id));
        fflush(stdout);
        return sd_bus_reply_method_return(call, "b", 1);
    }
    return 0;
}

struct ExtensionInfo {
    double state;
    const char* shellVersion;
    const char* error;
};

ExtensionInfo extension;

// GNOME Shell's own calls: GetExtensionInfo, and its ShellVersion property.
int AnswerAsShell(sd_bus_message* call, void* /*user*/, sd_bus_error* /*error*/) {
    if (sd_bus_message_is_method_call(call, "org.gnome.Shell.Extensions", "GetExtensionInfo") > 0) {
        const char* uuid = nullptr;
        int read = sd_bus_message_read(call, "s", &uuid);
        if (read < 0) {
            return read;
        }
        printf("GetExtensionInfo %s\n", uuid);
        fflush(stdout);
        sd_bus_message* reply = nullptr;
        int r = sd_bus_message_new_method_return(call, &reply);
        if (r >= 0) {
            // Entries of other types and other keys first, as the shell
            // sends its extension's metadata.
            r = sd_bus_message_append(reply, "a{sv}", 5, "uuid", "s", uuid, "type", "d", 1.0,
                                      "shell-version", "as", 2, extension.shellVersion, "44",
                                      "state", "d", extension.state, "error", "s", extension.error);
        }
        if (r >= 0) {
            r = sd_bus_send(nullptr, reply, nullptr);
        }
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }
    if (sd_bus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get") > 0) {
        return sd_bus_reply_method_return(call, "v", "s", "43.9");
    }
    return 0;
}

int MuteBus(const char* path) {
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (listener < 0 || strlen(path) >= sizeof address.sun_path) {
        return 1;
    }
    memcpy(address.sun_path, path, strlen(path) + 1);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        listen(listener, 16) < 0) {
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        int peer = accept(listener, nullptr, nullptr);
        (void)peer; // kept open and never answered
        if (peer < 0) {
            pause();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: fakeshell silent|wrong-types|window X Y W H|mute-bus PATH|"
                        "shell-without-extension|shell-with-extension STATE VERSION [ERROR]\n");
        return 2;
    }
    const char* mode = argv[1];
    if (strcmp(mode, "mute-bus") == 0) {
        return argc == 3 ? MuteBus(argv[2]) : 2;
    }
    sd_bus_message_handler_t handler = nullptr;
    const char* name = kService;
    const char* path = kPath;
    if (strcmp(mode, "shell-without-extension") == 0) {
        name = "org.gnome.Shell"; // the shell runs, deskslim's extension does not
    } else if (strcmp(mode, "shell-with-extension") == 0 && (argc == 4 || argc == 5)) {
        name = "org.gnome.Shell";
        extension = {atof(argv[2]), argv[3], argc == 5 ? argv[4] : ""};
        handler = AnswerAsShell;
        path = "/org/gnome/Shell";
    } else if (strcmp(mode, "wrong-types") == 0) {
        handler = AnswerWrongly;
    } else if (strcmp(mode, "window") == 0 && (argc == 6 || argc == 7)) {
        window = {atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5])};
        focusMoves = argc == 7 && strcmp(argv[6], "focus-moves") == 0;
        handler = AnswerAsWindow;
    } else if (strcmp(mode, "silent") != 0) {
        return 2;
    }
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        (handler != nullptr && sd_bus_add_object(bus, nullptr, path, handler, nullptr) < 0) ||
        sd_bus_request_name(bus, name, 0) < 0) {
        fprintf(stderr, "fakeshell: cannot own %s\n", name);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    if (handler == nullptr) {
        pause(); // the calls wait unread
        return 0;
    }
    return ServeBus(bus);
}
