/*
 * Checks the tool at three depths: its command-line options, the window calls a re-layout makes,
 * and the finished program run as a child process. The option tests scan arguments into the global
 * toolSettings and compare a copy of it. The re-layout tests scan the same way, reset the
 * simulated desktop, run RelayoutDesktopFrame and compare the recorded calls, as text and in
 * order, with lists put together by small builder functions. Both toolSettings and the simulated
 * desktop outlive a call, so each run has to set them afresh before it starts. The process tests
 * look only at exit code, standard output and standard error.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/cmdline.h"
#include "platform/sim/sim.h"
#include "tool/tool.h"

namespace {

using Calls = std::vector<std::string>;

// A copy of the scanned settings that can be compared and printed. The order of the members
// matters, because the case tables fill them by position: {0, 0, 1, 0, 70} means restore set and
// width 70.
struct Settings {
    int32_t language, beep, restore, noTaskList, width;
    // The two defaults let a table row stop after the width, or after toggle. The comparison still
    // covers both, so a row that leaves them out also demands that they stay 0.
    int32_t toggle = 0;
    int32_t verbose = 0;
    bool operator==(const Settings&) const = default;
};

// GoogleTest prints both sides of a failed comparison through this operator, so a new member
// should be added here as well or a difference in it will not show.
std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "{language " << s.language << ", beep " << s.beep << ", restore " << s.restore
               << ", noTaskList " << s.noTaskList << ", width " << s.width << ", toggle "
               << s.toggle << ", verbose " << s.verbose << "}";
}

// Scans arguments into fresh settings whose language starts as given.
Settings ParseOptions(std::vector<std::string> args, int32_t language = 0) {
    // toolSettings is global and keeps what an earlier scan stored, so it goes back to its initial
    // values first. The language is set after that, or the reset would overwrite it.
    toolSettings = TOOL_SETTINGS_INIT;
    toolSettings.language = language;
    // The first entry stands for the program's name. The others point into args, which was taken
    // by value, so the scanner gets writable text that lives until this function returns.
    std::vector<char*> argv = {const_cast<char*>("deskslim")};
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // No null pointer ends argv here, so the count is the only thing that tells the scan where to
    // stop.
    ScanCommandLine(static_cast<int32_t>(argv.size()), argv.data(), OnToolOption, 0);
    return {toolSettings.language,   toolSettings.beep,  toolSettings.restore,
            toolSettings.noTaskList, toolSettings.width, toolSettings.toggle,
            toolSettings.verbose};
}

// The starting language is part of the case because some options set it to 0. Starting from 1,
// "/E" has to bring it to 0 while "/LANG" has to leave it at 1; starting from 0, both would look
// the same.
struct OptionCase {
    std::vector<std::string> args;
    int32_t languageBefore;
    Settings after;
};

TEST(ToolOptions, RecordWhatTheVocabularySays) {
    // What a scan leaves when no option applies: width 70 and everything else 0.
    const Settings defaults = {0, 0, 0, 0, 70};
    // Numbers wrap modulo 2^32 instead of stopping at a limit: 99999999999999999999 leaves
    // 1661992959. The two spellings differ when there are no digits: "/SIZE:abc" stores 0, but
    // "--size=abc" keeps the width from before. "--size" takes its number only from the very next
    // argument, so in "--size", "/R", "120" the 120 is ignored and /R still counts. When options
    // repeat, the last one wins.
    const OptionCase cases[] = {
        {{}, 0, defaults},
        {{}, 1, {1, 0, 0, 0, 70}},
        {{"/SIZE:120"}, 0, {0, 0, 0, 0, 120}},
        {{"/S:120"}, 0, {0, 0, 0, 0, 120}},
        {{"/size:120"}, 0, {0, 0, 0, 0, 120}},
        {{"-SIZE:120"}, 0, {0, 0, 0, 0, 120}},
        {{"-s:120"}, 0, {0, 0, 0, 0, 120}},
        {{"/SIZE"}, 0, {0, 0, 0, 0, 0}},
        {{"/SIZE:"}, 0, {0, 0, 0, 0, 0}},
        {{"/SIZE:abc"}, 0, {0, 0, 0, 0, 0}},
        {{"/SIZE:12abc"}, 0, {0, 0, 0, 0, 12}},
        {{"/SIZE:-5"}, 0, {0, 0, 0, 0, -5}},
        {{"/SIZE:+5"}, 0, {0, 0, 0, 0, 5}},
        {{"/SIZE:+-5"}, 0, {0, 0, 0, 0, 0}},
        {{"/SIZE:1:2"}, 0, {0, 0, 0, 0, 1}},
        {{"/SIZE:  120"}, 0, {0, 0, 0, 0, 120}},
        {{"/SIZE:\t\n\v\f\r 7"}, 0, {0, 0, 0, 0, 7}},
        {{"/SIZE:2147483647"}, 0, {0, 0, 0, 0, 2147483647}},
        {{"/SIZE:2147483648"}, 0, {0, 0, 0, 0, INT32_MIN}}, // wraps in 32 bits
        {{"/SIZE:4294967366"}, 0, {0, 0, 0, 0, 70}},        // 2^32 + 70
        {{"/SIZE:-2147483648"}, 0, {0, 0, 0, 0, INT32_MIN}},
        {{"/SIZE:99999999999999999999"}, 0, {0, 0, 0, 0, 1661992959}},
        {{"/SIZE:100", "/SIZE:200"}, 0, {0, 0, 0, 0, 200}},
        {{"/SIZEX:5", "/SI:5", "SIZE:5", "/ SIZE:5"}, 0, defaults},
        {{"/RESTORE"}, 0, {0, 0, 1, 0, 70}},
        {{"/R"}, 0, {0, 0, 1, 0, 70}},
        {{"-restore"}, 0, {0, 0, 1, 0, 70}},
        {{"/RESTORE:NO"}, 0, {0, 0, 1, 0, 70}},
        {{"/B"}, 0, {0, 1, 0, 0, 70}},
        {{"/BEEP"}, 0, {0, 1, 0, 0, 70}},
        {{"/NT"}, 0, {0, 0, 0, 1, 70}},
        {{"/NOTASKLIST"}, 0, {0, 0, 0, 1, 70}},
        {{"/LANG:/JPN"}, 0, {1, 0, 0, 0, 70}},
        {{"/L:/JP"}, 0, {1, 0, 0, 0, 70}},
        {{"/lang:/J"}, 0, {1, 0, 0, 0, 70}},
        {{"/LANG:/UK"}, 1, defaults},
        {{"/L:/ENG"}, 1, defaults},
        {{"/L:/EN"}, 1, defaults},
        {{"/L:/E"}, 1, defaults},
        {{"/L:/US"}, 1, defaults},
        {{"/ENG"}, 1, defaults},
        {{"/EN"}, 1, defaults},
        {{"-e"}, 1, defaults},
        {{"/US"}, 1, defaults},
        {{"/UK"}, 1, defaults},
        {{"/LANG:JPN"}, 0, defaults},
        {{"/LANG:/jpn"}, 0, defaults},
        {{"/LANG"}, 0, defaults},
        {{"/LANG"}, 1, {1, 0, 0, 0, 70}},
        {{"/LANG:ENG"}, 1, {1, 0, 0, 0, 70}},
        {{"/JPN"}, 0, defaults},
        {{"/LANG:/JPN", "/E"}, 0, defaults},
        {{"/E", "/LANG:/JPN"}, 0, {1, 0, 0, 0, 70}},
        {{"/Q"}, 0, defaults},
        {{"abc"}, 0, defaults},
        {{""}, 0, defaults},
        {{"/PATH:/SIZE:5"}, 0, defaults},
        {{"/B", "/B:0", "/NT:no"}, 0, {0, 1, 0, 1, 70}},
        {{"/R", "/SIZE:5", "/S:6"}, 0, {0, 0, 1, 0, 6}},
        {{"/TOGGLE"}, 0, {0, 0, 0, 0, 70, 1}},
        {{"/T"}, 0, {0, 0, 0, 0, 70, 1}},
        {{"-toggle"}, 0, {0, 0, 0, 0, 70, 1}},
        {{"/TOGGLE:NO"}, 0, {0, 0, 0, 0, 70, 1}},
        {{"/T", "/SIZE:120"}, 0, {0, 0, 0, 0, 120, 1}},
        {{"/TOG", "/TOGGLES", "TOGGLE"}, 0, defaults},
        {{"--help", "--version", "-h", "/?"}, 0, defaults}, // answered before the scan
        // The GNU forms beside the PM ones; a value without digits is none.
        {{"--size=120"}, 0, {0, 0, 0, 0, 120}},
        {{"--SIZE=120"}, 0, {0, 0, 0, 0, 120}},
        {{"--size", "120"}, 0, {0, 0, 0, 0, 120}},
        {{"--size:120"}, 0, {0, 0, 0, 0, 120}},
        {{"--size=-5"}, 0, {0, 0, 0, 0, -5}},
        {{"--size= 12abc"}, 0, {0, 0, 0, 0, 12}},
        {{"--size=abc"}, 0, defaults},
        {{"--size="}, 0, defaults},
        {{"--size"}, 0, defaults},
        {{"--size", ""}, 0, defaults},
        {{"--size", "abc"}, 0, defaults},
        {{"--size", "/R", "120"}, 0, {0, 0, 1, 0, 70}},
        {{"--size", "120", "130"}, 0, {0, 0, 0, 0, 120}},
        {{"/SIZE:7", "--size", "9"}, 0, {0, 0, 0, 0, 9}},
        {{"--size=9", "/S:7"}, 0, {0, 0, 0, 0, 7}},
        {{"--sizes=5", "--siz=5", "--size-5"}, 0, defaults},
        {{"--restore"}, 0, {0, 0, 1, 0, 70}},
        {{"--toggle"}, 0, {0, 0, 0, 0, 70, 1}},
        {{"--toggle", "--size=120"}, 0, {0, 0, 0, 0, 120, 1}},
        {{"/V"}, 0, {0, 0, 0, 0, 70, 0, 1}},
        {{"-v"}, 0, {0, 0, 0, 0, 70, 0, 1}},
        {{"/VERBOSE"}, 0, {0, 0, 0, 0, 70, 0, 1}},
        {{"--verbose"}, 0, {0, 0, 0, 0, 70, 0, 1}},
        {{"--verbose:no", "-V"}, 0, {0, 0, 0, 0, 70, 0, 1}},
        {{"--verb", "-verbosely"}, 0, defaults},
    };
    for (const OptionCase& c : cases) {
        // Brackets around each argument keep an empty one visible, as "[]", and show where one
        // argument ends and the next begins.
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += "[" + arg + "] ";
        }
        EXPECT_EQ(ParseOptions(c.args, c.languageBefore), c.after)
            << shown << "language before " << c.languageBefore;
    }
}

// Calls the option handler directly, without the scanner, to reach inputs such as a null name or a
// null value. All four calls work on the same settings, so the two checks at the end see their
// combined effect.
TEST(ToolOptions, IgnoreOtherMessagesAndNullTexts) {
    toolSettings = TOOL_SETTINGS_INIT;
    EXPECT_EQ(OnToolOption(0, SCAN_MSG_QUERY_PAIR, "/SIZE", "5"), 0);
    EXPECT_EQ(OnToolOption(0, SCAN_MSG_ARGUMENT, nullptr, "5"), 0);
    EXPECT_EQ(OnToolOption(0, SCAN_MSG_ARGUMENT, "/R", nullptr), 0);
    // A null value counts as a number without digits, so the width drops from its initial 70 to 0.
    // The different first argument makes no difference to that.
    EXPECT_EQ(OnToolOption(7, SCAN_MSG_ARGUMENT, "/SIZE", nullptr), 0);
    EXPECT_EQ(toolSettings.restore, 1);
    EXPECT_EQ(toolSettings.width, 0);
}

// What PM should see: the look-ups at the start of every re-layout...
Calls LookUps(int32_t frameCx, int32_t frameCy, int32_t titleCy) {
    // Seven entries, and other code counts on it: ToggleNarrowed inserts at position 7, and the
    // test without a title bar cuts the list down to its first five. The title bar is reported as
    // wide as the frame.
    return {
        "WinQueryDesktopWindow(hab, 0) = desktop",
        "WinQueryWindowPos(desktop) = 1024x768",
        "WinQueryWindow(desktop, 7) = frame",
        "WinQueryWindowPos(frame) = " + std::to_string(frameCx) + "x" + std::to_string(frameCy),
        "WinWindowFromID(frame, 0x8008) = client",
        "WinWindowFromID(frame, 0x8003) = titlebar",
        "WinQueryWindowPos(titlebar) = " + std::to_string(frameCx) + "x" + std::to_string(titleCy),
    };
}

// ...a size change and the query that follows it...
Calls Resize(int32_t askedCx, int32_t cy, int32_t reportedCx) {
    // The height is the same in the request and in the answer, since a re-layout changes only the
    // width. The two widths are separate because the window system may refuse the one asked: with
    // a smallest width of 50, asking for 10 reports 50.
    std::string size = std::to_string(cy);
    return {"WinSetWindowPos(frame, 4, 0, 0, " + std::to_string(askedCx) + ", " + size + ", 0x1)",
            "WinQueryWindowPos(frame) = " + std::to_string(reportedCx) + "x" + size};
}

// ...the layout of the controls...
Calls Fit(int32_t cx, int32_t cy, int32_t titleCy) {
    // The origin is at the lower left, so one number serves twice: with a height of 300 and a
    // title bar of 20, the client is 280 high and the title bar starts at y 280.
    std::string width = std::to_string(cx);
    std::string below = std::to_string(cy - titleCy);
    return {"WinSetWindowPos(client, 4, 0, 0, " + width + ", " + below + ", 0x1)",
            "WinSetWindowPos(titlebar, 4, 0, " + below + ", " + width + ", " +
                std::to_string(titleCy) + ", 0x3)"};
}

// ...and the activation at the end.
const std::string kActivate = "WinSetWindowPos(frame, 0, 0, 0, 0, 0, 0x80)";

// Puts the partial lists one after another in the order given, which is the order the calls are
// expected in.
Calls Join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Runs one complete re-layout and returns the calls it made. The options must be scanned before
// RelayoutDesktopFrame, which takes its mode and width from toolSettings. Afterwards the simulated
// windows and toolSettings keep their final state, and the tests read it from there.
Calls Relayout(const SimDesktop& desktop, std::vector<std::string> args) {
    ParseOptions(std::move(args));
    SimReset(desktop);
    RelayoutDesktopFrame(kPmAnchor);
    return SimCalls();
}

// The whole narrow-mode sequence for a 300 px high frame: the look-ups, the
// 10 px step and the asked width, each followed by the width the window
// system reports and the controls' layout, then the activation.
Calls Narrowed(int32_t startCx, int32_t titleCy, int32_t stepReported, int32_t asked,
               int32_t askedReported) {
    // Makes 16 entries: look-ups at 0 to 6, the 10 px step at 7 and 8, its layout at 9 and 10, the
    // asked width at 11 and 12, its layout at 13 and 14, and the activation at 15. Tests that pick
    // single calls by index depend on these places. Each layout uses the reported width, so a step
    // reported as 50 is laid out at 50.
    return Join({LookUps(startCx, 300, titleCy),
                 Resize(10, 300, stepReported),
                 Fit(stepReported, 300, titleCy),
                 Resize(asked, 300, askedReported),
                 Fit(askedReported, 300, titleCy),
                 {kActivate}});
}

struct NarrowCase {
    const char* what;
    SimDesktop desktop;
    std::vector<std::string> args;
    Calls expected;
};

// Zero for frameMinCx means that no smallest width is enforced, and zero for titleCyAfterResize
// that the title bar keeps its height when the frame is resized.
SimDesktop Arranged(int32_t frameCx, int32_t frameMinCx, int32_t titleCyAfterResize) {
    SimDesktop desktop; // frame 400x300 at (100, 50), title bar 20 high
    desktop.frameCx = frameCx;
    desktop.frameMinCx = frameMinCx;
    desktop.titleCyAfterResize = titleCyAfterResize;
    return desktop;
}

// Without /RESTORE or /TOGGLE the frame goes to 10 px first and then to the asked width, even when
// that makes it wider than it was, as with 200 to 300.
TEST(Relayout, NarrowsThroughTenPixels) {
    const NarrowCase cases[] = {
        {"no arguments", Arranged(400, 0, 0), {}, Narrowed(400, 20, 10, 70, 70)},
        {"/SIZE:10", Arranged(400, 0, 0), {"/SIZE:10"}, Narrowed(400, 20, 10, 10, 10)},
        {"/SIZE:300 on a narrower frame",
         Arranged(200, 0, 0),
         {"/SIZE:300"},
         Narrowed(200, 20, 10, 300, 300)},
        // Later steps use the size the window system reports, not the one asked.
        {"a smallest width of 50", Arranged(400, 50, 0), {}, Narrowed(400, 20, 50, 70, 70)},
        {"/SIZE:0 with a smallest width",
         Arranged(400, 50, 0),
         {"/SIZE:0"},
         Narrowed(400, 20, 50, 0, 50)},
        {"/SIZE:-5", Arranged(400, 0, 0), {"/SIZE:-5"}, Narrowed(400, 20, 10, -5, 0)},
        // The title bar's height read at the start serves both layouts.
        {"a title bar that grows", Arranged(400, 0, 30), {}, Narrowed(400, 20, 10, 70, 70)},
    };
    for (const NarrowCase& c : cases) {
        EXPECT_EQ(Relayout(c.desktop, c.args), c.expected) << c.what;
        // The calls pass 0, 0 as the position, so reading the window back is what shows that the
        // frame did not move from (100, 50).
        SimWindow frame = SimWindowState(kPmFrame);
        EXPECT_EQ(frame.x, 100) << c.what; // the lower-left corner stays
        EXPECT_EQ(frame.y, 50) << c.what;
        EXPECT_EQ(frame.cy, 300) << c.what;
        EXPECT_EQ(SimActiveWindow(), kPmFrame) << c.what;
        // The title bar ends at 300 - 20 = 280 with a height of 20, also in the case where it
        // grows to 30 during the resize.
        SimWindow title = SimWindowState(kPmTitleBar);
        EXPECT_EQ(title.y, 280) << c.what;
        EXPECT_EQ(title.cy, 20) << c.what;
    }
    // These two lines see the state left by the last case in the table, which runs with the
    // default width. A new last row with another width would need other values here.
    EXPECT_EQ(SimWindowState(kPmFrame).cx, 70);
    EXPECT_EQ(toolSettings.width, 70);
}

TEST(Relayout, RestoreGoesStraightToTheDesktopWidth) {
    SimDesktop desktop;
    desktop.frameCx = 70;
    // Restoring asks for the frame's size once more after the look-ups and then resizes a single
    // time, to the desktop's 1024, without the 10 px step.
    const Calls restored = Join({LookUps(70, 300, 20),
                                 {"WinQueryWindowPos(frame) = 70x300"},
                                 Resize(1024, 300, 1024),
                                 Fit(1024, 300, 20),
                                 {kActivate}});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/RESTORE"}, {"/SIZE:120", "/RESTORE"}, {"/R", "/S:120"}}) {
        EXPECT_EQ(Relayout(desktop, args), restored) << args[0];
        // A restore also writes the desktop's width into toolSettings, replacing a width given
        // with /SIZE, whichever of the two options came first.
        EXPECT_EQ(toolSettings.width, 1024);
        EXPECT_EQ(SimWindowState(kPmFrame).x, 100);
        EXPECT_EQ(SimActiveWindow(), kPmFrame);
    }
}

TEST(Relayout, RunsToTheEndWithoutAFrame) {
    SimDesktop desktop;
    desktop.hasFrame = false;
    // A missing window does not cut the sequence short: all 16 calls are still made, on a null
    // handle. Failed queries leave zero sizes, hence the height 0 and the layouts of width 0,
    // while the asked widths 10 and 70 do not depend on any query and still appear.
    const Calls noFrame = {
        "WinQueryDesktopWindow(hab, 0) = desktop",
        "WinQueryWindowPos(desktop) = 1024x768",
        "WinQueryWindow(desktop, 7) = null",
        "WinQueryWindowPos(null) = fail",
        "WinWindowFromID(null, 0x8008) = null",
        "WinWindowFromID(null, 0x8003) = null",
        "WinQueryWindowPos(null) = fail",
        "WinSetWindowPos(null, 4, 0, 0, 10, 0, 0x1) = fail",
        "WinQueryWindowPos(null) = fail",
        "WinSetWindowPos(null, 4, 0, 0, 0, 0, 0x1) = fail",
        "WinSetWindowPos(null, 4, 0, 0, 0, 0, 0x3) = fail",
        "WinSetWindowPos(null, 4, 0, 0, 70, 0, 0x1) = fail",
        "WinQueryWindowPos(null) = fail",
        "WinSetWindowPos(null, 4, 0, 0, 0, 0, 0x1) = fail",
        "WinSetWindowPos(null, 4, 0, 0, 0, 0, 0x3) = fail",
        "WinSetWindowPos(null, 0, 0, 0, 0, 0, 0x80) = fail",
    };
    EXPECT_EQ(Relayout(desktop, {}), noFrame);
}

TEST(Relayout, RunsToTheEndWithoutClientOrTitleBar) {
    SimDesktop desktop;
    desktop.hasClient = false;
    Calls calls = Relayout(desktop, {});
    // An assertion that ends the test, because the lines after it index up to 15 and would read
    // past the end of a shorter list.
    ASSERT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls[4], "WinWindowFromID(frame, 0x8008) = null");
    // The missing client is still asked to take its place, with the height it would have had, 300
    // - 20 = 280. The title bar is laid out as usual.
    EXPECT_EQ(calls[9], "WinSetWindowPos(null, 4, 0, 0, 10, 280, 0x1) = fail");
    EXPECT_EQ(calls[14], "WinSetWindowPos(titlebar, 4, 0, 280, 70, 20, 0x3)");
    EXPECT_EQ(calls[15], kActivate);

    // Starts again from a fresh description, so that the client is back and only the title bar is
    // missing.
    desktop = SimDesktop{};
    desktop.hasTitleBar = false;
    calls = Relayout(desktop, {});
    // No title bar: its record stays zero, so the client takes the whole height.
    Calls lookUps = LookUps(400, 300, 0);
    // Keeps the look-ups up to the client's and drops the two for the title bar, which are
    // replaced below by a null handle and a failed query. The title height given to LookUps
    // therefore has no effect.
    lookUps.resize(5);
    EXPECT_EQ(calls,
              Join({lookUps,
                    {"WinWindowFromID(frame, 0x8003) = null", "WinQueryWindowPos(null) = fail"},
                    Resize(10, 300, 10),
                    {"WinSetWindowPos(client, 4, 0, 0, 10, 300, 0x1)",
                     "WinSetWindowPos(null, 4, 0, 300, 10, 0, 0x3) = fail"},
                    Resize(70, 300, 70),
                    {"WinSetWindowPos(client, 4, 0, 0, 70, 300, 0x1)",
                     "WinSetWindowPos(null, 4, 0, 300, 70, 0, 0x3) = fail"},
                    {kActivate}}));
}

// The narrow-mode sequence of a toggle: the frame's note asked for after the
// look-ups, the new one kept before the activation.
Calls ToggleNarrowed(int32_t startCx, const std::string& noteFound, int32_t asked,
                     int32_t askedReported, int32_t stepReported = 10) {
    // Adds two calls to the 16 of an ordinary narrowing, making 18. The note is written with the
    // starting width and the reported width: from 400, with 70 asked and 90 given, it is "400,
    // 90".
    Calls calls = Narrowed(startCx, 20, stepReported, asked, askedReported);
    calls.insert(calls.begin() + 7, "WinQueryFrameNote(frame) = " + noteFound);
    // Counts from the end, so it is unaffected by the insertion above. The iterator has to be
    // fetched anew, since that insertion may have moved the list's storage.
    calls.insert(calls.end() - 1, "WinSetFrameNote(frame, " + std::to_string(startCx) + ", " +
                                      std::to_string(askedReported) + ")");
    return calls;
}

// Widening back: no 10 px step, straight to the width the note keeps, which
// is then forgotten.
Calls ToggleWidened(int32_t startCx, int32_t before) {
    // The note found is written as before/after, with the frame's present width as its second
    // number, because only that match makes a toggle widen. Writing 0, 0 is how the note is
    // forgotten.
    return Join(
        {LookUps(startCx, 300, 20),
         {"WinQueryFrameNote(frame) = " + std::to_string(before) + "/" + std::to_string(startCx)},
         Resize(before, 300, before),
         Fit(before, 300, 20),
         {"WinSetFrameNote(frame, 0, 0)", kActivate}});
}

// A frame that carries a note from an earlier toggle: before is the width to go back to, after the
// width that toggle left it with.
SimDesktop WithNote(int32_t frameCx, int32_t before, int32_t after, int32_t frameMinCx = 0) {
    SimDesktop desktop = Arranged(frameCx, frameMinCx, 0);
    desktop.frameNote = FRAMENOTE{before, after};
    return desktop;
}

// Besides the calls, a case names the note and the frame width that must remain, since the next
// toggle decides by exactly these two.
struct ToggleCase {
    const char* what;
    SimDesktop desktop;
    std::vector<std::string> args;
    Calls expected;
    FRAMENOTE noteAfter;
    int32_t widthAfter;
};

TEST(Relayout, ToggleNarrowsOrWidensBack) {
    // The frame widens back only if its width still equals the note's second number and the first
    // is a usable width. So 70 with 400/70 returns to 400, while 500 with 400/70, or 70 with
    // -5/70, is narrowed and gets a new note. When widening, /SIZE has no say. Keeping the
    // reported width matters too: a frame held at 90 with 70 in its note would never match and
    // would be narrowed again.
    const ToggleCase cases[] = {
        {"no note",
         Arranged(400, 0, 0),
         {"/TOGGLE"},
         ToggleNarrowed(400, "none", 70, 70),
         FRAMENOTE{400, 70},
         70},
        {"/T with /SIZE:120",
         Arranged(400, 0, 0),
         {"/T", "/SIZE:120"},
         ToggleNarrowed(400, "none", 120, 120),
         FRAMENOTE{400, 120},
         120},
        {"still narrowed",
         WithNote(70, 400, 70),
         {"/TOGGLE"},
         ToggleWidened(70, 400),
         FRAMENOTE{0, 0},
         400},
        {"still narrowed, /SIZE given",
         WithNote(120, 400, 120),
         {"/T", "/S:120"},
         ToggleWidened(120, 400),
         FRAMENOTE{0, 0},
         400},
        // Resized since: narrowed again, from the new width.
        {"resized by the user",
         WithNote(500, 400, 70),
         {"/TOGGLE"},
         ToggleNarrowed(500, "400/70", 70, 70),
         FRAMENOTE{500, 70},
         70},
        {"resized to a strip of another width",
         WithNote(80, 400, 70),
         {"/TOGGLE"},
         ToggleNarrowed(80, "400/70", 70, 70),
         FRAMENOTE{80, 70},
         70},
        // The note keeps the width the window system gave, not the one asked.
        {"a smallest width of 90",
         Arranged(400, 90, 0),
         {"/TOGGLE"},
         ToggleNarrowed(400, "none", 70, 90, 90),
         FRAMENOTE{400, 90},
         90},
        {"narrowed to its smallest width",
         WithNote(90, 400, 90, 90),
         {"/TOGGLE"},
         ToggleWidened(90, 400),
         FRAMENOTE{0, 0},
         400},
        {"a note of no width",
         WithNote(70, -5, 70),
         {"/TOGGLE"},
         ToggleNarrowed(70, "-5/70", 70, 70),
         FRAMENOTE{70, 70},
         70},
    };
    for (const ToggleCase& c : cases) {
        EXPECT_EQ(Relayout(c.desktop, c.args), c.expected) << c.what;
        SimWindow frame = SimWindowState(kPmFrame);
        EXPECT_EQ(frame.cx, c.widthAfter) << c.what;
        EXPECT_EQ(frame.x, 100) << c.what; // the lower-left corner stays
        EXPECT_EQ(frame.y, 50) << c.what;
        EXPECT_EQ(frame.cy, 300) << c.what;
        EXPECT_EQ(SimFrameNote().cxBefore, c.noteAfter.cxBefore) << c.what;
        EXPECT_EQ(SimFrameNote().cxAfter, c.noteAfter.cxAfter) << c.what;
        EXPECT_EQ(SimActiveWindow(), kPmFrame) << c.what;
    }
}

TEST(Relayout, ToggleRunsAfterOneAnother) {
    // Each run starts from what the last one left: narrowed, widened back,
    // resized by the user, narrowed from there, widened back to that.
    SimDesktop desktop = Arranged(400, 0, 0);
    // The width the user drags the frame to before each run, where 0 means it was left alone. The
    // notes go from 400/70 to 0/0 to 550/70 and back to 0/0, which gives the widths in the next
    // line.
    const int32_t userWidths[] = {0, 0, 550, 0};
    const int32_t widths[] = {70, 400, 70, 550};
    for (size_t run = 0; run < 4; run++) {
        if (userWidths[run] != 0) {
            desktop.frameCx = userWidths[run];
        }
        Relayout(desktop, {"/TOGGLE"});
        EXPECT_EQ(SimWindowState(kPmFrame).cx, widths[run]) << "run " << run;
        EXPECT_EQ(SimWindowState(kPmFrame).x, 100) << "run " << run;
        // Relayout resets the simulation from this description on each run, so the width and the
        // note must be carried over by hand. Without these two lines each run would start with no
        // note and narrow.
        desktop.frameCx = SimWindowState(kPmFrame).cx;
        desktop.frameNote = SimFrameNote();
    }
}

TEST(Relayout, RestoreOutranksToggleAndLeavesTheNote) {
    SimDesktop desktop = WithNote(70, 400, 70);
    // The same calls as a plain restore: the note is neither asked for nor written, so its 400 is
    // still there afterwards.
    const Calls restored = Join({LookUps(70, 300, 20),
                                 {"WinQueryWindowPos(frame) = 70x300"},
                                 Resize(1024, 300, 1024),
                                 Fit(1024, 300, 20),
                                 {kActivate}});
    EXPECT_EQ(Relayout(desktop, {"/TOGGLE", "/RESTORE"}), restored);
    EXPECT_EQ(SimFrameNote().cxBefore, 400);
}

TEST(Relayout, ToggleRunsToTheEndWithoutAFrame) {
    SimDesktop desktop;
    desktop.hasFrame = false;
    Calls calls = Relayout(desktop, {"/TOGGLE"});
    // The 16 calls of a run without a frame plus the two for the note. With no note found the
    // toggle takes the narrowing path, and both widths it tries to keep are 0 because the queries
    // failed.
    ASSERT_EQ(calls.size(), 18u);
    EXPECT_EQ(calls[7], "WinQueryFrameNote(null) = none");
    EXPECT_EQ(calls[16], "WinSetFrameNote(null, 0, 0) = fail");
    EXPECT_EQ(calls[17], "WinSetWindowPos(null, 0, 0, 0, 0, 0, 0x80) = fail");
}

struct ProcessResult {
    // Is -1 when the pipes could not be made or the program did not exit normally, for example
    // when a signal ended it, so it can't be mistaken for the expected 0 or 1.
    int exitCode;
    std::string output; // standard output
    std::string errors; // standard error
};

// Reads until end of file or an error and then closes the descriptor, so the caller must not use
// or close it again. End of file comes only once every copy of the pipe's write end is closed.
std::string ReadAll(int fd) {
    std::string text;
    char chunk[256];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

// Runs the whole program, linked with the simulated desktop, as a process.
// What it writes is small enough for both pipes to hold it.
ProcessResult RunProgram(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        return {-1, "pipe failed", ""};
    }
    pid_t pid = fork();
    if (pid == 0) {
        // In the child, standard output and standard error now lead into the two pipes, and the
        // new program inherits them that way.
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> argv = {const_cast<char*>(DESKSLIM_SIM_PROGRAM)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        // execv finds the end of the arguments by this null pointer, as it gets no count.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if the program could not be started. _exit leaves without running the exit
        // handlers or flushing the buffers copied from the test process, and 127 differs from the
        // codes the tests expect.
        _exit(127);
    }
    // The parent has to give up its own write ends before reading, or ReadAll would wait forever
    // for an end of file.
    close(out[1]);
    close(err[1]);
    std::string output = ReadAll(out[0]);
    std::string errors = ReadAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output, errors};
}

// 1 is the exit code of an ordinary run, whether its options were known, unknown or malformed.
// Without --verbose nothing is printed either way.
TEST(Program, EndsWithOneAndSaysNothing) {
    const std::vector<std::string> cases[] = {
        {},
        {"/SIZE:120"},
        {"/RESTORE"},
        {"/Q"},
        {"abc"},
        {""},
        {"/SIZE:-5"},
        {"/LANG:/JPN", "/B", "/NT"},
        {std::string(1000, '-')},
    };
    for (const std::vector<std::string>& args : cases) {
        ProcessResult run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 1) << (args.empty() ? "no arguments" : args[0]);
        EXPECT_EQ(run.output, "") << (args.empty() ? "no arguments" : args[0]);
        EXPECT_EQ(run.errors, "") << (args.empty() ? "no arguments" : args[0]);
    }
}

// With --verbose the run tells what it did with the command line on
// standard error, wherever the option stands, and still ends with 1.
TEST(Program, VerboseTellsWhatItIgnoredOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> told;
    };
    // Values are shown in upper case, so "x" is reported as X, and the escape character is shown
    // as a question mark, which keeps it from acting on a terminal. An empty list asks for no
    // particular message, only for the exit code and an empty standard output.
    const Case cases[] = {
        {{"-v", "/Q"},
         {"deskslim: ignored the option /Q: not one of deskslim's (deskslim --help)"}},
        {{"abc", "--verbose"}, {"deskslim: ignored the argument abc: deskslim takes options only"}},
        {{"/V", "--size=x"}, {"deskslim: ignored --size X: not a number of pixels"}},
        {{"/V", "--size"}, {}},
        {{"--size", "-v"}, {"deskslim: ignored --size: no number follows it"}},
        {{"/V", "--size", "\x1b[2J"}, {"deskslim: ignored --size ?[2J: not a number of pixels"}},
    };
    for (const Case& c : cases) {
        ProcessResult run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(run.output, "") << c.args[0] << " " << c.args[1];
        for (const std::string& line : c.told) {
            // The added newline makes sure the message ends where expected. Other lines on
            // standard error are allowed.
            EXPECT_NE(run.errors.find(line + "\n"), std::string::npos)
                << c.args[0] << " " << c.args[1] << ": " << run.errors;
        }
        // None of the cases passes an argument with /PATH, so a message naming it would be about
        // something the user never typed.
        EXPECT_EQ(run.errors.find("/PATH"), std::string::npos) << run.errors;
    }
    EXPECT_EQ(RunProgram({"/Q", "abc", "--size=x"}).errors, "");
}

TEST(Program, AnswersHelpAndVersionAndExitsWithZero) {
    const std::string version = std::string(toolVersion) + "desktops: simulated\n";
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the version text begins with the program's name and version.
    EXPECT_EQ(version.rfind("deskslim " DESKSLIM_VERSION "\n", 0), 0u);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string output;
    };
    // The spelling must match exactly, including upper and lower case, and "--help=1" does not
    // count. If both requests are given, the first one decides the answer. Other options may stand
    // before it, as in "/SIZE:120", "--help".
    const Case cases[] = {
        {{"--help"}, 0, toolUsage},
        {{"-h"}, 0, toolUsage},
        {{"/?"}, 0, toolUsage},
        {{"--version"}, 0, version},
        {{"/SIZE:120", "--help"}, 0, toolUsage},
        {{"--version", "--help"}, 0, version},
        {{"-h", "--version"}, 0, toolUsage},
        // Anything else is an ordinary run, as before.
        {{"--HELP"}, 1, ""},
        {{"-H"}, 1, ""},
        {{"/H"}, 1, ""},
        {{"-help"}, 1, ""},
        {{"--help=1"}, 1, ""},
        {{"-?"}, 1, ""},
        {{"--Version"}, 1, ""},
        {{"/VERSION"}, 1, ""},
    };
    for (const Case& c : cases) {
        ProcessResult run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
        EXPECT_EQ(run.output, c.output) << c.args[0];
        EXPECT_EQ(run.errors, "") << c.args[0];
    }
}

// An option that is added or renamed needs its entry in toolUsage and in this list.
TEST(Program, UsageNamesEveryOptionAndTheManual) {
    const std::string usage = toolUsage;
    for (const char* word : {"/SIZE:n", "/RESTORE", "/TOGGLE", "/LANG", "/BEEP", "/NOTASKLIST",
                             "--size=n", "--size n", "--restore", "--toggle", "--verbose", "-v",
                             "--help", "-h", "/?", "--version", "man deskslim"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

} // namespace
