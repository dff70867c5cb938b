// One run at a time for each user and desktop. Two runs started together
// (a hotkey pressed twice) would each measure the other's steps: a toggle
// would note the other run's 10 px step as the width before. The lock is
// flock(2) on $XDG_RUNTIME_DIR/deskslim/lock where the user's own folder
// can be had (platform/userfolder.h); elsewhere it is a Unix socket bound
// to a name of Linux's abstract namespace that carries the user's id and
// the desktop's, so that no file is left anywhere. Either way the system
// lets go of it when the process ends, however it ends.
//
// Any user can bind an abstract name first. A run that finds the name
// taken asks the kernel who listens on it (SO_PEERCRED): it waits only for
// a run of its own user; a name held by another user, or by a socket that
// does not answer as a run does, is told and passed over, and the run goes
// on without the lock rather than be stopped by it.
#ifndef DESKSLIM_PLATFORM_LOCK_H
#define DESKSLIM_PLATFORM_LOCK_H

/* Takes the lock, waiting for another run to let go of it while the run
 * keeps half of its deadline for its own work. False when it could not be
 * had in that time: then the run changes nothing. True also when no lock
 * can be had (the name is another user's): such runs are not serialized.
 * Says how it went with TellWhy (platform/tell.h). */
bool LockTake();

/* Lets go of the lock, when it was taken. */
void LockRelease();

#endif
