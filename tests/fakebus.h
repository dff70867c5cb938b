// Shared by the tests' stand-ins for desktop services on a private bus.
#ifndef DESKSLIM_TESTS_FAKEBUS_H
#define DESKSLIM_TESTS_FAKEBUS_H

#include <cstdint>
#include <systemd/sd-bus.h>

// Answers the calls that come on the bus until it fails; returns 1 then, as
// the stand-in's exit code. The stand-ins run until the test stops them.
inline int ServeBus(sd_bus* bus) {
    for (;;) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0 || (processed == 0 && sd_bus_wait(bus, UINT64_MAX) < 0)) {
            return 1;
        }
    }
}

#endif
