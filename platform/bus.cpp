#include "platform/bus.h"

#include <algorithm>

#include "platform/deadline.h"

namespace {

constexpr int32_t kNameQueryMs = 200; // longest wait for the bus's answer
// Longest wait for the bus to take a connection: a bus that hangs must
// leave the rest of the run to the desktops after it.
constexpr int32_t kGreetingMs = 500;

} // namespace

extern "C" {

sd_bus* BusOpenSession() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        return nullptr;
    }
    // sd-bus would wait for the bus's greeting without a bound of ours.
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(kGreetingMs);
    while (sd_bus_is_ready(bus) <= 0) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) {
            break;
        }
        if (processed > 0) {
            continue;
        }
        int events = sd_bus_get_events(bus);
        auto left = static_cast<int32_t>(std::max<int64_t>(end - DeadlineNowMs(), 0));
        if (events < 0 || DeadlinePoll(sd_bus_get_fd(bus), static_cast<short>(events), left) == 0) {
            break;
        }
    }
    if (sd_bus_is_ready(bus) <= 0) {
        sd_bus_close_unref(bus);
        return nullptr;
    }
    return bus;
}

int BusNameHasOwner(sd_bus* bus, const char* name) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_message_new_method_call(bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "NameHasOwner") >= 0 &&
        sd_bus_message_append(call, "s", name) >= 0 &&
        sd_bus_call(bus, call, BusTimeoutUsec(kNameQueryMs), nullptr, &reply) >= 0 &&
        sd_bus_message_read(reply, "b", &owned) < 0) {
        owned = 0;
    }
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return owned != 0 ? 1 : 0;
}

uint64_t BusTimeoutUsec(int32_t boundMs) {
    return static_cast<uint64_t>(std::max(DeadlineBoundMs(boundMs), 1)) * 1000;
}

} // extern "C"
