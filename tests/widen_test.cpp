// deskslim-widen as a user runs it: files in, files out, exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "reference.h"

namespace {

struct CommandRun {
    int status; // the exit status, or -1 when it did not exit
    std::string output;
    std::string errors;
};

std::string ReadFile(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    fclose(file);
    return text;
}

// Runs the command with standard input from inputPath, standard output to
// outputPath (a fresh file when empty) and the arguments given.
CommandRun RunWiden(const std::string& inputPath, std::string outputPath = "",
                    std::vector<std::string> arguments = {}) {
    char dir[] = "/tmp/widen-test-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string errorPath = std::string(dir) + "/errors";
    bool ownOutput = outputPath.empty();
    if (ownOutput) {
        outputPath = std::string(dir) + "/output";
    }
    pid_t child = fork();
    if (child == 0) {
        int in = open(inputPath.c_str(), O_RDONLY);
        int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv = {const_cast<char*>(DESKSLIM_WIDEN_PROGRAM)};
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(DESKSLIM_WIDEN_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    CommandRun run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadFile(errorPath)};
    if (ownOutput) {
        run.output = ReadFile(outputPath);
        unlink(outputPath.c_str());
    }
    unlink(errorPath.c_str());
    rmdir(dir);
    return run;
}

CommandRun WidenText(const std::string& text) {
    char path[] = "/tmp/widen-input-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    CommandRun run = RunWiden(path);
    unlink(path);
    return run;
}

// What the routine makes of each NUL-separated string, NULs kept.
std::string Expected(const std::string& text) {
    std::string out;
    size_t at = 0;
    for (size_t nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1) {
        out += reference::WidenHalfKana(text.substr(at, nul - at)) + '\0';
    }
    return out + reference::WidenHalfKana(text.substr(at));
}

TEST(WidenCommand, WidensWholeStreamsAcrossItsReads) {
    // Texts of several buffers, dense in what a cut could split: lead bytes,
    // runs of them, kana before marks, NULs.
    static const unsigned char kBytes[] = {0x81, 0x81, 0x9F, 0xE0, 0xB6, 0xCA, 0xB3, 0xDE,
                                           0xDF, 0xA0, 'a',  '\n', 0x00, 0x83, 0xDE, 0x41};
    std::mt19937 random(943);
    for (size_t length : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{300000}}) {
        std::string text;
        for (size_t i = 0; i < length; i++) {
            text += static_cast<char>(kBytes[random() % sizeof kBytes]);
        }
        CommandRun run = WidenText(text);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(run.output == Expected(text)) << "input of " << length << " bytes";
    }
    // A kana whose mark is the first byte after a full buffer, and a lead
    // byte whose trail byte is.
    for (const std::string tail : {"\xB6\xDE", "\x81\xB6"}) {
        std::string text = std::string(65535, 'x') + tail + "tail";
        CommandRun run = WidenText(text);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.output == Expected(text)) << testing::PrintToString(tail);
    }
}

TEST(WidenCommand, ReportsReadAndWriteErrorsWithStatusTwo) {
    CommandRun unreadable = RunWiden("/"); // a directory: read fails
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_NE(unreadable.errors.find("cannot read standard input"), std::string::npos);

    char path[] = "/tmp/widen-input-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\xB1", 1), 1);
    close(fd);
    CommandRun full = RunWiden(path, "/dev/full");
    unlink(path);
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.errors.find("cannot write standard output"), std::string::npos);
}

TEST(WidenCommand, AnswersItsOptionsAndNamesAnArgumentItDoesNotKnow) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* output; // the start of standard output
        const char* errors; // the start of standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: deskslim-widen < input > output\n", ""},
        {{"--version"}, 0, "deskslim-widen " DESKSLIM_VERSION "\n", ""},
        {{"--version", "--help"}, 0, "deskslim-widen ", ""},
        {{"-x"}, 2, "", "deskslim-widen: unknown argument '-x'\nusage: "},
        {{"--help", "file.txt"}, 2, "", "deskslim-widen: unknown argument 'file.txt'\n"},
        {{""}, 2, "", "deskslim-widen: unknown argument ''\n"},
    };
    for (const Case& c : cases) {
        // Standard input is text to widen: an answer must not touch it.
        CommandRun run = RunWiden("/dev/null", "", c.arguments);
        std::string name = testing::PrintToString(c.arguments);
        EXPECT_EQ(run.status, c.status) << name;
        EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << name << ": " << run.output;
        EXPECT_EQ(run.errors.rfind(c.errors, 0), 0u) << name << ": " << run.errors;
        if (c.status == 0) {
            EXPECT_EQ(run.errors, "") << name;
        } else {
            EXPECT_EQ(run.output, "") << name;
        }
    }
}

} // namespace
