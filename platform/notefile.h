// What a toggle keeps of a frame, kept in a file for desktops that cannot
// keep it on the window itself: $XDG_RUNTIME_DIR/deskslim/NAME-ID, where
// NAME is the desktop's and ID the target's. The folder is the user's
// alone (0700) and each file too (0600); neither is followed through a
// link, and without a runtime folder nothing is kept. The run's lock
// (platform/lock.h) lives in the same folder.
#ifndef DESKSLIM_PLATFORM_NOTEFILE_H
#define DESKSLIM_PLATFORM_NOTEFILE_H

#include <stdint.h>

#include "platform/pm.h"

/* Fills note from the target's file; false when there is none or it
 * does not hold two plain decimal widths. Whether they are widths a frame
 * can have is the caller's check (platform/desktop.h). */
bool NoteFileRead(const char* desktop, uint64_t target, FRAMENOTE* note);

/* Keeps note in the target's file, or removes the file when note is
 * all zeros; false when it could not. The caller has checked the note. */
bool NoteFileKeep(const char* desktop, uint64_t target, const FRAMENOTE* note);

/* The folder itself, opened as a directory and made first when make is
 * true; -1 when there is no runtime folder, or the folder is not a
 * directory of this user's alone. The caller closes it. */
int NoteFileFolder(bool make);

#endif
