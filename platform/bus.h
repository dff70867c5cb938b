// The session bus for the desktops reached over D-Bus (KWin, GNOME Shell):
// opened, asked and called through sd-bus, every wait cut to the run's
// deadline (platform/deadline.h). C-compatible.
#ifndef DESKSLIM_PLATFORM_BUS_H
#define DESKSLIM_PLATFORM_BUS_H

#include <stddef.h>
#include <stdint.h>
#include <systemd/sd-bus.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What opening the bus, and each call that names no bound, may wait. */
#define BUS_OPEN_MS 250
#define BUS_CALL_MS 250

/* Connects to the session bus and waits, at most BUS_OPEN_MS (cut to the
 * deadline), until the bus has greeted us; null when there is no bus or it
 * does not answer. */
sd_bus* BusOpenSession(void);

/* Closes and frees the connection; null is ignored. */
void BusClose(sd_bus* bus);

/* Calls a method and waits at most boundMs (cut to the deadline) for the
 * reply, which the caller unrefs. Arguments as sd_bus_message_append's
 * (types null for none). Negative errno on failure, an error reply or a
 * time-out; the error, when not null, holds what the peer said. */
int BusCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
            const char* member, int32_t boundMs, sd_bus_error* error, sd_bus_message** reply,
            const char* types, ...);

/* 1 when NAME has an owner on the bus, 0 when not or when the bus daemon
 * does not answer within BUS_CALL_MS. */
int BusNameHasOwner(sd_bus* bus, const char* name);

/* Copies the unique name (":1.42") that owns NAME into owner; 0 when NAME
 * has no owner, the answer does not fit, or it does not come within
 * BUS_CALL_MS. */
int BusNameOwner(sd_bus* bus, const char* name, char* owner, size_t size);

/* Handles what has arrived; when nothing had, waits at most boundMs (cut to
 * the deadline) for more and handles that. 0 once the bus has failed. */
int BusWait(sd_bus* bus, int32_t boundMs);

#ifdef __cplusplus
}
#endif

#endif
