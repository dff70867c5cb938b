// One run at a time for each user. Two runs started together (a hotkey
// pressed twice) would each measure the other's steps: a toggle would note
// the other run's 10 px step as the width before. The lock is flock(2) on
// $XDG_RUNTIME_DIR/deskslim/lock, in the folder the toggle's notes use
// (platform/notefile.h); the system lets go of it when the process ends,
// however it ends.
#ifndef DESKSLIM_PLATFORM_LOCK_H
#define DESKSLIM_PLATFORM_LOCK_H

/* Takes the lock, waiting for another run to let go of it while the run
 * keeps half of its deadline for its own work. False when it could not be
 * had in that time: then the run changes nothing. True also when there is
 * no private folder to hold a lock: such runs are not serialized. Says how
 * it went with TellWhy (platform/tell.h). */
bool LockTake();

/* Lets go of the lock, when it was taken. */
void LockRelease();

#endif
