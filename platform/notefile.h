// What a toggle keeps of a frame, kept in a file for desktops that cannot
// keep it on the window itself: $XDG_RUNTIME_DIR/deskslim/NAME-ID, where
// NAME is the desktop's and ID the target's, in the user's own folder
// (platform/userfolder.h); each file is the user's alone (0600), never
// followed through a link. Without that folder nothing is kept.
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

#endif
