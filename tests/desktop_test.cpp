// The PM layer of the real desktops (platform/desktop.cpp) on desktops of
// the test's own: where a toggle's note is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop.h"
#include "platform/pm.h"

namespace {

constexpr HWND kFrame = 0x20;
constexpr HWND kClient = 0x21;

struct Fake {
    uint64_t targetId = 0xabcd;
    DeskRect outer = {100, 200, 400, 300};
    FRAMEMEMORY onWindow = {};
    int remembered = 0;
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
    *frame = DeskFrame{fake.outer, fake.outer};
    return 1;
}
int Area(DeskRect* area) {
    *area = DeskRect{0, 0, 1024, 768};
    return 1;
}
int Place(const DeskRect* outer) {
    fake.outer = *outer;
    return 1;
}
int Activate() {
    return 1;
}
int Recall(FRAMEMEMORY* memory) {
    *memory = fake.onWindow;
    return 1;
}
int Remember(const FRAMEMEMORY* memory) {
    fake.onWindow = *memory;
    fake.remembered++;
    return 1;
}

const Desktop fileDesktop = {"fake-file", "keeps no notes", Open,   Close,
                             FindTarget,  Measure,          Area,   Place,
                             Activate,    nullptr,          nullptr};
const Desktop windowDesktop = {"fake-window", "keeps notes on windows",
                               Open,          Close,
                               FindTarget,    Measure,
                               Area,          Place,
                               Activate,      Recall,
                               Remember};

} // namespace

extern const Desktop* const desktops[] = {&fileDesktop, &windowDesktop, nullptr};
extern const size_t desktopCount = 2;

namespace {

// A private runtime folder for each test, and a session on the named desktop.
class DesktopMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/deskslim-desktop-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime = pattern;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        fake = Fake{};
    }
    void TearDown() override {
        WinTerminate(1);
        std::string command = "rm -rf '" + runtime + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("DESKSLIM_DESKTOP");
    }
    static void Connect(const char* desktop) {
        WinTerminate(1);
        setenv("DESKSLIM_DESKTOP", desktop, 1);
        ASSERT_EQ(WinInitialize(0), 1u);
    }
    std::string Folder() const { return runtime + "/deskslim"; }
    std::string NoteFile() const { return Folder() + "/fake-file-000000000000abcd"; }
    static bool Query(FRAMEMEMORY* memory) { return WinQueryFrameMemory(kFrame, memory) != 0; }
    static bool Set(int32_t before, int32_t after) {
        FRAMEMEMORY memory = {before, after};
        return WinSetFrameMemory(kFrame, &memory) != 0;
    }
    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string runtime;
};

mode_t ModeOf(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool Exists(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0;
}

TEST_F(DesktopMemory, FileKeepsTheNoteForTheTargetAcrossRuns) {
    Connect("fake-file");
    FRAMEMEMORY memory = {};
    EXPECT_FALSE(Query(&memory));
    ASSERT_TRUE(Set(400, 70));
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(NoteFile()), 0600u);

    Connect("fake-file"); // a later run
    ASSERT_TRUE(Query(&memory));
    EXPECT_EQ(memory.cxBefore, 400);
    EXPECT_EQ(memory.cxAfter, 70);

    fake.targetId = 0x1234; // another window has no note
    Connect("fake-file");
    EXPECT_FALSE(Query(&memory));
    fake.targetId = 0xabcd;
    Connect("fake-file");
    EXPECT_TRUE(Query(&memory));

    ASSERT_TRUE(Set(0, 0)); // forgotten: the file goes
    EXPECT_FALSE(Exists(NoteFile()));
    EXPECT_FALSE(Query(&memory));
    EXPECT_TRUE(Set(0, 0));
}

TEST_F(DesktopMemory, FileIsPrivateWhateverTheUmask) {
    mode_t old = umask(0777);
    Connect("fake-file");
    EXPECT_TRUE(Set(400, 70));
    umask(old);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(NoteFile()), 0600u);
}

TEST_F(DesktopMemory, FileHoldsOnlyTwoWidths) {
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
        FRAMEMEMORY memory = {};
        EXPECT_EQ(Query(&memory), c.valid) << "[" << c.text << "]";
    }
    // Widths a desktop cannot have are not kept.
    for (const FRAMEMEMORY& bad :
         {FRAMEMEMORY{0, 70}, FRAMEMEMORY{-1, 70}, FRAMEMEMORY{70, 40000}, FRAMEMEMORY{0, -1}}) {
        EXPECT_FALSE(Set(bad.cxBefore, bad.cxAfter)) << bad.cxBefore << " " << bad.cxAfter;
    }
}

TEST_F(DesktopMemory, FileIsNotKeptWithoutAPrivateFolder) {
    FRAMEMEMORY memory = {};
    // No runtime folder, or one that is not a full path: nothing is kept.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
        if (value == nullptr) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", value, 1);
        }
        Connect("fake-file");
        EXPECT_FALSE(Set(400, 70)) << (value ? value : "unset");
        EXPECT_FALSE(Query(&memory)) << (value ? value : "unset");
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
    EXPECT_FALSE(Query(&memory));
    ASSERT_EQ(unlink(Folder().c_str()), 0);

    if (geteuid() == 0) { // only root can give a folder away
        ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
        WriteFile(NoteFile(), "400 70\n");
        ASSERT_EQ(chown(Folder().c_str(), 12345, 12345), 0);
        EXPECT_FALSE(Query(&memory));
        EXPECT_FALSE(Set(500, 70));
    }
}

TEST_F(DesktopMemory, FileThatIsALinkIsNotFollowed) {
    Connect("fake-file");
    ASSERT_TRUE(Set(400, 70)); // makes the folder
    std::string target = runtime + "/target";
    WriteFile(target, "400 70\n");
    ASSERT_EQ(unlink(NoteFile().c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), NoteFile().c_str()), 0);
    FRAMEMEMORY memory = {};
    EXPECT_FALSE(Query(&memory));
    EXPECT_TRUE(Set(500, 70)); // replaces the link, not what it points to
    std::ifstream kept(target);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "400 70\n");
    EXPECT_EQ(ModeOf(NoteFile()), 0600u);
}

TEST_F(DesktopMemory, DesktopThatKeepsNotesOnWindowsIsAsked) {
    Connect("fake-window");
    FRAMEMEMORY memory = {};
    EXPECT_FALSE(Query(&memory)); // a note of zeros is none
    ASSERT_TRUE(Set(400, 70));
    EXPECT_EQ(fake.onWindow.cxBefore, 400);
    EXPECT_EQ(fake.onWindow.cxAfter, 70);
    ASSERT_TRUE(Query(&memory));
    EXPECT_EQ(memory.cxBefore, 400);
    ASSERT_TRUE(Set(0, 0));
    EXPECT_EQ(fake.remembered, 2);
    EXPECT_EQ(fake.onWindow.cxBefore, 0);
    EXPECT_FALSE(Exists(Folder())); // no file for such a desktop

    fake.onWindow = FRAMEMEMORY{-3, 70}; // what the window holds is checked
    EXPECT_FALSE(Query(&memory));
    EXPECT_FALSE(Set(40000, 70));
    EXPECT_EQ(fake.remembered, 2);
}

TEST_F(DesktopMemory, OnlyTheFrameHasANote) {
    FRAMEMEMORY memory = {400, 70};
    EXPECT_EQ(WinSetFrameMemory(kFrame, &memory), 0); // not connected
    EXPECT_EQ(WinQueryFrameMemory(kFrame, &memory), 0);
    Connect("fake-window");
    EXPECT_EQ(WinSetFrameMemory(kClient, &memory), 0);
    EXPECT_EQ(WinQueryFrameMemory(kClient, &memory), 0);
    EXPECT_EQ(WinSetFrameMemory(kFrame, nullptr), 0);
    EXPECT_EQ(WinQueryFrameMemory(kFrame, nullptr), 0);
    EXPECT_EQ(fake.remembered, 0);
}

} // namespace
