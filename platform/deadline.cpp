/*
 * Bounds waits by a single end time on the monotonic clock. DeadlineStart sets it; until then no
 * time is left. Connecting and sleeping wait through DeadlinePoll, so reserved time shortens them
 * as well.
 */
#include "platform/deadline.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

int64_t deadlineMs = 0;
int32_t reservedMs = 0;

} // namespace

int64_t DeadlineNowMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void DeadlineStart() {
    deadlineMs = DeadlineNowMs() + DEADLINE_RUN_MS;
    reservedMs = 0;
}

int32_t DeadlineLeftMs() {
    // Clamped while still 64 bits wide, so the cast cannot overflow: 300 ms before the end with
    // 400 reserved gives 0, not -100.
    return static_cast<int32_t>(
        std::clamp<int64_t>(deadlineMs - reservedMs - DeadlineNowMs(), 0, DEADLINE_RUN_MS));
}

void DeadlineReserve(int32_t ms) {
    reservedMs = std::clamp(ms, 0, DEADLINE_RUN_MS);
}

int32_t DeadlineBoundMs(int32_t bound) {
    return std::min(std::max(bound, 0), DeadlineLeftMs());
}

int DeadlinePoll(int fd, short events, int32_t boundMs) {
    // Fixed once, so a poll interrupted by a signal resumes with the rest, not the full bound.
    // With no time left, fd is not looked at.
    int64_t end = DeadlineNowMs() + DeadlineBoundMs(boundMs);
    for (;;) {
        int64_t left = end - DeadlineNowMs();
        if (left <= 0) {
            return 0;
        }
        pollfd ready = {fd, events, 0};
        int count = poll(&ready, 1, static_cast<int>(left));
        if (count > 0) {
            // May hold POLLERR or POLLHUP unasked, so DeadlineConnect tests for POLLOUT itself.
            return ready.revents;
        }
        if (count == 0 || errno != EINTR) {
            return 0;
        }
    }
}

int DeadlineConnect(int domain, const sockaddr* address, socklen_t length, int32_t boundMs) {
    int fd = socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, address, length) == 0) {
        return fd;
    }
    int error = errno;
    if (error == EINPROGRESS && (DeadlinePoll(fd, POLLOUT, boundMs) & POLLOUT) != 0) {
        socklen_t size = sizeof error;
        // A failed connect also makes the socket writable; only SO_ERROR of 0 means connected.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            return fd;
        }
    }
    close(fd);
    return -1;
}

void DeadlineSleep(int32_t boundMs) {
    DeadlinePoll(-1, 0, boundMs); // poll(2) passes over a negative descriptor: a bounded sleep
}
