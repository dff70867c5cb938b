#include "common/cmdline.h"
#include "common/language.h"
#include "tool/tool.h"

int main(int argc, char** argv) {
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    toolSettings.language = IsJapaneseCodePage();
    ScanCommandLine(argc, argv, OnToolOption, 0);
    RelayoutDesktopFrame(hab);
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    DosExit(EXIT_PROCESS, 1);
    return 1;
}
