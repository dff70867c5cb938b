// The one deadline of a run: a hotkey tool must end, whatever the desktop
// does, so every wait of every backend is bounded by it.
#ifndef DESKSLIM_PLATFORM_DEADLINE_H
#define DESKSLIM_PLATFORM_DEADLINE_H

#include <stdint.h>
#include <sys/socket.h>

/* How long a whole run may take, connection included. */
#define DEADLINE_RUN_MS 2000

/* Starts the run's clock: the deadline is DEADLINE_RUN_MS from now. */
void DeadlineStart(void);

/* Milliseconds left before the deadline, 0 once it has passed. */
int32_t DeadlineLeftMs(void);

/* Keeps the last ms of the deadline back from every wait, until called
 * again (0: none): time for a step that must still be done when others
 * fail. */
void DeadlineReserve(int32_t ms);

/* The shorter of bound and the time left: what one wait may take. */
int32_t DeadlineBoundMs(int32_t bound);

/* Waits until fd is ready for events (poll(2) flags) or boundMs (cut to the
 * deadline) has passed; returns the poll revents, 0 on time-out or error. */
int DeadlinePoll(int fd, short events, int32_t boundMs);

/* A stream socket (non-blocking, closed on exec) connected to address
 * within boundMs (cut to the deadline); -1 when it cannot be. A local
 * server whose queue is full (EAGAIN: a stopped one's) takes no more
 * connections: that fails at once. */
int DeadlineConnect(int domain, const struct sockaddr* address, socklen_t length, int32_t boundMs);

/* Sleeps boundMs, cut to the deadline. */
void DeadlineSleep(int32_t boundMs);

/* A monotonic clock in milliseconds. */
int64_t DeadlineNowMs(void);

#endif
