/*
 * Connects to the session bus, calls methods on it and handles what arrives, all through the
 * function table sdbus. BusOpenSession fills that table by way of BusLoad and hands out a
 * connection only once it is ready, so it comes before the calls that take a bus. Outgoing calls
 * get their time limit from BusTimeoutUsec, while BusWait empties the queue through ProcessAll
 * before it polls the socket.
 */
#include "platform/bus.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/deadline.h"
#include "platform/library.h"
#include "platform/tell.h"

BusFunctions sdbus;

namespace {

constexpr int32_t kNameQueryMs = 200; // longest wait for the bus's answer
// Longest wait for the bus to take a connection: a bus that hangs must
// leave the rest of the run to the desktops after it.
constexpr int32_t kGreetingMs = 500;

// Runs what sd-bus has queued: -1 once the connection is broken, else
// whether anything was done.
int ProcessAll(sd_bus* bus) {
    // sd-bus handles one step a call, so the loop goes on until a call returns 0, which means
    // nothing is left to do.
    int done = 0;
    for (;;) {
        int r = sdbus.process(bus, nullptr);
        if (r < 0) {
            return -1;
        }
        if (r == 0) {
            return done;
        }
        done = 1;
    }
}

} // namespace

bool BusLoad() {
    // open_user stands for the whole table, which is copied in only when each function was found.
    if (sdbus.open_user != nullptr) {
        return true;
    }
    void* library = LibraryOpen(BUS_LIBRARY);
    // Filled aside first, so that a function missing halfway leaves sdbus with its null members.
    BusFunctions loaded = {};
#define BUS_LOAD(name) &&LibraryFunction(library, BUS_LIBRARY, "sd_bus_" #name, &loaded.name)
    if (library != nullptr BUS_FUNCTIONS(BUS_LOAD)) {
        sdbus = loaded;
    }
#undef BUS_LOAD
    return sdbus.open_user != nullptr;
}

sd_bus_vtable BusVtableStart(uint64_t flags) {
    sd_bus_vtable start = {};
    start.type = _SD_BUS_VTABLE_START;
    start.flags = flags;
    // The library steps through the vtable by this size, so it must be that of the entries
    // compiled here.
    start.x.start.element_size = sizeof(sd_bus_vtable);
    start.x.start.features = _SD_BUS_VTABLE_PARAM_NAMES;
    start.x.start.vtable_format_reference = sdbus.object_vtable_format;
    return start;
}

extern "C" {

sd_bus* BusOpenSession() {
    if (!BusLoad()) {
        return nullptr;
    }
    sd_bus* bus = nullptr;
    if (sdbus.open_user(&bus) < 0) {
        TellWhy("no session bus to connect to");
        return nullptr;
    }
    // sd-bus would wait for the bus's greeting without a bound of ours.
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(kGreetingMs);
    // 0 means the handshake is still under way. It advances only through process, so the loop
    // drives it and polls when there is nothing to do.
    while (sdbus.is_ready(bus) <= 0) {
        int processed = sdbus.process(bus, nullptr);
        if (processed < 0) {
            break;
        }
        if (processed > 0) {
            continue;
        }
        int events = sdbus.get_events(bus);
        // Once the time is up this is 0, and DeadlinePoll then returns 0 at once and ends the
        // loop.
        auto left = static_cast<int32_t>(std::max<int64_t>(end - DeadlineNowMs(), 0));
        if (events < 0 || DeadlinePoll(sdbus.get_fd(bus), static_cast<short>(events), left) == 0) {
            break;
        }
    }
    // Whatever ended the loop, a time-out, an error or success, readiness alone decides here.
    if (sdbus.is_ready(bus) <= 0) {
        sdbus.close_unref(bus);
        TellWhy("the session bus did not take the connection in time");
        return nullptr;
    }
    return bus;
}

int BusNameHasOwner(sd_bus* bus, const char* name) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    // Each step runs only if the one before succeeded, so owned stays 0 when the call fails or
    // times out.
    if (sdbus.message_new_method_call(bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "NameHasOwner") >= 0 &&
        sdbus.message_append(call, "s", name) >= 0 &&
        sdbus.call(bus, call, BusTimeoutUsec(kNameQueryMs), nullptr, &reply) >= 0 &&
        sdbus.message_read(reply, "b", &owned) < 0) {
        owned = 0;
    }
    // Both may still be null here, which sd-bus's unref accepts.
    sdbus.message_unref(reply);
    sdbus.message_unref(call);
    return owned != 0 ? 1 : 0;
}

int BusNameOwner(sd_bus* bus, const char* name, char* owner, size_t size) {
    sd_bus_message* reply = nullptr;
    const char* unique = nullptr;
    int found = 0;
    // unique points into the reply, so it is copied before the unref below. The length must be
    // less than size to leave room for the terminator: ":1.42" needs 6 bytes.
    if (BusCall(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetNameOwner", kNameQueryMs, nullptr, &reply, "s", name) >= 0 &&
        sdbus.message_read(reply, "s", &unique) >= 0 && strlen(unique) < size) {
        memcpy(owner, unique, strlen(unique) + 1);
        found = 1;
    }
    sdbus.message_unref(reply);
    return found;
}

uint64_t BusTimeoutUsec(int32_t boundMs) {
    // After the deadline the bound is 0 and becomes 1 ms, 1000 here; a bound of 200 with 50 ms
    // left gives 50000.
    return static_cast<uint64_t>(std::max(DeadlineBoundMs(boundMs), 1)) * 1000;
}

int BusCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
            const char* member, int32_t boundMs, sd_bus_error* error, sd_bus_message** reply,
            const char* types, ...) {
    sd_bus_message* call = nullptr;
    int r = sdbus.message_new_method_call(bus, &call, destination, path, interface, member);
    if (r >= 0 && types != nullptr) {
        va_list args;
        va_start(args, types);
        r = sdbus.message_appendv(call, types, args);
        va_end(args);
    }
    if (r >= 0) {
        r = sdbus.call(bus, call, BusTimeoutUsec(boundMs), error, reply);
    }
    // The request is released on success and failure alike; a reply stays with the caller.
    sdbus.message_unref(call);
    return r;
}

int BusWait(sd_bus* bus, int32_t boundMs) {
    // Messages read while a call waited for its reply are handled first.
    int done = ProcessAll(bus);
    // Anything handled ends the wait at once with 1; a broken connection gives 0.
    if (done != 0) {
        return done > 0 ? 1 : 0;
    }
    int events = sdbus.get_events(bus);
    int fd = sdbus.get_fd(bus);
    if (events < 0 || fd < 0) {
        return 0;
    }
    if (DeadlinePoll(fd, static_cast<short>(events), boundMs) != 0) {
        return ProcessAll(bus) >= 0 ? 1 : 0;
    }
    // A quiet time-out is no failure, so 1 does not tell that a message came: a caller that loops
    // needs its own end.
    return 1;
}

} // extern "C"
