// Drives the X11 desktop's toggle note on the target window directly, for
// the tests:
//   notetest keep BEFORE AFTER   keeps the widths on the target
//   notetest read                prints them, or "none"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/deadline.h"
#include "platform/desktop.h"

extern const Desktop x11Desktop;

int main(int argc, char** argv) {
    bool keep = argc == 4 && strcmp(argv[1], "keep") == 0;
    if (!keep && !(argc == 2 && strcmp(argv[1], "read") == 0)) {
        fprintf(stderr, "usage: notetest keep BEFORE AFTER | read\n");
        return 2;
    }
    DeadlineStart();
    uint64_t target = 0;
    if (x11Desktop.open(1) == 0 || x11Desktop.findTarget(&target) == 0) {
        return 1;
    }
    int done = 1;
    FRAMENOTE note = {};
    if (keep) {
        note = {atoi(argv[2]), atoi(argv[3])};
        done = x11Desktop.keepNote(&note);
    } else if (x11Desktop.readNote(&note) != 0) {
        printf("%d %d\n", note.cxBefore, note.cxAfter);
    } else {
        printf("none\n");
    }
    x11Desktop.close();
    return done != 0 ? 0 : 1;
}
