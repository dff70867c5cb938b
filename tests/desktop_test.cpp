// The PM layer of the real desktops (platform/desktop.cpp) on desktops of
// the test's own: PM's coordinates on the desktop's, and where a toggle's
// note is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/deadline.h"
#include "platform/desktop.h"
#include "platform/handles.h"
#include "platform/pm.h"
#include "platform/tell.h"

namespace {

// Each test process is a desktop of its own, with a lock of its own: tests
// side by side do not wait for each other.
const bool ownDesktop = [] {
    return setenv("DISPLAY", (":test-" + std::to_string(getpid())).c_str(), 1) == 0;
}();

struct Fake {
    uint64_t targetId = 0xabcd;
    DeskRect area = {0, 0, 1024, 768};
    bool hasArea = true;
    DeskRect outer = {100, 200, 400, 300};
    DeskRect inner = {100, 200, 400, 300};
    FRAMENOTE onWindow = {};
    int notesKept = 0;
    int measured = 0;
    int placed = 0;
    int activated = 0;
    // What the next place makes of the frame it is asked for: taken as
    // asked, refused (its frame left as it was), or held to a least width.
    bool refuses = false;
    int32_t leastWidth = 0;
    int refusedPlace = 0;     // the one place, counted from 1, that is refused
    int32_t refusedWidth = 0; // the width that refusal gives the frame; 0: it stays
};
Fake fake;

int Open(int /*forced*/) {
    return 1;
}
void Close() {}
int FindTarget(uint64_t* id) {
    *id = fake.targetId;
    return 1;
}
int Measure(DeskFrame* frame) {
    *frame = DeskFrame{fake.outer, fake.inner};
    fake.measured++;
    return 1;
}
int Area(const DeskFrame* /*target*/, DeskRect* area) {
    *area = fake.area;
    return fake.hasArea ? 1 : 0;
}
int Place(const DeskRect* outer, DeskFrame* confirmed) {
    fake.placed++;
    if (fake.refuses || fake.placed == fake.refusedPlace) {
        fake.outer.width = fake.refusedWidth != 0 ? fake.refusedWidth : fake.outer.width;
        return 0;
    }
    fake.outer = *outer;
    fake.outer.width = std::max(outer->width, fake.leastWidth);
    *confirmed = DeskFrame{fake.outer, fake.inner};
    return 1;
}
int Activate() {
    fake.activated++;
    return 1;
}
int ReadNote(FRAMENOTE* note) {
    *note = fake.onWindow;
    return 1;
}
int KeepNote(const FRAMENOTE* note) {
    fake.onWindow = *note;
    fake.notesKept++;
    return 1;
}

const Desktop fileDesktop = {
    .name = "fake-file",
    .description = "keeps no notes",
    .open = Open,
    .close = Close,
    .findTarget = FindTarget,
    .describe = nullptr,
    .measure = Measure,
    .desktopArea = Area,
    .place = Place,
    .activate = Activate,
    .readNote = nullptr,
    .keepNote = nullptr,
};
// A desktop that is never there, and says why.
int OpenNever(int /*forced*/) {
    return TellWhy("it is never there");
}
const Desktop absentDesktop = [] {
    Desktop desktop = fileDesktop;
    desktop.name = "fake-absent";
    desktop.description = "never there";
    desktop.open = OpenNever;
    return desktop;
}();
// The same desktop, keeping notes on its windows.
const Desktop windowDesktop = [] {
    Desktop desktop = fileDesktop;
    desktop.name = "fake-window";
    desktop.description = "keeps notes on windows";
    desktop.readNote = ReadNote;
    desktop.keepNote = KeepNote;
    return desktop;
}();

} // namespace

// Found by gtest beside DeskRect, in the global namespace.
bool operator==(const DeskRect& a, const DeskRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
std::ostream& operator<<(std::ostream& out, const DeskRect& r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

extern const Desktop* const desktops[] = {&absentDesktop, &fileDesktop, &windowDesktop, nullptr};
extern const size_t desktopCount = 3;

namespace {

void ConnectTo(const char* desktop) {
    WinTerminate(1);
    setenv("DESKSLIM_DESKTOP", desktop, 1);
    ASSERT_EQ(WinInitialize(0), 1u);
}

struct PmRect {
    int32_t x, y, cx, cy;
};

PmRect Query(HWND hwnd) {
    SWP swp = {};
    EXPECT_EQ(WinQueryWindowPos(hwnd, &swp), 1) << hwnd;
    EXPECT_EQ(swp.hwnd, hwnd);
    return {swp.x, swp.y, swp.cx, swp.cy};
}

void ExpectPm(const PmRect& got, const PmRect& want, const char* what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.cx, want.cx) << what;
    EXPECT_EQ(got.cy, want.cy) << what;
}

// The caller's runtime folder is never touched: no lock, no note.
class DesktopCoordinates : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = Fake{};
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        WinTerminate(1);
        unsetenv("DESKSLIM_DESKTOP");
    }
};

// PM's origin is the desktop window's lower-left corner, y up; the
// desktop's is the top-left corner of the whole screen area, y down. The
// client and the title bar are placed within the frame.
TEST_F(DesktopCoordinates, QueriesFlipTheDesktopsRectanglesIntoPm) {
    struct Case {
        const char* name;
        DeskRect area, outer, inner;
        PmRect desktop, frame, client, titleBar;
    };
    const Case cases[] = {
        {"decorated frame on a monitor at 0,0",
         {0, 0, 1024, 768},
         {100, 200, 400, 300},
         {104, 230, 392, 266},
         {0, 0, 1024, 768},
         {100, 268, 400, 300},
         {4, 4, 392, 266},
         {0, 270, 400, 30}},
        {"monitor right of and below another",
         {1920, 100, 1280, 1024},
         {2000, 300, 400, 300},
         {2000, 320, 400, 280},
         {0, 0, 1280, 1024},
         {80, 524, 400, 300},
         {0, 0, 400, 280},
         {0, 280, 400, 20}},
        {"frame filling the monitor",
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         {0, 600, 800, 0}},
        {"frame reaching past the monitor's edges",
         {0, 0, 800, 600},
         {-50, 500, 300, 200},
         {-50, 500, 300, 200},
         {0, 0, 800, 600},
         {-50, -100, 300, 200},
         {0, 0, 300, 200},
         {0, 200, 300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.area = c.area;
        fake.outer = c.outer;
        fake.inner = c.inner;
        ConnectTo("fake-file");
        ExpectPm(Query(kPmDesktopWindow), c.desktop, "desktop window");
        ExpectPm(Query(kPmFrame), c.frame, "frame");
        ExpectPm(Query(kPmClient), c.client, "client");
        ExpectPm(Query(kPmTitleBar), c.titleBar, "title bar");
    }
}

// A resize keeps the frame's lower-left corner, but a frame at least as
// wide as before lies inside the desktop window from side to side, moved
// across as little as it takes (a narrowed one stays where it is); a move
// puts that corner at (x, y) of the desktop window. Whatever is asked stays
// within the extent limit, and sizes at 1 or more.
TEST_F(DesktopCoordinates, PlacingTheFrameKeepsOrMovesItsLowerLeftCorner) {
    constexpr int32_t kMax = 32767;
    struct Case {
        const char* name;
        DeskRect area;
        int32_t x, y, cx, cy;
        uint32_t flags;
        DeskRect want; // what the desktop is asked for; outer unchanged: not asked
    };
    const DeskRect outer = {100, 200, 400, 300}; // lower-left corner at (100, 500)
    const DeskRect monitor = {1920, 100, 1280, 1024};
    const Case cases[] = {
        {"narrower", {0, 0, 1024, 768}, 0, 0, 70, 300, SWP_SIZE, {100, 200, 70, 300}},
        {"lower: the top moves down",
         {0, 0, 1024, 768},
         0,
         0,
         70,
         250,
         SWP_SIZE,
         {100, 250, 70, 250}},
        {"taller: the top moves up",
         {0, 0, 1024, 768},
         0,
         0,
         400,
         450,
         SWP_SIZE,
         {100, 50, 400, 450}},
        {"position ignored without SWP_MOVE",
         {0, 0, 1024, 768},
         9,
         9,
         70,
         300,
         SWP_SIZE,
         {100, 200, 70, 300}},
        {"moved", {0, 0, 1024, 768}, 10, 20, 0, 0, SWP_MOVE, {10, 448, 400, 300}},
        {"moved on an offset monitor", monitor, 10, 20, 0, 0, SWP_MOVE, {1930, 804, 400, 300}},
        {"moved and sized", monitor, 0, 0, 70, 200, SWP_MOVE | SWP_SIZE, {1920, 924, 70, 200}},
        {"size 0 and below", {0, 0, 1024, 768}, 0, 0, 0, -5, SWP_SIZE, {100, 499, 1, 1}},
        {"size past the limit: at the desktop window's left edge",
         {0, 0, 1024, 768},
         0,
         0,
         100000,
         INT32_MAX,
         SWP_SIZE,
         {0, 500 - kMax, kMax, kMax}},
        {"move past the limit",
         {0, 0, 1024, 768},
         INT32_MAX,
         INT32_MIN,
         0,
         0,
         SWP_MOVE,
         {kMax, kMax - 300, 400, 300}},
        {"move before the limit",
         monitor,
         INT32_MIN,
         INT32_MAX,
         0,
         0,
         SWP_MOVE,
         {-kMax, -kMax, 400, 300}},
        {"top cut at the limit",
         {0, 0, 1024, 768},
         0,
         -32000,
         400,
         2000,
         SWP_MOVE | SWP_SIZE,
         {0, kMax - 2000, 400, 2000}},
        {"widened past the right edge: moved left just enough",
         {0, 0, 1024, 768},
         0,
         0,
         1000,
         300,
         SWP_SIZE,
         {24, 200, 1000, 300}},
        {"widened past the right edge of an offset monitor",
         {-500, 100, 580, 1024},
         0,
         0,
         500,
         300,
         SWP_SIZE,
         {-420, 200, 500, 300}},
        {"widened wider than the desktop window: stops at its left edge",
         {50, 0, 500, 768},
         0,
         0,
         600,
         300,
         SWP_SIZE,
         {50, 200, 600, 300}},
        {"widened wider than the desktop window from left of it: at its left edge",
         {150, 0, 400, 768},
         0,
         0,
         500,
         300,
         SWP_SIZE,
         {150, 200, 500, 300}},
        {"restored from under a panel on the left: moved right out of it",
         {140, 0, 884, 768},
         0,
         0,
         884,
         300,
         SWP_SIZE,
         {140, 200, 884, 300}},
        {"widened from a monitor on the left: moved right onto its own",
         {300, 0, 1280, 768},
         0,
         0,
         1000,
         300,
         SWP_SIZE,
         {300, 200, 1000, 300}},
        {"as wide as before, partly left of the desktop window: moved in",
         {150, 0, 874, 768},
         0,
         0,
         400,
         300,
         SWP_SIZE,
         {150, 200, 400, 300}},
        {"narrowed while left of the desktop window: kept",
         {150, 0, 874, 768},
         0,
         0,
         70,
         300,
         SWP_SIZE,
         {100, 200, 70, 300}},
        {"widened within the desktop window: kept",
         {0, 0, 1024, 768},
         0,
         0,
         924,
         300,
         SWP_SIZE,
         {100, 200, 924, 300}},
        {"narrowed while past the right edge: kept",
         {0, 0, 300, 768},
         0,
         0,
         350,
         300,
         SWP_SIZE,
         {100, 200, 350, 300}},
        {"moved and widened past the edge: as asked",
         {0, 0, 1024, 768},
         900,
         268,
         400,
         300,
         SWP_MOVE | SWP_SIZE,
         {900, 200, 400, 300}},
        {"the same size: nothing asked", {0, 0, 1024, 768}, 0, 0, 400, 300, SWP_SIZE, outer},
        {"the same place: nothing asked", {0, 0, 1024, 768}, 100, 268, 0, 0, SWP_MOVE, outer},
        {"neither size nor move", {0, 0, 1024, 768}, 1, 2, 3, 4, SWP_ZORDER, outer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = Fake{};
        fake.area = c.area;
        fake.outer = outer;
        fake.inner = outer;
        ConnectTo("fake-file");
        EXPECT_EQ(WinSetWindowPos(kPmFrame, HWND_TOP, c.x, c.y, c.cx, c.cy, c.flags), 1);
        EXPECT_EQ(fake.outer, c.want);
        bool asked = !(c.want == outer);
        EXPECT_EQ(fake.placed, asked ? 1 : 0);
        EXPECT_EQ(fake.activated, 0);
    }
}

TEST_F(DesktopCoordinates, ClientAndTitleBarAreLaidOutByOthers) {
    ConnectTo("fake-file");
    for (HWND hwnd : {kPmClient, kPmTitleBar}) {
        EXPECT_EQ(WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 10, 10, SWP_SIZE | SWP_MOVE), 1) << hwnd;
    }
    EXPECT_EQ(fake.placed, 0);
    EXPECT_EQ(WinSetWindowPos(kPmDesktopWindow, HWND_TOP, 0, 0, 10, 10, SWP_SIZE), 0);
    EXPECT_EQ(WinSetWindowPos(kPmFrame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE), 1);
    EXPECT_EQ(fake.placed, 0);
    EXPECT_EQ(fake.activated, 1);
    EXPECT_EQ(WinSetWindowPos(kPmFrame, HWND_TOP, 0, 0, 70, 300, SWP_SIZE | SWP_ACTIVATE), 1);
    EXPECT_EQ(fake.outer, (DeskRect{100, 200, 70, 300}));
    EXPECT_EQ(fake.activated, 2);
}

// A run measures the target once: every query after a place reads the frame
// that place confirmed, and only a refused place has it measured again.
TEST_F(DesktopCoordinates, TheFrameIsMeasuredOncePerRunAndConfirmedByEachPlace) {
    struct Case {
        const char* name;
        bool refuses;
        int32_t leastWidth;
        int32_t queried; // the frame's width each query after the places gives
        int measures;
    };
    const Case cases[] = {
        {"taken as asked", false, 0, 70, 1},
        {"held to a least width", false, 50, 70, 1},
        {"refused", true, 0, 400, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = Fake{};
        fake.refuses = c.refuses;
        fake.leastWidth = c.leastWidth;
        ConnectTo("fake-file");
        // The narrowing's own calls: the desktop window, the frame and its
        // title bar, then each step and the query after it.
        Query(kPmDesktopWindow);
        Query(kPmFrame);
        Query(kPmTitleBar);
        WinSetWindowPos(kPmFrame, HWND_BOTTOM, 0, 0, 10, 300, SWP_SIZE);
        int32_t stepWidth = c.refuses ? 400 : std::max(10, c.leastWidth);
        EXPECT_EQ(Query(kPmFrame).cx, stepWidth);
        WinSetWindowPos(kPmFrame, HWND_BOTTOM, 0, 0, 70, 300, SWP_SIZE);
        EXPECT_EQ(Query(kPmFrame).cx, c.queried);
        EXPECT_EQ(Query(kPmClient).cy, 300);
        EXPECT_EQ(fake.placed, 2);
        EXPECT_EQ(fake.measured, c.measures);
    }
}

// A private runtime folder, $XDG_RUNTIME_DIR while it lives.
struct PrivateRuntime {
    PrivateRuntime() {
        char pattern[] = "/tmp/deskslim-desktop-test-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        path = pattern;
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~PrivateRuntime() {
        std::string command = "rm -rf '" + path + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        unsetenv("XDG_RUNTIME_DIR");
    }
    PrivateRuntime(const PrivateRuntime&) = delete;
    PrivateRuntime& operator=(const PrivateRuntime&) = delete;
    std::string path;
};

// A private runtime folder for each test, and a session on the named desktop.
class DesktopNote : public ::testing::Test {
  protected:
    void SetUp() override { fake = Fake{}; }
    void TearDown() override {
        WinTerminate(1);
        unsetenv("DESKSLIM_DESKTOP");
    }
    static void Connect(const char* desktop) { ConnectTo(desktop); }
    std::string Folder() const { return runtime + "/deskslim"; }
    std::string NoteFile() const { return Folder() + "/fake-file-000000000000abcd"; }
    static bool Query(FRAMENOTE* note) { return WinQueryFrameNote(kPmFrame, note) != 0; }
    static bool Set(int32_t before, int32_t after) {
        FRAMENOTE note = {before, after};
        return WinSetFrameNote(kPmFrame, &note) != 0;
    }
    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    PrivateRuntime folder;
    std::string runtime = folder.path;
};

mode_t ModeOf(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool Exists(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0;
}

TEST_F(DesktopNote, FileKeepsTheNoteForTheTargetAcrossRuns) {
    Connect("fake-file");
    FRAMENOTE note = {};
    EXPECT_FALSE(Query(&note));
    ASSERT_TRUE(Set(400, 70));
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(NoteFile()), 0600u);

    Connect("fake-file"); // a later run
    ASSERT_TRUE(Query(&note));
    EXPECT_EQ(note.cxBefore, 400);
    EXPECT_EQ(note.cxAfter, 70);

    fake.targetId = 0x1234; // another window has no note
    Connect("fake-file");
    EXPECT_FALSE(Query(&note));
    fake.targetId = 0xabcd;
    Connect("fake-file");
    EXPECT_TRUE(Query(&note));

    ASSERT_TRUE(Set(0, 0)); // forgotten: the file goes
    EXPECT_FALSE(Exists(NoteFile()));
    EXPECT_FALSE(Query(&note));
    EXPECT_TRUE(Set(0, 0));
}

TEST_F(DesktopNote, FileIsPrivateWhateverTheUmask) {
    mode_t old = umask(0777);
    Connect("fake-file");
    EXPECT_TRUE(Set(400, 70));
    umask(old);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(NoteFile()), 0600u);
}

TEST_F(DesktopNote, FileHoldsOnlyTwoWidths) {
    Connect("fake-file");
    ASSERT_TRUE(Set(400, 70));
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"32767 1\n", true},     {"400 70", false},     {"400 70\n\n", false}, {"0 70\n", false},
        {"400 0\n", false},      {"40000 70\n", false}, {"-4 70\n", false},    {"+400 70\n", false},
        {"400  70\n", false},    {"400 70 \n", false},  {"", false},           {"x\n", false},
        {"0000400 70\n", false},
    };
    for (const Case& c : cases) {
        WriteFile(NoteFile(), c.text);
        FRAMENOTE note = {};
        EXPECT_EQ(Query(&note), c.valid) << "[" << c.text << "]";
    }
    // Widths a desktop cannot have are not kept.
    for (const FRAMENOTE& bad :
         {FRAMENOTE{0, 70}, FRAMENOTE{-1, 70}, FRAMENOTE{70, 40000}, FRAMENOTE{0, -1}}) {
        EXPECT_FALSE(Set(bad.cxBefore, bad.cxAfter)) << bad.cxBefore << " " << bad.cxAfter;
    }
}

TEST_F(DesktopNote, FileIsNotKeptWithoutAPrivateFolder) {
    FRAMENOTE note = {};
    // No runtime folder, or one that is not a full path: nothing is kept.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
        if (value == nullptr) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", value, 1);
        }
        Connect("fake-file");
        EXPECT_FALSE(Set(400, 70)) << (value ? value : "unset");
        EXPECT_FALSE(Query(&note)) << (value ? value : "unset");
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    // The folder a link to somewhere else, a plain file, or another user's.
    std::string elsewhere = runtime + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), Folder().c_str()), 0);
    Connect("fake-file");
    EXPECT_FALSE(Set(400, 70));
    EXPECT_FALSE(Exists(elsewhere + "/fake-file-000000000000abcd"));
    ASSERT_EQ(unlink(Folder().c_str()), 0);

    WriteFile(Folder(), "400 70\n");
    EXPECT_FALSE(Set(400, 70));
    EXPECT_FALSE(Query(&note));
    ASSERT_EQ(unlink(Folder().c_str()), 0);

    if (geteuid() == 0) { // only root can give a folder away
        ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
        WriteFile(NoteFile(), "400 70\n");
        ASSERT_EQ(chown(Folder().c_str(), 12345, 12345), 0);
        EXPECT_FALSE(Query(&note));
        EXPECT_FALSE(Set(500, 70));
    }
}

TEST_F(DesktopNote, FileThatIsALinkIsNotFollowed) {
    Connect("fake-file");
    ASSERT_TRUE(Set(400, 70)); // makes the folder
    std::string target = runtime + "/target";
    WriteFile(target, "400 70\n");
    ASSERT_EQ(unlink(NoteFile().c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), NoteFile().c_str()), 0);
    FRAMENOTE note = {};
    EXPECT_FALSE(Query(&note));
    EXPECT_TRUE(Set(500, 70)); // replaces the link, not what it points to
    std::ifstream kept(target);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "400 70\n");
    EXPECT_EQ(ModeOf(NoteFile()), 0600u);
}

TEST_F(DesktopNote, DesktopThatKeepsNotesOnWindowsIsAsked) {
    Connect("fake-window");
    FRAMENOTE note = {};
    EXPECT_FALSE(Query(&note)); // a note of zeros is none
    ASSERT_TRUE(Set(400, 70));
    EXPECT_EQ(fake.onWindow.cxBefore, 400);
    EXPECT_EQ(fake.onWindow.cxAfter, 70);
    ASSERT_TRUE(Query(&note));
    EXPECT_EQ(note.cxBefore, 400);
    ASSERT_TRUE(Set(0, 0));
    EXPECT_EQ(fake.notesKept, 2);
    EXPECT_EQ(fake.onWindow.cxBefore, 0);
    EXPECT_FALSE(Exists(Folder() + "/fake-window-000000000000abcd")); // no file for such a desktop

    fake.onWindow = FRAMENOTE{-3, 70}; // what the window holds is checked
    EXPECT_FALSE(Query(&note));
    EXPECT_FALSE(Set(40000, 70));
    EXPECT_EQ(fake.notesKept, 2);
}

// Any program of the session can write a note, on the window or in its
// file: the width a toggle widens back to is never more than the /RESTORE
// width, the desktop window's, whatever the note says.
TEST_F(DesktopNote, NoteReadIsNoWiderThanTheDesktopWindow) {
    struct Case {
        const char* desktop;
        DeskRect area;
        FRAMENOTE kept;
        FRAMENOTE given;
    };
    const DeskRect screen = {0, 0, 1024, 768};
    const DeskRect monitor = {1920, 0, 1280, 1024};
    const Case cases[] = {
        {"fake-file", screen, {32767, 70}, {1024, 70}},
        {"fake-window", screen, {32767, 70}, {1024, 70}},
        {"fake-window", monitor, {1281, 70}, {1280, 70}},
        {"fake-window", monitor, {1280, 70}, {1280, 70}},
        {"fake-file", screen, {400, 70}, {400, 70}},
        {"fake-window", screen, {1, 70}, {1, 70}},
        {"fake-window", screen, {70, 32767}, {70, 32767}}, // the width after is only compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " " + std::to_string(c.kept.cxBefore));
        fake = Fake{};
        fake.area = c.area;
        fake.onWindow = c.kept;
        if (strcmp(c.desktop, "fake-file") == 0) {
            mkdir(Folder().c_str(), 0700);
            WriteFile(NoteFile(), std::to_string(c.kept.cxBefore) + " " +
                                      std::to_string(c.kept.cxAfter) + "\n");
        }
        Connect(c.desktop);
        FRAMENOTE note = {};
        ASSERT_TRUE(Query(&note));
        EXPECT_EQ(note.cxBefore, c.given.cxBefore);
        EXPECT_EQ(note.cxAfter, c.given.cxAfter);
    }
    // With no width to hold it to, the note is none: the toggle narrows.
    fake.hasArea = false;
    Connect("fake-window");
    FRAMENOTE note = {};
    EXPECT_FALSE(Query(&note));
}

TEST_F(DesktopNote, OnlyTheFrameHasANote) {
    FRAMENOTE note = {400, 70};
    EXPECT_EQ(WinSetFrameNote(kPmFrame, &note), 0); // not connected
    EXPECT_EQ(WinQueryFrameNote(kPmFrame, &note), 0);
    Connect("fake-window");
    EXPECT_EQ(WinSetFrameNote(kPmClient, &note), 0);
    EXPECT_EQ(WinQueryFrameNote(kPmClient, &note), 0);
    EXPECT_EQ(WinSetFrameNote(kPmFrame, nullptr), 0);
    EXPECT_EQ(WinQueryFrameNote(kPmFrame, nullptr), 0);
    EXPECT_EQ(fake.notesKept, 0);
}

} // namespace

namespace {

// What a run tells on standard error under --verbose.
class Told : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = Fake{};
        WinTerminate(1);
        unsetenv("XDG_RUNTIME_DIR");
        fflush(stderr);
        saved = dup(STDERR_FILENO);
        file = tmpfile();
        ASSERT_NE(file, nullptr);
        dup2(fileno(file), STDERR_FILENO);
        WinSetVerbose(1);
    }
    void TearDown() override {
        WinTerminate(1);
        WinSetVerbose(0);
        dup2(saved, STDERR_FILENO);
        close(saved);
        fclose(file);
        unsetenv("DESKSLIM_DESKTOP");
    }
    // Everything told since the test began.
    std::string Lines() {
        std::string text;
        rewind(file);
        char chunk[256];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
            text.append(chunk, got);
        }
        return text;
    }
    int saved = -1;
    FILE* file = nullptr;
};

void ExpectTold(const std::string& lines, std::initializer_list<const char*> wanted) {
    for (const char* line : wanted) {
        EXPECT_NE(lines.find(std::string("deskslim: ") + line + "\n"), std::string::npos)
            << "[" << line << "] in:\n"
            << lines;
    }
}

TEST_F(Told, TheChoiceOfTheDesktopAndWhyOthersWerePassedOver) {
    struct Case {
        const char* hint; // DESKSLIM_DESKTOP; null: unset
        std::initializer_list<const char*> told;
    };
    const Case cases[] = {
        {nullptr,
         {"fake-absent: passed over: it is never there", "fake-file: chosen: keeps no notes"}},
        {"fake-absent",
         {"DESKSLIM_DESKTOP=fake-absent: trying fake-absent alone",
          "fake-absent: passed over: it is never there",
          "no desktop could be reached: nothing is changed"}},
        {"FAKE-Window",
         {"DESKSLIM_DESKTOP=FAKE-Window: trying fake-window alone",
          "fake-window: chosen: keeps notes on windows"}},
        // A name deskslim does not know is as none at all.
        {"wayland",
         {"DESKSLIM_DESKTOP=wayland names no desktop of this deskslim (fake-absent, fake-file, "
          "fake-window): ignored",
          "fake-absent: passed over: it is never there", "fake-file: chosen: keeps no notes"}},
    };
    for (const Case& c : cases) {
        WinTerminate(1);
        if (c.hint != nullptr) {
            setenv("DESKSLIM_DESKTOP", c.hint, 1);
        } else {
            unsetenv("DESKSLIM_DESKTOP");
        }
        bool reached = WinInitialize(0) != NULLHANDLE;
        EXPECT_EQ(reached, c.hint == nullptr || strcmp(c.hint, "fake-absent") != 0)
            << (c.hint != nullptr ? c.hint : "unset");
        ExpectTold(Lines(), c.told);
    }
}

TEST_F(Told, TheTargetAndEachAskedAndConfirmedFrame) {
    setenv("DESKSLIM_DESKTOP", "fake-file", 1);
    ASSERT_EQ(WinInitialize(0), 1u);
    ASSERT_EQ(WinQueryWindow(kPmDesktopWindow, QW_PREVTOP), kPmFrame);
    WinSetWindowPos(kPmFrame, HWND_BOTTOM, 0, 0, 70, 300, SWP_SIZE);
    WinSetWindowPos(kPmFrame, NULLHANDLE, 0, 0, 0, 0, SWP_ACTIVATE);
    ExpectTold(Lines(), {"target: window 43981", "frame: is 400x300 at 100,200",
                         "frame: asked 70x300 at 100,200", "frame: confirmed 70x300 at 100,200",
                         "activated"});
}

// A title or an argument reaches the terminal with no character that acts
// on it: controls of C0, DEL and C1 (raw, or as UTF-8) and the marks that
// turn the text's direction become '?', as does every byte that is no
// UTF-8; every other character is left as it was.
TEST_F(Told, CharactersThatActOnTheTerminalAsQuestionMarks) {
    struct Case {
        const char* text;
        const char* told;
    };
    const Case cases[] = {
        {"\x1b]0;owned\x07\x7f", "?]0;owned??"},
        {"\x9b"
         "31m",
         "?31m"}, // a raw C1 byte (Latin-1 CSI)
        {"\xc2\x9b"
         "31m",
         "?31m"},                     // U+009B as UTF-8
        {"\xc2\x80|\xc2\x9f", "?|?"}, // the ends of C1
        {"abc\xe2\x80\xae"
         "cba",
         "abc?cba"},                                                  // U+202E
        {"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "???"},                  // U+061C, U+200E, U+200F
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "????"}, // U+202A..D
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "????"}, // U+2066..9
        // Their neighbours are text: U+00A0, U+200D, U+202F, U+2065, U+206A.
        {"\xc2\xa0\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xc2\xa0\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9 \xf0\x9f\x98\x80",
         "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9 \xf0\x9f\x98\x80"},
        // No UTF-8: an overlong U+009B, a surrogate, a cut character, Latin-1.
        {"\xc1\x9b|\xe0\x82\x9b", "??|???"},
        {"\xed\xa0\x80", "???"},
        {"\xe6\x97", "??"},
        {"caf\xe9", "caf?"},
    };
    for (const Case& c : cases) {
        size_t before = Lines().size();
        WinTell("title \"%s\"", c.text);
        EXPECT_EQ(Lines().substr(before), std::string("deskslim: title \"") + c.told + "\"\n")
            << c.told;
    }
}

// A step refused after an earlier step changed the frame would leave it half
// done: the frame gets back what it had before the run, the note is left
// as it was, and nothing more is changed. A first step refused, a single
// one, and one after which the window took a size of its own near the one
// asked (whole character cells), give nothing back.
TEST_F(Told, AFailedStepAfterAChangeGivesTheFrameBack) {
    setenv("DESKSLIM_DESKTOP", "fake-window", 1);
    struct Case {
        int refused;
        std::vector<int32_t> widths; // asked, in order
        int32_t endWidth;
        int places;
        bool noted;
        int32_t refusedWidth = 0;
    };
    const Case cases[] = {
        {2, {10, 70}, 400, 3, false},      {1, {10, 70}, 70, 2, true}, {1, {1024}, 400, 1, true},
        {2, {10, 70, 120}, 400, 3, false}, // a third step is not asked once given back
        {2, {10, 70}, 66, 2, true, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        fake = Fake{};
        fake.refusedPlace = c.refused;
        fake.refusedWidth = c.refusedWidth;
        fake.onWindow = {500, 50};
        ASSERT_EQ(WinInitialize(0), 1u);
        ASSERT_EQ(WinQueryWindow(kPmDesktopWindow, QW_PREVTOP), kPmFrame);
        for (int32_t width : c.widths) {
            WinSetWindowPos(kPmFrame, HWND_BOTTOM, 0, 0, width, 300, SWP_SIZE);
        }
        SWP frame = {};
        ASSERT_EQ(WinQueryWindowPos(kPmFrame, &frame), 1);
        EXPECT_EQ(frame.cx, c.endWidth);
        EXPECT_EQ(fake.outer.width, c.endWidth);
        EXPECT_EQ(fake.placed, c.places);
        FRAMENOTE note = {400, frame.cx};
        EXPECT_EQ(WinSetFrameNote(kPmFrame, &note) != 0, c.noted);
        EXPECT_EQ(fake.onWindow.cxBefore, c.noted ? 400 : 500);
        EXPECT_EQ(WinSetWindowPos(kPmFrame, NULLHANDLE, 0, 0, 0, 0, SWP_ACTIVATE), 1);
        WinTerminate(1);
    }
    ExpectTold(Lines(),
               {"frame: placing failed: the desktop refused",
                "frame: asked back 400x300 at 100,200", "frame: given back 400x300 at 100,200",
                "frame: left as it was before the run",
                "note: left as it was: the frame was given back"});
}

// A run waits for another one that holds the user's lock, and gives up,
// changing nothing, when it would have too little of its deadline left.
TEST_F(Told, TheLockAndHowLongTheRunWaitedForIt) {
    setenv("DESKSLIM_DESKTOP", "fake-file", 1);
    PrivateRuntime runtime;
    ASSERT_EQ(WinInitialize(0), 1u);
    ExpectTold(Lines(), {"lock: taken"});
    std::string lock = runtime.path + "/deskslim/lock";
    int other = open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0); // held by the run
    WinTerminate(1);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0); // let go at its end

    size_t before = Lines().size();
    EXPECT_EQ(WinInitialize(0), NULLHANDLE);
    std::string told = Lines().substr(before);
    EXPECT_EQ(told.rfind("deskslim: lock: gave up after ", 0), 0u) << told;
    EXPECT_NE(told.find(" ms: another deskslim runs; nothing is changed\n"), std::string::npos)
        << told;
    EXPECT_EQ(told.find("chosen"), std::string::npos) << told; // no desktop was opened
    FRAMENOTE note = {400, 70};
    EXPECT_EQ(WinQueryWindow(kPmDesktopWindow, QW_PREVTOP), NULLHANDLE);
    EXPECT_EQ(WinSetFrameNote(kPmFrame, &note), 0);
    EXPECT_EQ(fake.placed + fake.activated, 0);

    ASSERT_EQ(flock(other, LOCK_UN), 0);
    close(other);
    EXPECT_EQ(WinInitialize(0), 1u);
}

// The abstract name a run took, as it told it; empty when it took none.
std::string NameTaken(const std::string& told) {
    static const std::string kTaken = "as the abstract name ";
    size_t at = told.find(kTaken);
    if (at == std::string::npos) {
        return "";
    }
    at += kTaken.size();
    return told.substr(at, told.find(',', at) - at);
}

sockaddr_un AbstractAddress(const std::string& name, socklen_t* size) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, name.data(), name.size());
    *size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A socket bound to the abstract name, listening on it when listens is
// true; -1 when the name is taken.
int BindName(const std::string& name, bool listens) {
    socklen_t size = 0;
    sockaddr_un address = AbstractAddress(name, &size);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (listens && listen(fd, 16) != 0)) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    return fd;
}

// Without a folder of the user's own, the lock is an abstract name of the
// user's and the desktop's: held while the run lasts, waited for by a run
// beside it, let go at the end.
TEST_F(Told, WithoutARuntimeFolderTheLockIsAnAbstractName) {
    setenv("DESKSLIM_DESKTOP", "fake-file", 1);
    ASSERT_EQ(WinInitialize(0), 1u);
    std::string told = Lines();
    EXPECT_EQ(told.rfind("deskslim: lock: taken as the abstract name deskslim-", 0), 0u) << told;
    EXPECT_NE(told.find(", since $XDG_RUNTIME_DIR is unset\n"), std::string::npos) << told;
    std::string name = NameTaken(told);
    ASSERT_EQ(name.rfind("deskslim-" + std::to_string(geteuid()) + "-", 0), 0u) << name;
    EXPECT_EQ(BindName(name, false), -1); // held by the run
    WinTerminate(1);
    int holder = BindName(name, true); // let go: another run of this user's takes it
    ASSERT_GE(holder, 0);

    size_t before = Lines().size();
    int64_t start = DeadlineNowMs();
    EXPECT_EQ(WinInitialize(0), NULLHANDLE);
    told = Lines().substr(before);
    EXPECT_GE(DeadlineNowMs() - start, DEADLINE_RUN_MS / 2 - 50);
    EXPECT_EQ(told.rfind("deskslim: lock: gave up after ", 0), 0u) << told;

    // A run waits for the holder to end.
    std::thread ending([holder] {
        usleep(200 * 1000);
        close(holder);
    });
    before = Lines().size();
    EXPECT_EQ(WinInitialize(0), 1u);
    ending.join();
    told = Lines().substr(before);
    EXPECT_EQ(told.rfind("deskslim: lock: taken after waiting ", 0), 0u) << told;
    EXPECT_EQ(NameTaken(told), name);

    // Another desktop of the user's has a lock of its own.
    WinTerminate(1);
    setenv("DISPLAY", (std::string(getenv("DISPLAY")) + ".other").c_str(), 1);
    before = Lines().size();
    ASSERT_EQ(WinInitialize(0), 1u);
    std::string other = NameTaken(Lines().substr(before));
    EXPECT_FALSE(other.empty());
    EXPECT_NE(other, name);
}

// A name that is not a run's of this user cannot stop the run: held by
// another user, or bound with no one listening, it is told and passed over.
TEST_F(Told, AnAbstractNameHeldByAnotherIsPassedOver) {
    setenv("DESKSLIM_DESKTOP", "fake-file", 1);
    ASSERT_EQ(WinInitialize(0), 1u);
    std::string name = NameTaken(Lines());
    WinTerminate(1);
    ASSERT_FALSE(name.empty());

    int silent = BindName(name, false);
    ASSERT_GE(silent, 0);
    size_t before = Lines().size();
    int64_t start = DeadlineNowMs();
    EXPECT_EQ(WinInitialize(0), 1u);
    EXPECT_LT(DeadlineNowMs() - start, DEADLINE_RUN_MS / 2);
    ExpectTold(Lines().substr(before),
               {("lock: none: the name " + name +
                 " is held by a socket that no run listens on, so runs at the same time are not "
                 "kept apart (no lock file: $XDG_RUNTIME_DIR is unset)")
                    .c_str()});
    WinTerminate(1);
    close(silent);

    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's holder needs root";
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t other = fork();
    if (other == 0) { // another user, listening on the name
        char done = setgid(65534) == 0 && setuid(65534) == 0 && BindName(name, true) >= 0 ? 1 : 0;
        (void)!write(ready[1], &done, 1);
        pause();
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    ASSERT_EQ(done, 1);
    before = Lines().size();
    start = DeadlineNowMs();
    EXPECT_EQ(WinInitialize(0), 1u);
    EXPECT_LT(DeadlineNowMs() - start, DEADLINE_RUN_MS / 4);
    ExpectTold(Lines().substr(before), {("lock: none: the name " + name +
                                         " is held by user 65534, so runs at the same time are "
                                         "not kept apart (no lock file: $XDG_RUNTIME_DIR is "
                                         "unset)")
                                            .c_str()});
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

// Each way the lock's file cannot be had is told as what it is, and the
// abstract name is the lock instead; a runtime folder that others can write
// in (/tmp) gets nothing made in it.
TEST_F(Told, WhyTheLockFileCannotBeHad) {
    setenv("DESKSLIM_DESKTOP", "fake-file", 1);
    PrivateRuntime runtime;
    const std::string& r = runtime.path;
    const std::string folder = r + "/deskslim";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string told;
    };
    const Case cases[] = {
        {"a FIFO", [&] { mkfifo((folder + "/lock").c_str(), 0600); }, folder + "/lock is a FIFO"},
        {"a link", [&] { (void)!symlink("/dev/null", (folder + "/lock").c_str()); },
         folder + "/lock is a symbolic link"},
        {"a folder", [&] { mkdir((folder + "/lock").c_str(), 0700); },
         folder + "/lock is a folder"},
        {"deskslim a link",
         [&] {
             rmdir(folder.c_str());
             (void)!symlink("/tmp", folder.c_str());
         },
         folder + " is a symbolic link"},
        {"deskslim a file",
         [&] {
             rmdir(folder.c_str());
             std::ofstream(folder) << "";
         },
         folder + " is a file"},
        {"a runtime folder others write in", [&] { chmod(r.c_str(), 01777); },
         "$XDG_RUNTIME_DIR=" + r + ": other users can write in it"},
        {"no runtime folder", [&] { setenv("XDG_RUNTIME_DIR", (r + "/none").c_str(), 1); },
         "$XDG_RUNTIME_DIR=" + r + "/none: No such file or directory"},
        {"a relative runtime folder", [&] { setenv("XDG_RUNTIME_DIR", "run/user", 1); },
         "$XDG_RUNTIME_DIR=run/user is no absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string command = "rm -rf '" + folder;
        command += "' && chmod 700 '" + r + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        setenv("XDG_RUNTIME_DIR", r.c_str(), 1);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        c.make();
        size_t before = Lines().size();
        ASSERT_EQ(WinInitialize(0), 1u);
        std::string told = Lines().substr(before);
        EXPECT_NE(told.find(", since " + c.told + "\n"), std::string::npos) << told;
        EXPECT_FALSE(NameTaken(told).empty()) << told;
        WinTerminate(1);
    }
    // Nothing is made in a folder that others can write in.
    ASSERT_EQ(system(("rm -rf '" + folder + "' && chmod 1777 '" + r + "'").c_str()), 0);
    setenv("XDG_RUNTIME_DIR", r.c_str(), 1);
    ASSERT_EQ(WinInitialize(0), 1u);
    FRAMENOTE note = {400, 70};
    EXPECT_EQ(WinSetFrameNote(kPmFrame, &note), 0);
    WinTerminate(1);
    EXPECT_FALSE(Exists(folder));
    chmod(r.c_str(), 0700);
    struct stat tmp = {};
    if (stat("/tmp/deskslim", &tmp) != 0) {
        setenv("XDG_RUNTIME_DIR", "/tmp", 1);
        ASSERT_EQ(WinInitialize(0), 1u);
        WinTerminate(1);
        EXPECT_FALSE(Exists("/tmp/deskslim"));
    }
}

} // namespace

namespace {

// The session's names as a desktop session sets them, one of them or none.
TEST(DeskSession, NamesOneOfTheColonSeparatedNamesInAnyCase) {
    struct Case {
        const char* names; // XDG_CURRENT_DESKTOP; null: unset
        bool gnome;
    };
    const Case cases[] = {
        {"GNOME", true},    {"ubuntu:GNOME", true},
        {"gnome", true},    {"GNOME-Classic:GNOME", true},
        {"::GNOME:", true}, {"GNOME-Flashback", false},
        {"KDE", false},     {"XGNOME", false},
        {"GNOM", false},    {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        if (c.names != nullptr) {
            setenv("XDG_CURRENT_DESKTOP", c.names, 1);
        } else {
            unsetenv("XDG_CURRENT_DESKTOP");
        }
        EXPECT_EQ(DeskSessionIs("GNOME"), c.gnome) << (c.names != nullptr ? c.names : "unset");
    }
    unsetenv("XDG_CURRENT_DESKTOP");
}

} // namespace
