#include "platform/bus.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/deadline.h"

namespace {

// Runs what sd-bus has queued: -1 once the connection is broken, else
// whether anything was done.
int ProcessAll(sd_bus* bus) {
    int done = 0;
    for (;;) {
        int r = sd_bus_process(bus, nullptr);
        if (r < 0) {
            return -1;
        }
        if (r == 0) {
            return done;
        }
        done = 1;
    }
}

bool WaitReady(sd_bus* bus, int32_t boundMs) {
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    while (sd_bus_is_ready(bus) <= 0) {
        int32_t left = static_cast<int32_t>(end - DeadlineNowMs());
        if (ProcessAll(bus) < 0 || left <= 0) {
            return false;
        }
        if (sd_bus_is_ready(bus) > 0) {
            break;
        }
        int events = sd_bus_get_events(bus);
        int fd = sd_bus_get_fd(bus);
        if (events < 0 || fd < 0 || DeadlinePoll(fd, static_cast<short>(events), left) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

sd_bus* BusOpenSession(void) {
    sd_bus* bus = nullptr;
    // Connecting does not wait; the greeting is awaited below, bounded.
    if (sd_bus_open_user(&bus) < 0) {
        return nullptr;
    }
    if (!WaitReady(bus, BUS_OPEN_MS)) {
        sd_bus_close_unref(bus);
        return nullptr;
    }
    return bus;
}

void BusClose(sd_bus* bus) {
    if (bus != nullptr) {
        sd_bus_close_unref(bus);
    }
}

int BusCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
            const char* member, int32_t boundMs, sd_bus_error* error, sd_bus_message** reply,
            const char* types, ...) {
    int32_t bound = DeadlineBoundMs(boundMs);
    if (bound <= 0) {
        return -ETIMEDOUT; // sd-bus reads a time-out of 0 as its own default
    }
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, destination, path, interface, member);
    if (r >= 0 && types != nullptr) {
        va_list args;
        va_start(args, types);
        r = sd_bus_message_appendv(call, types, args);
        va_end(args);
    }
    if (r >= 0) {
        r = sd_bus_call(bus, call, static_cast<uint64_t>(bound) * 1000, error, reply);
    }
    sd_bus_message_unref(call);
    return r;
}

int BusNameHasOwner(sd_bus* bus, const char* name) {
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (BusCall(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", BUS_CALL_MS, nullptr, &reply, "s", name) >= 0 &&
        sd_bus_message_read(reply, "b", &has) < 0) {
        has = 0;
    }
    sd_bus_message_unref(reply);
    return has != 0 ? 1 : 0;
}

int BusNameOwner(sd_bus* bus, const char* name, char* owner, size_t size) {
    sd_bus_message* reply = nullptr;
    const char* unique = nullptr;
    int found = 0;
    if (BusCall(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetNameOwner", BUS_CALL_MS, nullptr, &reply, "s", name) >= 0 &&
        sd_bus_message_read(reply, "s", &unique) >= 0 && strlen(unique) < size) {
        memcpy(owner, unique, strlen(unique) + 1);
        found = 1;
    }
    sd_bus_message_unref(reply);
    return found;
}

int BusWait(sd_bus* bus, int32_t boundMs) {
    // Messages read while a call waited for its reply are handled first.
    int done = ProcessAll(bus);
    if (done != 0) {
        return done > 0 ? 1 : 0;
    }
    int events = sd_bus_get_events(bus);
    int fd = sd_bus_get_fd(bus);
    if (events < 0 || fd < 0) {
        return 0;
    }
    if (DeadlinePoll(fd, static_cast<short>(events), boundMs) != 0) {
        return ProcessAll(bus) >= 0 ? 1 : 0;
    }
    return 1;
}

} // extern "C"
