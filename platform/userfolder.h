// The user's own folder for what deskslim keeps: $XDG_RUNTIME_DIR/deskslim,
// holding the run's lock (platform/lock.h), the toggle's notes
// (platform/notefile.h) and KWin's scripts while KWin reads them. It is
// used only where no other user can reach into it: the runtime folder is
// this user's and no one else may write in it, and deskslim/ is a real
// folder of this user's alone (0700), never followed through a link.
#ifndef DESKSLIM_PLATFORM_USERFOLDER_H
#define DESKSLIM_PLATFORM_USERFOLDER_H

#include <stddef.h>
#include <sys/types.h>

/* The folder, opened as a directory and made first when make is true; -1
 * when it cannot be used, with the reason given by TellWhy
 * (platform/tell.h). The caller closes it. */
int UserFolderOpen(bool make);

/* The path of name within the folder, for a program that takes a path (KWin);
 * false when it does not fit in size. Valid while UserFolderOpen succeeds. */
bool UserFolderPath(const char* name, char* path, size_t size);

/* What a file that should be something else is, in a few words: "a
 * folder", "a FIFO", "a symbolic link", ... */
const char* UserFolderKindOf(mode_t mode);

#endif
