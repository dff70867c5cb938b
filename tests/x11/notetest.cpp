// Drives the X11 desktop's toggle note on the target window directly, for
// the tests:
//   notetest remember BEFORE AFTER   keeps the widths on the target
//   notetest recall                  prints them, or "none"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/deadline.h"
#include "platform/desktop.h"

extern const Desktop x11Desktop;

int main(int argc, char** argv) {
    bool remember = argc == 4 && strcmp(argv[1], "remember") == 0;
    if (!remember && !(argc == 2 && strcmp(argv[1], "recall") == 0)) {
        fprintf(stderr, "usage: notetest remember BEFORE AFTER | recall\n");
        return 2;
    }
    DeadlineStart();
    uint64_t target = 0;
    if (x11Desktop.open(1) == 0 || x11Desktop.findTarget(&target) == 0) {
        return 1;
    }
    int done = 1;
    FRAMEMEMORY memory = {};
    if (remember) {
        memory = {atoi(argv[2]), atoi(argv[3])};
        done = x11Desktop.remember(&memory);
    } else if (x11Desktop.recall(&memory) != 0) {
        printf("%d %d\n", memory.cxBefore, memory.cxAfter);
    } else {
        printf("none\n");
    }
    x11Desktop.close();
    return done != 0 ? 0 : 1;
}
