/*
 * Checks how list variables, the boot drive and the system directories are turned into paths, and
 * how each lookup treats a destination that is too small. The calls go through Locate, which
 * supplies a marked buffer and reports the result, the text and whether the size was respected;
 * only the null-argument test calls the routines directly. Variables are changed through the
 * fixture's Set and Unset, which put the earlier values back after each test, while drive data
 * comes from a simulated desktop installed with SimReset.
 */
#include <string>

#include "common/locations.h"
#include "platform/sim/sim.h"
#include "support.h"

namespace {

constexpr char kUntouched = '#';

struct Located {
    int result;
    std::string text; // what dest holds, up to its NUL, or "#..." when untouched
    bool withinSize;  // nothing written at or past dest[size]
};

// Call takes only a destination and a size, so routines with more arguments are wrapped in a
// lambda that binds the rest. Size must not exceed the 64 bytes of the buffer.
template <typename Call> Located Locate(uint32_t size, Call call) {
    char dest[64];
    memset(dest, kUntouched, sizeof dest);
    int result = call(dest, size);
    bool within = true;
    // With size 0 the whole buffer is out of bounds, so even a lone NUL at dest[0] counts as a
    // write too far.
    for (size_t i = size; i < sizeof dest; i++) {
        within = within && dest[i] == kUntouched;
    }
    // Only the first byte decides whether dest was untouched, so an expected text must not begin
    // with '#'. strnlen keeps the read inside size when no NUL was written.
    std::string text = dest[0] == kUntouched ? "#" : std::string(dest, strnlen(dest, size));
    return {result, text, within};
}

Located Element(const char* name, uint16_t index, uint32_t size) {
    return Locate(size, [&](char* d, uint32_t s) { return GetEnvListElement(name, index, d, s); });
}

Located Dir(const char* name, uint16_t index, uint32_t size) {
    return Locate(size, [&](char* d, uint32_t s) { return GetEnvListDir(name, index, d, s); });
}

Located System(uint32_t code, uint32_t size) {
    return Locate(size, [&](char* d, uint32_t s) { return GetSystemLocation(code, d, s); });
}

struct LocationCase {
    const char* value; // null: the variable is not set
    // Elements count from 1, and 0 means the first as well. Empty ones count too: in "a;;b" the
    // third element is "b".
    uint16_t index;
    uint32_t size;
    // In the table 0 goes with a delivered text, 1 with a missing element or an empty directory,
    // and 2 with too small a size.
    int elementResult;
    std::string element;
    int dirResult;
    std::string dir;
};

using Locations = EnvironmentTest;

TEST_F(Locations, ListElementsAndDirectories) {
    // A directory needs one byte more than its element: "C:\ONE" fits in 7 bytes with its NUL, but
    // takes 8 once the backslash is added. That extra byte is demanded even if the backslash is
    // already there, so "D:\" is refused at size 4 and accepted at 5.
    const LocationCase cases[] = {
        {"C:\\ONE;D:\\TWO", 0, 32, 0, "C:\\ONE", 0, "C:\\ONE\\"},
        {"C:\\ONE;D:\\TWO", 1, 32, 0, "C:\\ONE", 0, "C:\\ONE\\"},
        {"C:\\ONE;D:\\TWO", 2, 32, 0, "D:\\TWO", 0, "D:\\TWO\\"},
        {"C:\\ONE;D:\\TWO", 3, 32, 1, "#", 1, "#"},
        {"C:\\ONE;D:\\TWO", 65535, 32, 1, "#", 1, "#"},
        {"C:\\ONE;", 2, 32, 0, "", 1, ""},
        {";C:\\ONE", 0, 32, 0, "", 1, ""},
        {";C:\\ONE", 2, 32, 0, "C:\\ONE", 0, "C:\\ONE\\"},
        {"a;;b", 3, 32, 0, "b", 0, "b\\"},
        {"", 0, 32, 0, "", 1, ""},
        {"", 2, 32, 1, "#", 1, "#"},
        {" x y ", 0, 32, 0, " x y ", 0, " x y \\"},
        // Sizes around the element's length.
        {"C:\\ONE", 0, 8, 0, "C:\\ONE", 0, "C:\\ONE\\"},
        {"C:\\ONE", 0, 7, 0, "C:\\ONE", 2, "#"},
        {"C:\\ONE", 0, 6, 2, "#", 2, "#"},
        {"C:\\ONE", 0, 1, 2, "#", 2, "#"},
        {"C:\\ONE", 0, 0, 2, "#", 2, "#"},
        {"D:\\", 0, 5, 0, "D:\\", 0, "D:\\"},
        {"D:\\", 0, 4, 0, "D:\\", 2, "#"},
        {"", 0, 0, 2, "#", 2, "#"},
        {"", 0, 1, 0, "", 2, "#"},
        {"", 0, 2, 0, "", 1, ""},
        {"\x95\\", 0, 8, 0, "\x95\\", 0, "\x95\\"}, // only the last byte is looked at
        {nullptr, 0, 32, 1, "#", 1, "#"},
        {nullptr, 0, 0, 1, "#", 1, "#"},
    };
    for (const LocationCase& c : cases) {
        if (c.value != nullptr) {
            Set("DESKSLIM_TEST_LIST", c.value);
        } else {
            // The fixture restores variables only after the test, so without this the previous
            // row's value would still be set.
            Unset("DESKSLIM_TEST_LIST");
        }
        std::string shown = std::string(c.value ? c.value : "(unset)") + " index " +
                            std::to_string(c.index) + " size " + std::to_string(c.size);
        // Only the upper-case name is set, so the second pass shows that the lookup ignores the
        // case of the name.
        for (const char* name : {"DESKSLIM_TEST_LIST", "deskslim_test_list"}) {
            Located element = Element(name, c.index, c.size);
            EXPECT_EQ(element.result, c.elementResult) << shown << " " << name;
            EXPECT_EQ(element.text, c.element) << shown;
            EXPECT_TRUE(element.withinSize) << shown;
            Located dir = Dir(name, c.index, c.size);
            EXPECT_EQ(dir.result, c.dirResult) << shown << " " << name;
            EXPECT_EQ(dir.text, c.dir) << shown;
            EXPECT_TRUE(dir.withinSize) << shown;
        }
    }
}

TEST_F(Locations, NullArguments) {
    char dest[8];
    // When both pointers are null, the missing destination is reported rather than the missing
    // name.
    EXPECT_EQ(GetEnvListElement(nullptr, 0, nullptr, 8), LOCATION_BAD_ARGUMENT);
    EXPECT_EQ(GetEnvListElement("PATH", 0, nullptr, 8), LOCATION_BAD_ARGUMENT);
    EXPECT_EQ(GetEnvListElement(nullptr, 0, dest, 8), LOCATION_NO_NAME);
    EXPECT_EQ(GetEnvListDir(nullptr, 0, nullptr, 8), LOCATION_BAD_ARGUMENT);
    EXPECT_EQ(GetEnvListDir(nullptr, 0, dest, 8), LOCATION_NO_NAME);
    EXPECT_EQ(GetBootDrive(nullptr, 8), LOCATION_BAD_ARGUMENT);
    EXPECT_EQ(GetSystemLocation(SYSLOC_TEMP, nullptr, 8), LOCATION_BAD_ARGUMENT);
}

TEST_F(Locations, BootDriveAndSystemDirectory) {
    SimDesktop desktop; // started from drive C
    SimReset(desktop);
    EXPECT_EQ(Locate(3, GetBootDrive).text, "C:");
    EXPECT_EQ(Locate(3, GetBootDrive).result, LOCATION_OK);
    EXPECT_EQ(Locate(2, GetBootDrive).result, LOCATION_NO_ROOM);
    EXPECT_EQ(Locate(2, GetBootDrive).text, "#");
    // "C:\OS2\" is seven characters, so 8 bytes is the smallest size that works.
    EXPECT_EQ(System(SYSLOC_SYSTEM, 8).text, "C:\\OS2\\");
    EXPECT_EQ(System(SYSLOC_SYSTEM, 8).result, LOCATION_OK);
    EXPECT_EQ(System(SYSLOC_SYSTEM, 7).result, LOCATION_NO_ROOM);
    // On failure GetSystemLocation leaves an empty string, whereas GetBootDrive leaves the
    // destination untouched.
    EXPECT_EQ(System(SYSLOC_SYSTEM, 7).text, "");
    EXPECT_TRUE(System(SYSLOC_SYSTEM, 0).withinSize);

    // Drives are numbered from 1 for A.
    desktop.bootDrive = 1;
    SimReset(desktop);
    EXPECT_EQ(System(SYSLOC_SYSTEM, 64).text, "A:\\OS2\\");

    desktop.sysInfoResult = 87;
    SimReset(desktop);
    EXPECT_EQ(Locate(2, GetBootDrive).result, LOCATION_NOT_FOUND); // the query comes first
    EXPECT_EQ(Locate(3, GetBootDrive).result, LOCATION_NOT_FOUND);
    EXPECT_EQ(Locate(3, GetBootDrive).text, "#");
    // A failed drive query shows up here as LOCATION_NO_ROOM even with 64 bytes to spare, so this
    // code does not prove that the size was too small.
    EXPECT_EQ(System(SYSLOC_SYSTEM, 64).result, LOCATION_NO_ROOM);
    EXPECT_EQ(System(SYSLOC_SYSTEM, 64).text, "");
}

TEST_F(Locations, MultimediaAndTemporaryDirectories) {
    Set("MMBASE", "E:\\MMOS2;F:\\OTHER");
    // Only the first element of the list is used.
    EXPECT_EQ(System(SYSLOC_MMBASE, 32).text, "E:\\MMOS2\\");
    EXPECT_EQ(System(SYSLOC_MMBASE_ALT, 32).text, "E:\\MMOS2\\");
    EXPECT_EQ(System(SYSLOC_MMBASE, 10).text, "E:\\MMOS2\\");
    EXPECT_EQ(System(SYSLOC_MMBASE, 9).result, LOCATION_NO_ROOM);
    EXPECT_EQ(System(SYSLOC_MMBASE, 9).text, "");
    Unset("MMBASE");
    EXPECT_EQ(System(SYSLOC_MMBASE, 32).result, LOCATION_NOT_FOUND);

    // TMP is tried before TEMP, so it has to be absent for TEMP to show.
    Unset("TMP");
    Set("TEMP", "E:\\SCRATCH");
    EXPECT_EQ(System(SYSLOC_TEMP, 32).text, "E:\\SCRATCH\\");
    EXPECT_EQ(System(SYSLOC_TEMP, 32).result, LOCATION_OK);
    Set("TMP", "D:\\T");
    EXPECT_EQ(System(SYSLOC_TEMP, 32).text, "D:\\T\\");
    // An empty TMP counts as no directory, and the search moves on to TEMP.
    Set("TMP", "");
    EXPECT_EQ(System(SYSLOC_TEMP, 32).text, "E:\\SCRATCH\\");
    // This TMP would need 21 bytes with its backslash and NUL. It does not fit in 16, so TEMP is
    // used, which needs 12.
    Set("TMP", "D:\\A-LONG-DIRECTORY");
    EXPECT_EQ(System(SYSLOC_TEMP, 16).text, "E:\\SCRATCH\\");
    Unset("TEMP");
    Located tooLong = System(SYSLOC_TEMP, 16);
    // With TEMP gone too, the overlong TMP is reported as not found rather than as lacking room.
    EXPECT_EQ(tooLong.result, LOCATION_NOT_FOUND);
    EXPECT_EQ(tooLong.text, "");
}

TEST_F(Locations, UnknownCodesAreRefused) {
    for (uint32_t code : {0u, 2u, 3u, 4u, 7u, 10u, 12u, 0xFFFFFFFFu}) {
        Located located = System(code, 32);
        EXPECT_EQ(located.result, LOCATION_BAD_ARGUMENT) << code;
        EXPECT_EQ(located.text, "") << code;
    }
    EXPECT_TRUE(System(0, 0).withinSize); // no room even for the empty string
}

} // namespace
