// A stand-in for KWin's scripting service on a private session bus, for
// tests of how deskslim copes with a KWin that misbehaves:
//   fakekwin MODE LOG
//   fakekwin deafbus LOG SOCKET   (a bus that takes connections and never
//                                  answers, at unix:path=SOCKET)
//   fakekwin kill-at-load|kill-at-run LOG SIGNAL
// MODE silent: never answers; reject: loadScript gives -1; error: it fails
// with an error; mute: the script runs and never reports; impostor: the
// report comes from another peer; garbage: KWin itself reports nonsense;
// kill-at-load and kill-at-run: while the loadScript or the run call waits
// for its answer, deskslim is sent SIGNAL (a number), and never answered.
// LOG gets one line per event: the script file's path, mode and text, how the
// reports were answered, "killed" with whether the script file was there,
// and "unloaded".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "../fakebus.h"

namespace {

const char* mode = "";
FILE* logFile = nullptr;
std::string caller; // deskslim's unique name
std::string script; // the file loadScript named
int killSignal = 0;

void Log(const char* text) {
    fprintf(logFile, "%s\n", text);
    fflush(logFile);
}

void LogScript(const char* path) {
    Log(("script path: " + std::string(path)).c_str());
    struct stat info = {};
    if (stat(path, &info) != 0) {
        Log("script: missing");
        return;
    }
    char line[64];
    snprintf(line, sizeof line, "script mode: %o", static_cast<unsigned>(info.st_mode & 0777));
    Log(line);
    FILE* file = fopen(path, "r");
    if (file == nullptr) {
        return;
    }
    std::string text;
    char chunk[512];
    size_t count = 0;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, count);
    }
    fclose(file);
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    Log(("script text: " + text).c_str());
}

// Sends the caller the kill mode's signal while its call waits for the
// answer; true when it was sent, and then no answer is given.
bool KillCaller(sd_bus_message* message, const char* when) {
    if (strcmp(mode, when) != 0) {
        return false;
    }
    sd_bus_creds* creds = nullptr;
    pid_t pid = 0;
    bool found = sd_bus_query_sender_creds(message, SD_BUS_CREDS_PID, &creds) >= 0 &&
                 sd_bus_creds_get_pid(creds, &pid) >= 0 && pid > 0;
    sd_bus_creds_unref(creds);
    struct stat info = {};
    bool there = stat(script.c_str(), &info) == 0;
    if (!found || kill(pid, killSignal) != 0) {
        Log("killed: no");
        return false;
    }
    Log(there ? "killed: the script file was there" : "killed: the script file was gone");
    return true;
}

int OnLoad(sd_bus_message* message, void* /*user*/, sd_bus_error* error) {
    if (strcmp(mode, "silent") == 0) {
        return 1; // no reply
    }
    const char* path = nullptr;
    const char* name = nullptr;
    if (sd_bus_message_read(message, "ss", &path, &name) < 0) {
        return -EINVAL;
    }
    caller = sd_bus_message_get_sender(message);
    script = path;
    LogScript(path);
    if (KillCaller(message, "kill-at-load")) {
        return 1;
    }
    if (strcmp(mode, "error") == 0) {
        return sd_bus_error_set(error, "org.kde.kwin.Scripting.Error", "no");
    }
    return sd_bus_reply_method_return(message, "i", strcmp(mode, "reject") == 0 ? -1 : 0);
}

int OnUnload(sd_bus_message* message, void* /*user*/, sd_bus_error* /*error*/) {
    Log("unloaded");
    if (strcmp(mode, "silent") == 0) {
        return 1;
    }
    return sd_bus_reply_method_return(message, "b", 1);
}

// Reports a window as if it were KWin, from a connection of its own.
void Impersonate() {
    sd_bus* other = nullptr;
    if (sd_bus_open_user(&other) < 0) {
        return;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(other, caller.c_str(), "/org/deskslim/KWin", "org.deskslim.KWin",
                               "Report", &error, &reply, "s",
                               "1 1 0 0 500 400 0 0 500 400 0 0 1024 768 "
                               "0123456789abcdef0123456789abcdef");
    Log(r < 0 ? (std::string("impostor: ") + error.name).c_str() : "impostor: accepted");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(other);
}

// Reports that are no reports, from KWin's own connection.
void SendGarbage(sd_bus* bus) {
    static const char* const texts[] = {
        "",
        "1",
        "x y",
        "1 1 99999999999 0 10 10 0 0 10 10",
        "1 1 1000000 0 10 10 0 0 10 10 0 0 10 10 0123456789abcdef0123456789abcdef",
        "1 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
        "-1 1 0 0 10 10 0 0 10 10",
        "1 1 0 0 10 10 0 0 10 10 0 0 10 10 0123456789ABCDEF0123456789abcdef",
        "1 1 0 0 10 10 0 0 10 10 0 0 10 10 0123456789abcdef0123456789abcdef 5",
        "1 1 0 0 10 10 0 0 10 10 0 0 10 10 0123456789abcdef",
        "1 1 0 0 10 10 0 0 10 10 0 0 10 10  ",
        "1 1 --5 0 10 10 0 0 10 10 0 0 10 10",
    };
    int answered = 0;
    for (const char* text : texts) {
        if (sd_bus_call_method(bus, caller.c_str(), "/org/deskslim/KWin", "org.deskslim.KWin",
                               "Report", nullptr, nullptr, "s", text) >= 0) {
            answered++;
        }
    }
    std::string huge(4096, '7');
    answered += sd_bus_call_method(bus, caller.c_str(), "/org/deskslim/KWin", "org.deskslim.KWin",
                                   "Report", nullptr, nullptr, "s", huge.c_str()) >= 0;
    int refused = sd_bus_call_method(bus, caller.c_str(), "/org/deskslim/KWin", "org.deskslim.KWin",
                                     "Report", nullptr, nullptr, "i", 1) < 0;
    Log(("garbage: answered " + std::to_string(answered) + ", wrong type refused " +
         std::to_string(refused))
            .c_str());
}

int OnRun(sd_bus_message* message, void* /*user*/, sd_bus_error* /*error*/) {
    if (KillCaller(message, "kill-at-run")) {
        return 1;
    }
    int r = sd_bus_reply_method_return(message, "");
    sd_bus* bus = sd_bus_message_get_bus(message);
    sd_bus_flush(bus);
    if (strcmp(mode, "impostor") == 0) {
        Impersonate();
    } else if (strcmp(mode, "garbage") == 0) {
        SendGarbage(bus);
    }
    return r;
}

const sd_bus_vtable kScripting[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("loadScript", "ss", "i", OnLoad, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("unloadScript", "s", "b", OnUnload, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kScript[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("run", "", "", OnRun, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Takes connections and holds them, saying nothing.
int DeafBus(const char* path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path) {
        return 1;
    }
    memcpy(address.sun_path, path, strlen(path) + 1);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0) {
        return 1;
    }
    Log("ready");
    for (;;) {
        if (accept(listener, nullptr, nullptr) < 0) {
            return 1;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    mode = argv[1];
    logFile = fopen(argv[2], "a");
    killSignal = argc == 4 ? atoi(argv[3]) : 0;
    if (logFile != nullptr && strcmp(mode, "deafbus") == 0 && argc == 4) {
        return DeafBus(argv[3]);
    }
    sd_bus* bus = nullptr;
    if (logFile == nullptr || sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/Scripting", "org.kde.kwin.Scripting", kScripting,
                                 nullptr) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/0", "org.kde.kwin.Script", kScript, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.kde.KWin", 0) < 0) {
        return 1;
    }
    Log("ready");
    return ServeBus(bus);
}
