// The session bus for the desktops reached over D-Bus, through sd-bus; every
// wait bounded by the run's deadline (platform/deadline.h).
//
// libsystemd is loaded when a desktop first asks for the bus, not when the
// program starts: a run on X11 or sway never loads it and the libraries it
// pulls in. Its functions are called through one table, sdbus, whose
// members are named as the functions without "sd_bus_": sdbus.call is
// sd_bus_call. Only sd-bus's types and macros come from its header.
#ifndef DESKSLIM_PLATFORM_BUS_H
#define DESKSLIM_PLATFORM_BUS_H

#include <stddef.h>
#include <stdint.h>
#include <systemd/sd-bus.h>

#define BUS_LIBRARY "libsystemd.so.0"

// The sd-bus functions deskslim calls, each once, and the one variable: the
// vtable format the library reads (BusVtableStart).
#define BUS_FUNCTIONS(F)                                                                           \
    F(add_object_vtable)                                                                           \
    F(call)                                                                                        \
    F(close_unref)                                                                                 \
    F(error_free)                                                                                  \
    F(error_has_name)                                                                              \
    F(error_set)                                                                                   \
    F(get_events)                                                                                  \
    F(get_fd)                                                                                      \
    F(get_unique_name)                                                                             \
    F(is_ready)                                                                                    \
    F(message_append)                                                                              \
    F(message_appendv)                                                                             \
    F(message_enter_container)                                                                     \
    F(message_exit_container)                                                                      \
    F(message_get_sender)                                                                          \
    F(message_new_method_call)                                                                     \
    F(message_read)                                                                                \
    F(message_skip)                                                                                \
    F(message_unref)                                                                               \
    F(object_vtable_format)                                                                        \
    F(open_user)                                                                                   \
    F(process)                                                                                     \
    F(reply_method_return)                                                                         \
    F(slot_unref)

struct BusFunctions {
#define BUS_MEMBER(name) decltype(&::sd_bus_##name) name; // NOLINT(bugprone-macro-parentheses)
    BUS_FUNCTIONS(BUS_MEMBER)
#undef BUS_MEMBER
};

/* Filled by BusLoad; null members until then. */
extern BusFunctions sdbus;

/* Loads BUS_LIBRARY and fills sdbus, once a process; false, with the reason
 * told (TellWhy), when the library or one of the functions is missing. */
bool BusLoad();

/* An object's vtable begins with this entry, as SD_BUS_VTABLE_START(flags)
 * makes it, but naming the format of the library loaded at run time (the
 * macro names the one of a library linked at build time). After BusLoad. */
sd_bus_vtable BusVtableStart(uint64_t flags);

extern "C" {

/* Loads libsystemd (BusLoad), connects to the session bus and waits, within half a second and the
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

} // extern "C"

#endif
