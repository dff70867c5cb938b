/*
 * Checks the command line scanner, the program folder it reports first, and the exact string
 * comparison. Scan turns strings into a writable argv, runs the scanner with Record as its
 * callback, and gives back both the reports and the arguments as the scanner left them. The sleeps
 * counted by the simulated platform are state shared by all tests here, so a test that checks the
 * count resets it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cmdline.h"
#include "platform/sim/sim.h"

namespace {

struct Report {
    int32_t message;
    std::string option;
    std::string value;
    int sleepsBefore; // DosSleep calls made before this report
    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{" << r.message << ", \"" << r.option << "\", \"" << r.value << "\", "
               << r.sleepsBefore << "}";
}

// The user value carries the address of the caller's vector through the scanner. The strings are
// copied into the Report, so a report stays valid whatever the scanner later does with its
// buffers.
int32_t Record(uintptr_t user, int32_t message, const char* option, const char* value) {
    reinterpret_cast<std::vector<Report>*>(user)->push_back(
        {message, option, value, SimSleepCount()});
    return 12345; // ignored by the scanner
}

// Runs the scanner on a program path and arguments; returns its reports and
// leaves the vector as the scanner left it in args.
std::vector<Report> Scan(std::vector<std::string>& args) {
    SimReset();
    // The scanner writes into its arguments, so each gets its own zero-terminated, writable
    // buffer, which must live until the results are copied back.
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    storage.reserve(args.size());
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        storage.emplace_back(arg.begin(), arg.end());
        storage.back().push_back('\0');
    }
    for (auto& s : storage) {
        argv.push_back(s.data());
    }
    // Ends the vector with a null pointer, as main's argv ends; the count passed on leaves it out.
    argv.push_back(nullptr);
    std::vector<Report> reports;
    ScanCommandLine(static_cast<int32_t>(args.size()), argv.data(), Record,
                    reinterpret_cast<uintptr_t>(&reports));
    for (size_t i = 0; i < args.size(); i++) {
        args[i] = argv[i];
    }
    return reports;
}

constexpr int32_t kArg = SCAN_MSG_ARGUMENT;

TEST(ProgramDir, KeepsDriveAndDirectory) {
    // The text is kept up to the last separator of either kind, else up to the drive's colon, else
    // nothing. In the last case 257 bytes remain: 2 for the drive and 255 for the directory. That
    // is less than the 259 the capacity would allow, so it is not the capacity that cuts here.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\TOOLS\\X.EXE", "C:\\TOOLS\\"},
        {"\\TOOLS\\X.EXE", "\\TOOLS\\"},
        {"C:/TOOLS/X.EXE", "C:/TOOLS/"},
        {"C:X.EXE", "C:"},
        {"X.EXE", ""},
        {"", ""},
        {"C:", "C:"},
        {"/usr/bin/deskslim", "/usr/bin/"},
        {"a/b\\c/d", "a/b\\c/"},
        {"\x95\\X.EXE", "\x95\\"}, // no double-byte rule: a trail 0x5C separates
        {"C:\\" + std::string(300, 'D') + "\\X", "C:\\" + std::string(254, 'D')},
    };
    for (const auto& [path, dir] : cases) {
        char dest[300];
        memset(dest, '#', sizeof dest);
        EXPECT_EQ(GetProgramDir(path.c_str(), dest, 260), static_cast<int32_t>(dir.size())) << path;
        EXPECT_EQ(std::string(dest), dir) << path;
        // The result ends at dest[dir.size()], so the next byte must still hold the fill: nothing
        // is written past the terminator.
        EXPECT_EQ(dest[dir.size() + 1], '#') << path;
    }
}

TEST(ProgramDir, SmallCapacityCutsTheText) {
    char dest[8];
    memset(dest, '#', sizeof dest);
    // A capacity of 5 leaves room for 4 bytes and the terminator, and the return value is the
    // length after the cut.
    EXPECT_EQ(GetProgramDir("C:\\TOOLS\\X.EXE", dest, 5), 4);
    EXPECT_STREQ(dest, "C:\\T");
    EXPECT_EQ(dest[5], '#');
    // With no capacity not even a terminator is written, so the text of the call before is still
    // there.
    EXPECT_EQ(GetProgramDir("C:\\TOOLS\\X.EXE", dest, 0), 0);
    EXPECT_EQ(dest[0], 'C');
}

TEST(ScanCommandLine, ReportsProgramDirectoryThenEachArgument) {
    std::vector<std::string> args = {"C:\\TOOLS\\X.EXE"};
    EXPECT_EQ(Scan(args), (std::vector<Report>{{kArg, "/PATH", "C:\\TOOLS\\", 0}}));

    args = {"X.EXE"};
    EXPECT_EQ(Scan(args), (std::vector<Report>{{kArg, "/PATH", "", 0}}));

    args = {"X.EXE", "-size:120", "/Lang:/jpn", "/a:b:c", "/x", "/",
            "-",     "/:v",       "abc",        ":x",     "",   "/path:D:\\X"};
    // The first colon splits name from value, so "/a:b:c" gives "b:c"; names are put in upper
    // case, values kept. An argument without a leading slash or dash is all value, even ":x". The
    // sleeps equal the argument's index: one comes before each report but the program's. A typed
    // /path arrives under the same name as the program's directory, only later.
    std::vector<Report> expected = {
        {kArg, "/PATH", "", 0}, {kArg, "/SIZE", "120", 1}, {kArg, "/LANG", "/jpn", 2},
        {kArg, "/A", "b:c", 3}, {kArg, "/X", "", 4},       {kArg, "/", "", 5},
        {kArg, "/", "", 6},     {kArg, "/", "v", 7},       {kArg, "", "abc", 8},
        {kArg, "", ":x", 9},    {kArg, "", "", 10},        {kArg, "/PATH", "D:\\X", 11},
    };
    EXPECT_EQ(Scan(args), expected);
    // Only the first byte of an option changes in the caller's vector.
    EXPECT_EQ(args, (std::vector<std::string>{"X.EXE", "/size:120", "/Lang:/jpn", "/a:b:c", "/x",
                                              "/", "/", "/:v", "abc", ":x", "", "/path:D:\\X"}));
}

TEST(ScanCommandLine, KeepsTrailBytesOfOptionNames) {
    // The literals are split because a hex escape takes every hex digit after it, and b, c and e
    // are such digits. The b after 0x82 is a trail byte and stays as it is, while the c after it
    // becomes C.
    std::vector<std::string> args = {"X", "/a\x82"
                                          "bc:d\x82"
                                          "e"};
    EXPECT_EQ(Scan(args), (std::vector<Report>{{kArg, "/PATH", "", 0},
                                               {kArg,
                                                "/A\x82"
                                                "bC",
                                                "d\x82"
                                                "e",
                                                1}}));
}

TEST(ScanCommandLine, CutsLongOptionsTo259Bytes) {
    std::string longOption = "-" + std::string(150, 'a') + ":" + std::string(149, 'b');
    std::vector<std::string> args = {"X", longOption, "/next"};
    std::vector<Report> reports = Scan(args);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].option, "/" + std::string(150, 'A'));
    // Slash, 150 letters and colon take 152 of the 259 bytes, which leaves 107 of the 149 bytes of
    // the value.
    EXPECT_EQ(reports[1].value, std::string(259 - 152, 'b'));
    EXPECT_EQ(reports[2].option, "/NEXT");
    EXPECT_EQ(args[1], "/" + longOption.substr(1)); // the vector keeps the whole argument

    args = {"X", "/" + std::string(299, 'z')};
    reports = Scan(args);
    ASSERT_EQ(reports.size(), 2u);
    // Without a colon the name alone fills the limit: the slash and 258 of the 299 letters.
    EXPECT_EQ(reports[1].option, "/" + std::string(258, 'Z'));
    EXPECT_EQ(reports[1].value, "");
}

TEST(ScanCommandLine, NullCallbackStillRewritesDashes) {
    SimReset();
    char program[] = "X.EXE";
    char option[] = "-r";
    char plain[] = "-";
    char* argv[] = {program, option, plain, nullptr};
    ScanCommandLine(3, argv, nullptr, 0);
    EXPECT_STREQ(option, "/r");
    EXPECT_STREQ(plain, "/");
    // The two arguments after the program cost a sleep each, even with nobody to report to.
    EXPECT_EQ(SimSleepCount(), 2);
}

TEST(ScanCommandLine, SurvivesAnEmptyVector) {
    SimReset();
    std::vector<Report> reports;
    // A null vector and one holding only the null pointer both still report the program directory,
    // as empty text.
    ScanCommandLine(0, nullptr, Record, reinterpret_cast<uintptr_t>(&reports));
    char* empty[] = {nullptr};
    ScanCommandLine(0, empty, Record, reinterpret_cast<uintptr_t>(&reports));
    EXPECT_EQ(reports, (std::vector<Report>{{kArg, "/PATH", "", 0}, {kArg, "/PATH", "", 0}}));
}

// Null equals nothing, not even another null, whereas two empty strings are equal. A prefix does
// not match in either direction, and case counts.
TEST(StrEqual, IsExactAndNullSafe) {
    EXPECT_EQ(StrEqual(nullptr, "x"), 0);
    EXPECT_EQ(StrEqual("x", nullptr), 0);
    EXPECT_EQ(StrEqual(nullptr, nullptr), 0);
    EXPECT_EQ(StrEqual("", ""), 1);
    EXPECT_EQ(StrEqual("/S", "/SIZE"), 0);
    EXPECT_EQ(StrEqual("/SIZE", "/S"), 0);
    EXPECT_EQ(StrEqual("/size", "/SIZE"), 0);
    EXPECT_EQ(StrEqual("/SIZE", "/SIZE"), 1);
    EXPECT_EQ(StrEqual("\x82\x61", "\x82\x61"), 1);
}

} // namespace
