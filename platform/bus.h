// The session bus for the desktops reached over D-Bus, through sd-bus; every
// wait bounded by the run's deadline (platform/deadline.h).
#ifndef DESKSLIM_PLATFORM_BUS_H
#define DESKSLIM_PLATFORM_BUS_H

#include <stddef.h>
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

/* Copies the unique name (":1.42") that owns the well-known name into
 * owner; 0 when it has none, the answer does not fit, or it does not come. */
int BusNameOwner(sd_bus* bus, const char* name, char* owner, size_t size);

/* The bound for one sd_bus_call: boundMs cut to the deadline, never 0 (which
 * sd-bus reads as its own default of 25 s). */
uint64_t BusTimeoutUsec(int32_t boundMs);

/* Calls a method and waits at most boundMs (cut to the deadline) for the
 * reply, which the caller unrefs when reply is not null. Arguments as
 * sd_bus_message_append's (types null for none). Negative errno on failure,
 * an error reply or a time-out; the error, when not null, holds what the
 * peer said. */
int BusCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
            const char* member, int32_t boundMs, sd_bus_error* error, sd_bus_message** reply,
            const char* types, ...);

/* Handles what has arrived (method calls to our objects among it); when
 * nothing had, waits at most boundMs (cut to the deadline) for more and
 * handles that. 0 once the connection has failed. */
int BusWait(sd_bus* bus, int32_t boundMs);

#ifdef __cplusplus
}
#endif

#endif
