/*
 * Checks the Dos calls of platform/pm.h on Linux: the code page query, the system information
 * query, sleep and process exit. The code page cases vary LC_ALL through CodePageFor, and the exit
 * case runs in a forked child, since DosExit ends the process that calls it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pm.h"

namespace {

uint32_t CodePageFor(const char* lcAll) {
    setenv("LC_ALL", lcAll, 1);
    uint32_t pages[8] = {};
    uint32_t written = 0;
    uint32_t result = DosQueryCp(sizeof pages, pages, &written);
    unsetenv("LC_ALL");
    EXPECT_EQ(result, 0u);
    // Counted in bytes: one four-byte page number, though there is room for eight.
    EXPECT_EQ(written, 4u);
    return pages[0];
}

TEST(HostBase, CodePageFollowsTheEnvironmentsLocale) {
    EXPECT_EQ(CodePageFor("C"), 437u);
    EXPECT_EQ(CodePageFor("POSIX"), 437u);
    EXPECT_EQ(CodePageFor("C.UTF-8"), 1208u);
    EXPECT_EQ(CodePageFor("no_SUCH.locale"), 437u); // what the process would run in
    // The process's own locale is left alone.
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
}

TEST(HostBase, CodePageQueryRejectsBadArguments) {
    uint32_t page = 0;
    uint32_t written = 0;
    EXPECT_NE(DosQueryCp(0, &page, &written), 0u);
    EXPECT_NE(DosQueryCp(4, nullptr, &written), 0u);
    EXPECT_NE(DosQueryCp(4, &page, nullptr), 0u);
}

TEST(HostBase, NoBootDriveOnLinux) {
    uint32_t values[23] = {};
    EXPECT_NE(DosQuerySysInfo(1, 23, values, sizeof values), 0u);
}

TEST(HostBase, SleepZeroYields) {
    EXPECT_EQ(DosSleep(0), 0u);
}

void SayBye() {
    (void)!write(1, "bye", 3);
}

TEST(HostBase, ExitRunsTheExitHandlers) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        atexit(SayBye);
        DosExit(EXIT_PROCESS, 1);
        // Reached only if DosExit returns, and then status 99 fails the check below.
        _exit(99);
    }
    // With the parent's own write end open, read would wait forever on a child that printed
    // nothing.
    close(out[1]);
    char text[8] = {};
    ASSERT_EQ(read(out[0], text, sizeof text - 1), 3);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_STREQ(text, "bye");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
