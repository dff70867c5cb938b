// The i3/sway IPC: messages on a Unix socket, each framed as the magic
// "i3-ipc", a 32-bit payload length and a 32-bit type in native byte order,
// then a JSON payload. Nothing read from the socket is trusted: a reply is
// taken only whole, of the asked type and at most kI3MaxPayload long.
#ifndef DESKSLIM_PLATFORM_I3IPC_IPC_H
#define DESKSLIM_PLATFORM_I3IPC_IPC_H

#include <stddef.h>
#include <stdint.h>

constexpr uint32_t I3_RUN_COMMAND = 0;
constexpr uint32_t I3_GET_TREE = 4;
constexpr uint32_t I3_GET_VERSION = 7;

// Far more than any real tree (a window adds 2 KB), and few enough that
// the tree json-c makes of it, tens of times the text, stays small.
constexpr uint32_t kI3MaxPayload = 2u << 20;
constexpr size_t kI3HeaderSize = 14; // magic, length, type
// The zero byte after a reply's payload, where the JSON parser's input ends.
constexpr size_t kI3Padding = 1;

// A reply's payload: length bytes at data, then kI3Padding zero bytes. One
// reply is kept from exchange to exchange, its room grown when a longer one
// comes; I3FreeReply frees it.
struct I3Reply {
    char* data;
    size_t length;
    size_t room; // bytes at data, padding included
};
void I3FreeReply(I3Reply* reply);

// Connects to the socket at path without blocking for longer than boundMs
// (cut to the run's deadline); -1 when it cannot.
int I3Connect(const char* path, int32_t boundMs);

// Sends one message within boundMs (cut to the run's deadline).
bool I3Send(int fd, uint32_t type, const char* payload, uint32_t length, int32_t boundMs);
// Waits, within boundMs, for the next reply, which must be of type; events
// before it are passed over.
bool I3Receive(int fd, uint32_t type, int32_t boundMs, I3Reply* reply);
// Sends one message and waits for its reply. Each of these is false on any
// fault of the peer: then the stream is out of step and the connection must
// be dropped.
bool I3Exchange(int fd, uint32_t type, const char* payload, uint32_t length, int32_t boundMs,
                I3Reply* reply);

#endif
