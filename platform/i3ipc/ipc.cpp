/*
 * Moves framed messages over a Unix stream socket without ever blocking inside send or recv. Each
 * public send or receive turns its bound into one absolute end time, shared by all its partial
 * transfers and polls, so a slow peer cannot renew its wait piece by piece. A receive reads
 * headers, drops events until a reply comes, then fills the caller's I3Reply. Descriptor and
 * buffer belong to the caller; after a false return a message may be half moved.
 */
#include "platform/i3ipc/ipc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/deadline.h"

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kEventBit = 0x80000000u;
// I3Receive passes over up to 64 events and still takes a reply as the 65th message; a 65th event
// makes it fail.
constexpr int kMaxEventsSkipped = 64;
constexpr uint32_t kMaxRequest = 4096; // commands deskslim sends are short

int32_t LeftMs(int64_t endMs) {
    int64_t left = endMs - DeadlineNowMs();
    return left > 0 ? static_cast<int32_t>(left) : 0;
}

// Waits until fd is ready for events before endMs.
bool AwaitReady(int fd, short events, int64_t endMs) {
    int32_t left = LeftMs(endMs);
    // A hangup or error counts as ready, so that the next send or recv reports it instead of the
    // wait running out.
    return left > 0 && (DeadlinePoll(fd, events, left) & (events | POLLHUP | POLLERR)) != 0;
}

// After one send or recv that gave moved: true when it moved bytes, was
// interrupted, or the socket is ready again within endMs; false once the
// stream has ended or failed.
bool TransferGoesOn(int fd, ssize_t moved, short events, int64_t endMs) {
    if (moved > 0 || (moved < 0 && errno == EINTR)) {
        return true;
    }
    // A moved of 0 is recv's end of stream and sets no errno, so errno is read only for negative
    // results.
    return moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && AwaitReady(fd, events, endMs);
}

bool SendAll(int fd, const char* data, size_t length, int64_t endMs) {
    while (length > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE would end the
        // process.
        ssize_t sent = send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (!TransferGoesOn(fd, sent, POLLOUT, endMs)) {
            return false;
        }
        if (sent > 0) {
            data += sent;
            length -= static_cast<size_t>(sent);
        }
    }
    return true;
}

bool ReceiveAll(int fd, char* data, size_t length, int64_t endMs) {
    while (length > 0) {
        ssize_t got = recv(fd, data, length, MSG_DONTWAIT);
        if (!TransferGoesOn(fd, got, POLLIN, endMs)) {
            return false; // the end of the stream, or an error
        }
        if (got > 0) {
            data += got;
            length -= static_cast<size_t>(got);
        }
    }
    return true;
}

// Reads and drops a payload, a piece at a time.
bool SkipPayload(int fd, uint32_t length, int64_t endMs) {
    char scrap[4096];
    while (length > 0) {
        // A payload of 10000 bytes goes in pieces of 4096, 4096 and 1808.
        uint32_t piece = length < sizeof scrap ? length : static_cast<uint32_t>(sizeof scrap);
        if (!ReceiveAll(fd, scrap, piece, endMs)) {
            return false;
        }
        length -= piece;
    }
    return true;
}

struct Header {
    uint32_t length;
    uint32_t type;
};

bool ReceiveHeader(int fd, Header* header, int64_t endMs) {
    char raw[kI3HeaderSize];
    if (!ReceiveAll(fd, raw, sizeof raw, endMs) || memcmp(raw, kMagic, sizeof kMagic) != 0) {
        return false;
    }
    // Length lies at byte 6 and type at byte 10, neither aligned for a uint32_t, hence the copies.
    memcpy(&header->length, raw + sizeof kMagic, sizeof header->length);
    memcpy(&header->type, raw + sizeof kMagic + sizeof header->length, sizeof header->type);
    // The limit holds for events too, before anything is skipped or allocated.
    return header->length <= kI3MaxPayload;
}

// Room for a payload of length bytes and its padding, zeroed after it.
bool MakeRoom(I3Reply* reply, uint32_t length) {
    size_t room = size_t{length} + kI3Padding;
    if (room > reply->room) {
        // When realloc fails the old block stays valid and owned by reply, so its pointer is not
        // overwritten first.
        char* data = static_cast<char*>(realloc(reply->data, room));
        if (data == nullptr) {
            return false;
        }
        reply->data = data;
        reply->room = room;
    }
    memset(reply->data + length, 0, kI3Padding);
    reply->length = length;
    return true;
}

} // namespace

void I3FreeReply(I3Reply* reply) {
    free(reply->data);
    *reply = I3Reply{};
}

int I3Connect(const char* path, int32_t boundMs) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    size_t length = strlen(path);
    // The length limit leaves a zero byte after the path; an empty path would name an abstract
    // socket.
    if (length == 0 || length >= sizeof address.sun_path) {
        return -1;
    }
    memcpy(address.sun_path, path, length);
    return DeadlineConnect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address,
                           boundMs);
}

bool I3Send(int fd, uint32_t type, const char* payload, uint32_t length, int32_t boundMs) {
    if (fd < 0 || length > kMaxRequest) {
        return false;
    }
    int64_t endMs = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    char request[kI3HeaderSize + kMaxRequest];
    memcpy(request, kMagic, sizeof kMagic);
    memcpy(request + sizeof kMagic, &length, sizeof length);
    memcpy(request + sizeof kMagic + sizeof length, &type, sizeof type);
    memcpy(request + kI3HeaderSize, payload, length);
    return SendAll(fd, request, kI3HeaderSize + length, endMs);
}

bool I3Receive(int fd, uint32_t type, int32_t boundMs, I3Reply* reply) {
    if (fd < 0) {
        return false;
    }
    int64_t endMs = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    for (int skipped = 0; skipped <= kMaxEventsSkipped; skipped++) {
        Header header = {};
        if (!ReceiveHeader(fd, &header, endMs)) {
            return false;
        }
        if ((header.type & kEventBit) != 0) {
            if (!SkipPayload(fd, header.length, endMs)) {
                return false;
            }
            continue;
        }
        if (header.type != type) {
            // The payload stays unread here, so the next header would be read from its middle.
            return false;
        }
        // If MakeRoom fails the reply is empty, but a receive that stops midway leaves the full
        // length set over partial data.
        reply->length = 0;
        return MakeRoom(reply, header.length) && ReceiveAll(fd, reply->data, header.length, endMs);
    }
    return false;
}

bool I3Exchange(int fd, uint32_t type, const char* payload, uint32_t length, int32_t boundMs,
                I3Reply* reply) {
    return I3Send(fd, type, payload, length, boundMs) && I3Receive(fd, type, boundMs, reply);
}
