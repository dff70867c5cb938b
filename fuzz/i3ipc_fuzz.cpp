// The i3/sway IPC reader on a stream cut from the input: one reply frame read
// from a socket, then its payload read as a version, a tree (i3's and
// sway's, the focused window and one by id) and a command outcome.
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz.h"
#include "platform/deadline.h"
#include "platform/i3ipc/ipc.h"
#include "platform/i3ipc/tree.h"

namespace {

constexpr size_t kMaxInput = 100000; // what a socket pair buffers at once

void CheckWindow(const I3Window& window) {
    FUZZ_CHECK(window.id != 0);
    FUZZ_CHECK(window.frame.outer.width >= 0 && window.frame.outer.height >= 0);
    FUZZ_CHECK(window.frame.outer.width <= 32767 && window.frame.outer.height <= 32767);
    FUZZ_CHECK(!window.resizable || window.maxWidth >= 1);
}

void ReadPayload(const I3Reply& payload) {
    bool sway = false;
    I3ReadVersion(payload, &sway);
    I3CommandsSucceeded(payload);
    for (bool variant : {false, true}) {
        I3Window window = {};
        if (I3FindWindow(payload, 0, variant, &window)) {
            CheckWindow(window);
            I3Window again = {}; // ids need not be unique in a hostile tree
            if (I3FindWindow(payload, window.id, variant, &again)) {
                CheckWindow(again);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        return 0;
    }
    int buffer = static_cast<int>(kMaxInput) * 2;
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    DeadlineStart();
    // The reply's type is what was asked; the input's own header comes first.
    bool whole = size == 0 || write(ends[1], data, size) == static_cast<ssize_t>(size);
    shutdown(ends[1], SHUT_WR);
    I3Reply payload = {};
    uint32_t type = I3_GET_TREE;
    if (size >= 14) {
        memcpy(&type, data + 10, sizeof type);
    }
    if (whole && I3Exchange(ends[0], type & 0x7FFFFFFFu, "", 0, 100, &payload)) {
        FUZZ_CHECK(payload.length <= kI3MaxPayload);
        FUZZ_CHECK(payload.room >= payload.length + kI3Padding);
        ReadPayload(payload);
    }
    I3FreeReply(&payload);
    // The payload alone, as if a frame had carried it, with the padding a
    // reply has.
    I3Reply raw = {static_cast<char*>(calloc(size + kI3Padding, 1)), size, size + kI3Padding};
    if (raw.data != nullptr) {
        memcpy(raw.data, data, size);
        ReadPayload(raw);
    }
    I3FreeReply(&raw);
    close(ends[0]);
    close(ends[1]);
    return 0;
}
