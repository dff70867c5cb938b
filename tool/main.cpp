/*
 * Answers a help or version request on standard output, or else opens a desktop session, fills
 * toolSettings from the command line and resizes the topmost frame by it.
 */
#include <cstdio>

#include "common/cmdline.h"
#include "common/language.h"
#include "tool/tool.h"

int main(int argc, char** argv) {
    // Help and the version are answered before anything touches the desktop.
    int request = ToolRequestOf(argc, argv);
    if (request != TOOL_RUN) {
        fputs(request == TOOL_HELP ? toolUsage : toolVersion, stdout);
        if (request == TOOL_VERSION) {
            char kinds[128];
            WinQueryDesktopKinds(kinds, sizeof kinds);
            printf("desktops: %s\n", kinds);
        }
        // Output is buffered, so a full disk may show only at the flush; either check failing
        // gives status 1.
        return fflush(stdout) == 0 && ferror(stdout) == 0 ? 0 : 1;
    }
    WinSetVerbose(ToolVerboseOf(argc, argv));
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    toolSettings.language = IsJapaneseCodePage();
    // Must come before the relayout, which reads its width and mode from toolSettings.
    ScanCommandLine(argc, argv, OnToolOption, 0);
    RelayoutDesktopFrame(hab);
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    DosExit(EXIT_PROCESS, 1);
    return 1;
}
