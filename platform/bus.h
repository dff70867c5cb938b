// The session bus for the desktops reached over D-Bus, through sd-bus; every
// wait bounded by the run's deadline (platform/deadline.h).
#ifndef DESKSLIM_PLATFORM_BUS_H
#define DESKSLIM_PLATFORM_BUS_H

#include <stdint.h>
#include <systemd/sd-bus.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Connects to the session bus and waits, within half a second and the
 * deadline, until the bus has taken the connection; null when there is no
 * bus or it does not. */
sd_bus* BusOpenSession(void);

/* 1 when the well-known name has an owner on the bus, else 0. */
int BusNameHasOwner(sd_bus* bus, const char* name);

/* The bound for one sd_bus_call: boundMs cut to the deadline, never 0 (which
 * sd-bus reads as its own default of 25 s). */
uint64_t BusTimeoutUsec(int32_t boundMs);

#ifdef __cplusplus
}
#endif

#endif
