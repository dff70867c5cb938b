// Which monitor a frame belongs to, read from replies as a server sends them:
// the rules of the choice, and replies whose counts lie about their length
// (each reply sits in a buffer of exactly its size, so a read past it shows
// under AddressSanitizer). And the part of a monitor the docks' struts
// leave free.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include "platform/x11/monitors.h"

namespace {

// One entry of a made-up reply. outputs is the count the entry claims; RandrReply decides how many
// output ids really follow, so the two can differ on purpose.
struct Monitor {
    DeskRect rect;
    bool primary;
    uint16_t outputs;
};

// A GetMonitors reply holding the monitors, with nMonitors set to count.
std::vector<uint8_t> RandrReply(const std::vector<Monitor>& monitors, uint32_t count) {
    // The fixed part is only reserved here, as zeros, and filled in last, because its length field
    // depends on how many bytes the monitors take.
    std::vector<uint8_t> bytes(sizeof(xcb_randr_get_monitors_reply_t));
    for (const Monitor& m : monitors) {
        xcb_randr_monitor_info_t info = {};
        info.primary = m.primary ? 1 : 0;
        info.nOutput = m.outputs;
        info.x = static_cast<int16_t>(m.rect.x);
        info.y = static_cast<int16_t>(m.rect.y);
        info.width = static_cast<uint16_t>(m.rect.width);
        info.height = static_cast<uint16_t>(m.rect.height);
        const auto* raw = reinterpret_cast<const uint8_t*>(&info);
        bytes.insert(bytes.end(), raw, raw + sizeof info);
        // Each output id takes four bytes behind its monitor's record. Up to four outputs get
        // their ids, as zeros; a larger count gets none, so a claim of 60000 stands for 240000
        // bytes that the reply does not have.
        bytes.resize(bytes.size() + (m.outputs <= 4 ? m.outputs * 4u : 0u));
    }
    xcb_randr_get_monitors_reply_t header = {};
    // X counts a reply's length in four-byte units past the first 32 bytes. Two monitors with one
    // output each add 2 * (24 + 4) = 56 bytes, so the length is 14.
    header.length = static_cast<uint32_t>((bytes.size() - 32) / 4);
    header.nMonitors = count;
    memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

std::vector<uint8_t> RandrReply(const std::vector<Monitor>& monitors) {
    return RandrReply(monitors, static_cast<uint32_t>(monitors.size()));
}

// A QueryScreens reply holding the heads, with number set to count.
std::vector<uint8_t> XineramaReply(const std::vector<DeskRect>& heads, uint32_t count) {
    // Built as in RandrReply, but a head is a plain 8-byte record with nothing behind it. The
    // header's length stays 0, so a reader can find these heads only through the size it is
    // handed.
    std::vector<uint8_t> bytes(sizeof(xcb_xinerama_query_screens_reply_t));
    for (const DeskRect& h : heads) {
        xcb_xinerama_screen_info_t info = {static_cast<int16_t>(h.x), static_cast<int16_t>(h.y),
                                           static_cast<uint16_t>(h.width),
                                           static_cast<uint16_t>(h.height)};
        const auto* raw = reinterpret_cast<const uint8_t*>(&info);
        bytes.insert(bytes.end(), raw, raw + sizeof info);
    }
    xcb_xinerama_query_screens_reply_t header = {};
    header.number = count;
    memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

bool Same(const DeskRect& a, const DeskRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The layouts touch without a gap, so a frame across the shared edge lies wholly on the pair:
// kLeft and kRight meet at x = 1280, kTop and kBottom at y = 500. kLeft ends 56 rows above the
// bottom of kRight.
constexpr DeskRect kLeft = {0, 0, 1280, 1024};
constexpr DeskRect kRight = {1280, 0, 1920, 1080};
constexpr DeskRect kTop = {0, 0, 1000, 500};
constexpr DeskRect kBottom = {0, 500, 1000, 500};

// The monitors are listed in reply order, which matters when nothing else decides. With hasFrame
// false the frame is ignored and a null pointer is passed instead.
struct ChoiceCase {
    const char* what;
    std::vector<Monitor> monitors;
    bool hasFrame;
    DeskRect frame;
    DeskRect expected;
};

// The two ties fix which corner counts. The frame at x 1180 to 1380 has 100 columns on each side
// and goes left; the one at y 400 to 600 has 100 rows on each and goes to the lower monitor. Only
// the bottom-left corner gives both answers. In each tie the loser is the primary, so a choice
// that asked for the primary first would fail.
TEST(MonitorOf, ChoosesByLargestPartThenCornerThenPrimary) {
    // The monitor expected is often neither first nor primary, so that a fallback can't pass for
    // the right choice. In the last case the empty monitor is both first and primary and the frame
    // touches neither, so it would win if it were not passed over. The outputs of 0 and 2 make the
    // records differ in length, which a walk with a fixed step would get wrong.
    const ChoiceCase cases[] = {
        {"mostly on the left",
         {{kLeft, false, 1}, {kRight, true, 1}},
         true,
         {1000, 100, 400, 300},
         kLeft},
        {"mostly on the right",
         {{kLeft, true, 1}, {kRight, false, 1}},
         true,
         {1100, 100, 400, 300},
         kRight},
        {"wholly on the right",
         {{kLeft, true, 0}, {kRight, false, 2}},
         true,
         {2000, 500, 70, 300},
         kRight},
        {"equal parts, corner on the left",
         {{kLeft, false, 1}, {kRight, true, 1}},
         true,
         {1180, 100, 200, 300},
         kLeft},
        {"equal parts, corner on the lower one",
         {{kTop, true, 1}, {kBottom, false, 1}},
         true,
         {0, 400, 100, 200},
         kBottom},
        {"on neither: the primary",
         {{kLeft, false, 1}, {kRight, true, 1}},
         true,
         {5000, 100, 400, 300},
         kRight},
        {"no frame: the primary", {{kLeft, false, 1}, {kRight, true, 1}}, false, {}, kRight},
        {"no frame, no primary: the first",
         {{kLeft, false, 1}, {kRight, false, 1}},
         false,
         {},
         kLeft},
        {"an empty monitor is passed over",
         {{{0, 0, 0, 1024}, true, 1}, {kRight, false, 1}},
         true,
         {100, 100, 400, 300},
         kRight},
    };
    for (const ChoiceCase& c : cases) {
        std::vector<uint8_t> reply = RandrReply(c.monitors);
        DeskRect monitor = {};
        // A failed read ends the test here, since the rectangle compared below would mean nothing.
        ASSERT_EQ(1, X11MonitorFromReply(X11_RANDR_MONITORS, reply.data(), reply.size(),
                                         c.hasFrame ? &c.frame : nullptr, &monitor))
            << c.what;
        EXPECT_TRUE(Same(c.expected, monitor))
            << c.what << ": got " << monitor.x << "," << monitor.y << " " << monitor.width << "x"
            << monitor.height;
    }
}

TEST(MonitorOf, ReadsRandrRepliesOnlyAsFarAsTheyReach) {
    // The frame lies wholly on kRight while kLeft is the primary in the replies below. The answer
    // therefore tells how far the list was read: kRight if the second monitor counted, kLeft if
    // only the first did.
    DeskRect frame = {2000, 100, 400, 300};
    DeskRect monitor = {};
    // Counts far past the reply: the monitors that are there still count.
    std::vector<uint8_t> reply = RandrReply({{kLeft, true, 1}, {kRight, false, 1}}, 100000);
    EXPECT_EQ(
        1, X11MonitorFromReply(X11_RANDR_MONITORS, reply.data(), reply.size(), &frame, &monitor));
    EXPECT_TRUE(Same(kRight, monitor));
    // A monitor whose outputs reach past the reply ends the list there.
    reply = RandrReply({{kLeft, true, 1}, {kRight, false, 60000}});
    EXPECT_EQ(
        1, X11MonitorFromReply(X11_RANDR_MONITORS, reply.data(), reply.size(), &frame, &monitor));
    EXPECT_TRUE(Same(kLeft, monitor));
    // The same false claim in the only monitor leaves no monitor at all, which is a failure and
    // not an empty rectangle.
    reply = RandrReply({{kLeft, true, 60000}});
    EXPECT_EQ(
        0, X11MonitorFromReply(X11_RANDR_MONITORS, reply.data(), reply.size(), &frame, &monitor));
    // A monitor cut short, a reply shorter than its header, none at all.
    reply = RandrReply({{kLeft, true, 0}});
    // The whole reply is 32 + 24 = 56 bytes, so the sizes are 55, one byte short of the record,
    // 31, one byte short of the header, and 0.
    for (size_t size : {reply.size() - 1, size_t{31}, size_t{0}}) {
        // The bytes are copied to a vector of their own so that the buffer ends at the cut. With
        // only a smaller size passed, a read past it would still land in valid memory and go
        // unnoticed.
        std::vector<uint8_t> cut(reply.begin(), reply.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_EQ(0,
                  X11MonitorFromReply(X11_RANDR_MONITORS, cut.data(), cut.size(), &frame, &monitor))
            << size;
    }
    reply = RandrReply({});
    EXPECT_EQ(
        0, X11MonitorFromReply(X11_RANDR_MONITORS, reply.data(), reply.size(), &frame, &monitor));
}

TEST(MonitorOf, ReadsXineramaHeadsOnlyAsFarAsTheyReach) {
    DeskRect frame = {100, 100, 400, 300};
    DeskRect monitor = {};
    // Heads laid over each other: a tie, which the first head wins.
    std::vector<uint8_t> reply = XineramaReply({{0, 0, 1280, 1024}, {0, 0, 1920, 1080}}, 2);
    EXPECT_EQ(
        1, X11MonitorFromReply(X11_XINERAMA_HEADS, reply.data(), reply.size(), &frame, &monitor));
    EXPECT_TRUE(Same({0, 0, 1280, 1024}, monitor));
    // This frame starts at x = 1300, past the first head's 1280 columns, so only the second head
    // can hold it.
    DeskRect pastFirst = {1300, 100, 400, 300};
    // The count is picked to overflow: 2^30 heads of 8 bytes are 2^33 bytes, which is 0 in 32
    // bits. A length check multiplying in 32 bits would let it through.
    reply = XineramaReply({{0, 0, 1280, 1024}, {0, 0, 1920, 1080}}, 1u << 30);
    EXPECT_EQ(1, X11MonitorFromReply(X11_XINERAMA_HEADS, reply.data(), reply.size(), &pastFirst,
                                     &monitor));
    EXPECT_TRUE(Same({0, 0, 1920, 1080}, monitor));
    reply = XineramaReply({}, 7);
    EXPECT_EQ(
        0, X11MonitorFromReply(X11_XINERAMA_HEADS, reply.data(), reply.size(), &frame, &monitor));
    EXPECT_EQ(0, X11MonitorFromReply(X11_XINERAMA_HEADS, reply.data(), 12, &frame, &monitor));
}

// Two monitors side by side on a 3200x1080 screen, L shorter than R.
constexpr int32_t kScreenWidth = 3200;
// Struts are measured from the edges of this whole screen, not from a monitor's. A bottom strut of
// 86 starts at 1080 - 86 = 994, which takes only 30 rows off kLeft, whose last row is 1023.
constexpr int32_t kScreenHeight = 1080;

// The values stand in the order of _NET_WM_STRUT_PARTIAL: the widths at left, right, top and
// bottom, then a first and last row for left and right and a first and last column for top and
// bottom, both ends included. There must be no more of them than strut.values holds.
X11Strut Partial(std::vector<uint32_t> values) {
    X11Strut strut = {};
    std::copy(values.begin(), values.end(), strut.values);
    return strut;
}

// For the older _NET_WM_STRUT, which has widths but no ranges. The screen's size goes along so
// that each strut can run the full length of its edge.
X11Strut Whole(uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
    const uint32_t widths[4] = {left, right, top, bottom};
    return X11StrutAcross(widths, kScreenWidth, kScreenHeight);
}

struct WorkAreaCase {
    const char* what;
    DeskRect monitor;
    std::vector<X11Strut> struts;
    DeskRect expected;
};

TEST(WorkArea, IsTheMonitorLessTheStrutsThatReachIntoIt) {
    // The largest 32-bit value, which turns into -1 when taken as an int32_t. It shows up
    // arithmetic that goes signed too early.
    constexpr uint32_t kHuge = 0xFFFFFFFFu;
    // Some sums behind the cases: a right strut of 1950 starts at 3200 - 1950 = 1250, so L keeps
    // 1250 columns. A left strut of 1320 takes 40 columns off R, yet spans all 1280 of L and is
    // not counted there. Struts of 30 and 50 on one side take 50, not 80. Left 700 and right 2600
    // each leave a part of L, but together they would start the area at 700 and end it at 600, so
    // the monitor comes back whole.
    const WorkAreaCase cases[] = {
        {"no struts", kLeft, {}, kLeft},
        {"a dock on L's left edge",
         kLeft,
         {Partial({30, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0})},
         {30, 0, 1250, 1024}},
        {"the same dock leaves R alone",
         kRight,
         {Partial({30, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0})},
         kRight},
        {"a dock on R's right edge",
         kRight,
         {Partial({0, 40, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})},
         {1280, 0, 1880, 1080}},
        {"a dock on R's left edge, mid-screen: off R",
         kRight,
         {Partial({1320, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         {1320, 0, 1880, 1080}},
        {"the same dock covers L from edge to edge: not L's",
         kLeft,
         {Partial({1320, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         kLeft},
        {"a dock on L's right edge, mid-screen: off L",
         kLeft,
         {Partial({0, 1950, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0})},
         {0, 0, 1250, 1024}},
        {"a bottom panel across both, as tall as R's bottom",
         kLeft,
         {Partial({0, 0, 0, 86, 0, 0, 0, 0, 0, 0, 0, 3199})},
         {0, 0, 1280, 994}},
        {"a bottom panel on L's columns only leaves R alone",
         kRight,
         {Partial({0, 0, 0, 86, 0, 0, 0, 0, 0, 0, 0, 1279})},
         kRight},
        {"a top panel and a dock on the left",
         kLeft,
         {Partial({0, 0, 24, 0, 0, 0, 0, 0, 0, 1279, 0, 0}),
          Partial({30, 0, 0, 0, 24, 1023, 0, 0, 0, 0, 0, 0})},
         {30, 24, 1250, 1000}},
        {"rows below the monitor: not on it",
         kLeft,
         {Partial({30, 0, 0, 0, 1030, 1079, 0, 0, 0, 0, 0, 0})},
         kLeft},
        {"a range that ends before it starts: none",
         kLeft,
         {Partial({30, 0, 0, 0, 500, 100, 0, 0, 0, 0, 0, 0})},
         kLeft},
        {"_NET_WM_STRUT: the whole edge", kRight, {Whole(0, 40, 0, 0)}, {1280, 0, 1880, 1080}},
        {"the widest of two on one side",
         kLeft,
         {Whole(30, 0, 0, 0), Whole(50, 0, 0, 0)},
         {50, 0, 1230, 1024}},
        {"struts that leave nothing: the monitor",
         kLeft,
         {Whole(700, 0, 0, 0), Whole(0, 2600, 0, 0)},
         kLeft},
        {"widths past any screen",
         kLeft,
         {Partial({kHuge, kHuge, kHuge, kHuge, 0, kHuge, 0, kHuge, 0, kHuge, 0, kHuge})},
         kLeft},
    };
    for (const WorkAreaCase& c : cases) {
        DeskRect area =
            X11WorkArea(c.monitor, kScreenWidth, kScreenHeight, c.struts.data(), c.struts.size());
        EXPECT_TRUE(Same(c.expected, area)) << c.what << ": got " << area.x << "," << area.y << " "
                                            << area.width << "x" << area.height;
    }
}

// A window manager's work area spans every monitor; the part on the
// window's own is its work area there.
TEST(WorkArea, WithinTheWindowManagersIsThePartOnTheMonitor) {
    constexpr uint32_t kHuge = 0xFFFFFFFFu;
    // workArea is x, y, width and height in screen coordinates, unlike a strut, whose four values
    // are distances from the edges.
    struct Case {
        const char* what;
        DeskRect monitor;
        uint32_t workArea[4];
        DeskRect expected;
    };
    // The expected areas are plain intersections: {40, 0, 3160, 1080} meets L from x 40 to 1280,
    // so 1240 columns, and L's own 1024 rows. In the last case 10 + 0xFFFFFFFF wraps to 9 in 32
    // bits, which would put the right edge left of the start; the area must still reach L's edge,
    // 1270 columns on.
    const Case cases[] = {
        {"a panel on the left of one monitor",
         {0, 0, 1920, 1080},
         {40, 0, 1880, 1080},
         {40, 0, 1880, 1080}},
        {"the same on two: L less the panel", kLeft, {40, 0, 3160, 1080}, {40, 0, 1240, 1024}},
        {"the same on two: R whole", kRight, {40, 0, 3160, 1080}, kRight},
        {"a top panel across both", kRight, {0, 30, 3200, 1050}, {1280, 30, 1920, 1050}},
        {"one that misses the monitor: the monitor", kRight, {0, 0, 1000, 1080}, kRight},
        {"one of no size: the monitor", kLeft, {40, 0, 0, 0}, kLeft},
        {"values past any screen", kLeft, {kHuge, kHuge, kHuge, kHuge}, kLeft},
        {"a size past any screen", kLeft, {10, 0, kHuge, kHuge}, {10, 0, 1270, 1024}},
    };
    for (const Case& c : cases) {
        DeskRect area = X11WorkAreaWithin(c.monitor, c.workArea);
        EXPECT_TRUE(Same(c.expected, area)) << c.what << ": got " << area.x << "," << area.y << " "
                                            << area.width << "x" << area.height;
    }
}

} // namespace
