// The X replies read on their bytes alone (platform/xserver/replies.h): a
// property's value, a window's children and the setup's screens, each
// from a buffer of exactly its size, with counts that lie about it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "platform/xserver/replies.h"

namespace {

// A GetProperty reply of format bits carrying value, which claims
// valueLength items and bytesAfter more.
std::vector<uint8_t> PropertyReply(uint8_t format, xcb_atom_t type,
                                   const std::vector<uint8_t>& value, uint32_t valueLength,
                                   uint32_t bytesAfter = 0) {
    xcb_get_property_reply_t header = {};
    header.format = format;
    header.type = type;
    header.value_len = valueLength;
    header.bytes_after = bytesAfter;
    // The length is in four-byte units, rounded up. Three bytes of text give a length of 1 and one
    // zero byte of padding, which is why text that claims 99 items is expected to yield 4.
    header.length = static_cast<uint32_t>((value.size() + 3) / 4);
    std::vector<uint8_t> bytes(sizeof header + size_t{header.length} * 4);
    memcpy(bytes.data(), &header, sizeof header);
    std::copy(value.begin(), value.end(), bytes.begin() + sizeof header);
    return bytes;
}

// Only a view of the bytes: it is valid as long as the vector lives and keeps its size.
const xcb_get_property_reply_t* AsProperty(const std::vector<uint8_t>& bytes) {
    return reinterpret_cast<const xcb_get_property_reply_t*>(bytes.data());
}

TEST(X11Replies, PropertyValueIsWhatTheReplyHoldsOfTheAskedTypeAndFormat) {
    const std::vector<uint8_t> four = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    // type and format are what the caller asks for; the reply carries its own, and the cases set
    // the two against each other.
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        xcb_atom_t type;
        uint8_t format;
        uint32_t count; // 0: no value
    };
    // The value's 16 bytes are four items in format 32 or sixteen in format 8. The count expected
    // is the smaller of what is claimed and what is held. In the last case the reply and the
    // caller agree on format 7 and there is still no value, so agreement alone is not enough.
    const Case cases[] = {
        {"as sent", PropertyReply(32, XCB_ATOM_CARDINAL, four, 4), XCB_ATOM_CARDINAL, 32, 4},
        {"any type", PropertyReply(32, XCB_ATOM_CARDINAL, four, 4), XCB_GET_PROPERTY_TYPE_ANY, 32,
         4},
        {"value_len past the bytes", PropertyReply(32, XCB_ATOM_CARDINAL, four, 1000000),
         XCB_ATOM_CARDINAL, 32, 4},
        {"value_len short of them", PropertyReply(32, XCB_ATOM_CARDINAL, four, 2),
         XCB_ATOM_CARDINAL, 32, 2},
        {"text", PropertyReply(8, XCB_ATOM_STRING, {'a', 'b', 'c'}, 3), XCB_ATOM_STRING, 8, 3},
        {"text claiming more", PropertyReply(8, XCB_ATOM_STRING, {'a', 'b', 'c'}, 99),
         XCB_ATOM_STRING, 8, 4}, // the padding is in the reply too
        {"another type", PropertyReply(32, XCB_ATOM_WINDOW, four, 4), XCB_ATOM_CARDINAL, 32, 0},
        {"another format", PropertyReply(8, XCB_ATOM_CARDINAL, four, 16), XCB_ATOM_CARDINAL, 32, 0},
        {"no such format", PropertyReply(7, XCB_ATOM_CARDINAL, four, 4), XCB_ATOM_CARDINAL, 7, 0},
    };
    for (const Case& c : cases) {
        // Starts at a count that no case expects, so a 0 has to be written by the call and can't
        // be left over.
        uint32_t count = 99;
        const void* value =
            X11PropertyValue(AsProperty(c.reply), c.reply.size(), c.type, c.format, &count);
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(value != nullptr, c.count != 0) << c.what;
        if (value != nullptr) {
            // The value is a pointer into the reply, right behind its 32-byte fixed part, and not
            // a copy. It must not outlive the reply.
            EXPECT_EQ(value, c.reply.data() + 32) << c.what;
        }
    }
    std::vector<uint8_t> cut(20); // shorter than a reply's fixed part
    uint32_t count = 99;
    EXPECT_EQ(X11PropertyValue(reinterpret_cast<const xcb_get_property_reply_t*>(cut.data()),
                               cut.size(), XCB_GET_PROPERTY_TYPE_ANY, 0, &count),
              nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(X11Replies, PropertyIsAskedForAgainWholeAndNoFurtherThanTheBound) {
    // again is the whole length to ask for next, in four-byte units and counted from the start of
    // the property, or 0 if no second request is due.
    struct Case {
        uint32_t count, bytesAfter, asked, again;
    };
    // With 1024 units read and 4096 bytes left, the next request is for 1024 + 4096 / 4 = 2048.
    // For 0xFFFFFFFF bytes, rounding up by adding 3 would wrap to 2 in 32 bits, and the bound
    // would never be met. In the last case 10 units and 8 bytes make 12, which the 1024 already
    // asked for covers, so asking again would gain nothing.
    const Case cases[] = {
        {1024, 0, 1024, 0},                       // whole
        {1024, 4096, 1024, 2048},                 // 1024 units more
        {1024, 1, 1024, 1025},                    // a byte more is a unit more
        {1024, 0xFFFFFFFFu, 1024, kX11MostLongs}, // cut at the bound
        {kX11MostLongs, 4096, kX11MostLongs, 0},  // asked all there is to ask
        {10, 8, 1024, 0},                         // a server that sent less than asked
    };
    for (const Case& c : cases) {
        // The value stays empty although the header claims c.count items: the count goes to the
        // call as an argument of its own.
        std::vector<uint8_t> reply =
            PropertyReply(32, XCB_ATOM_CARDINAL, {}, c.count, c.bytesAfter);
        EXPECT_EQ(X11PropertyAskAgain(AsProperty(reply), c.count, c.asked), c.again)
            << c.count << " " << c.bytesAfter << " " << c.asked;
    }
}

TEST(X11Replies, ChildrenAreThoseTheTreeReplyHolds) {
    // claimed goes into children_len, held is the number of ids the buffer has room for, and
    // count, the smaller of the two, is what may be read.
    struct Case {
        uint16_t claimed;
        uint32_t held;
        uint32_t count;
    };
    for (const Case& c : {Case{3, 3, 3}, Case{60000, 2, 2}, Case{1, 3, 1}, Case{0, 0, 0}}) {
        xcb_query_tree_reply_t header = {};
        header.children_len = c.claimed;
        std::vector<uint8_t> reply(sizeof header + size_t{c.held} * 4);
        memcpy(reply.data(), &header, sizeof header);
        uint32_t count = 99;
        const xcb_window_t* children = X11TreeChildren(
            reinterpret_cast<const xcb_query_tree_reply_t*>(reply.data()), reply.size(), &count);
        EXPECT_EQ(count, c.count) << c.claimed << " " << c.held;
        // This holds for no children too, where the pointer is the end of the buffer and must not
        // be read. Null is kept for a reply shorter than its fixed part, as below.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(children), reply.data() + 32);
    }
    std::vector<uint8_t> cut(12);
    uint32_t count = 99;
    EXPECT_EQ(X11TreeChildren(reinterpret_cast<const xcb_query_tree_reply_t*>(cut.data()),
                              cut.size(), &count),
              nullptr);
    EXPECT_EQ(count, 0u);
}

// A setup with one screen per root, each with one depth of visuals.
std::vector<uint8_t> SetupBytes(const std::vector<xcb_window_t>& roots, uint16_t visuals) {
    xcb_setup_t header = {};
    const char vendor[] = "test";
    header.vendor_len = 4;
    header.pixmap_formats_len = 1;
    header.roots_len = static_cast<uint8_t>(roots.size());
    // The order is fixed by the protocol: header, vendor, pixmap formats, then the screens. The
    // vendor is four bytes long and so needs no padding before the formats.
    std::vector<uint8_t> bytes(sizeof header + 4 + sizeof(xcb_format_t));
    memcpy(bytes.data() + sizeof header, vendor, 4);
    for (xcb_window_t root : roots) {
        xcb_screen_t screen = {};
        screen.root = root;
        screen.width_in_pixels = 1024;
        screen.allowed_depths_len = 1;
        xcb_depth_t depth = {};
        depth.depth = 24;
        depth.visuals_len = visuals;
        // The screen's place is kept as an offset, because the resize may move the buffer.
        size_t at = bytes.size();
        bytes.resize(at + sizeof screen + sizeof depth + visuals * sizeof(xcb_visualtype_t));
        memcpy(bytes.data() + at, &screen, sizeof screen);
        memcpy(bytes.data() + at + sizeof screen, &depth, sizeof depth);
    }
    // A setup's length leaves out its first 8 bytes. Two screens of two visuals make 52 + 2 * 96 =
    // 244 bytes, so the length is (244 - 8) / 4 = 59.
    header.length = static_cast<uint16_t>((bytes.size() - 8) / 4);
    memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

TEST(X11Replies, ScreenIsFoundOnlyWhereTheSetupHoldsItWhole) {
    std::vector<uint8_t> two = SetupBytes({0x100, 0x200}, 2);
    // Gives the root of the screen found, or 0 for none, which is no root used here.
    auto screen = [](const std::vector<uint8_t>& bytes, size_t size, int number) {
        const xcb_screen_t* found =
            X11ScreenOf(reinterpret_cast<const xcb_setup_t*>(bytes.data()), size, number);
        return found != nullptr ? found->root : xcb_window_t{0};
    };
    EXPECT_EQ(screen(two, two.size(), 0), 0x100u);
    EXPECT_EQ(screen(two, two.size(), 1), 0x200u);
    EXPECT_EQ(screen(two, two.size(), 2), 0u);
    // Cut inside the second screen's visuals, then inside the second screen.
    size_t second =
        two.size() - 2 * sizeof(xcb_visualtype_t) - sizeof(xcb_depth_t) - sizeof(xcb_screen_t);
    // The second screen starts at byte 148 and its own record is 40 bytes, so a size of 188 finds
    // it and 187 does not. Its depths and visuals may be missing; only a screen that has to be
    // stepped over needs them.
    EXPECT_EQ(screen(two, second + sizeof(xcb_screen_t), 1), 0x200u);
    EXPECT_EQ(screen(two, second + sizeof(xcb_screen_t) - 1, 1), 0u);
    // Visuals the first depth claims past the end hide the second screen.
    std::vector<uint8_t> lying = SetupBytes({0x100, 0x200}, 2);
    auto* depth = reinterpret_cast<xcb_depth_t*>(lying.data() + sizeof(xcb_setup_t) + 4 +
                                                 sizeof(xcb_format_t) + sizeof(xcb_screen_t));
    // 60000 visuals of 24 bytes reach far past the 244 bytes there are. The first screen's record
    // comes before them and is still found, but the way to the second leads over them.
    depth->visuals_len = 60000;
    EXPECT_EQ(screen(lying, lying.size(), 0), 0x100u);
    EXPECT_EQ(screen(lying, lying.size(), 1), 0u);
    // A setup shorter than its fixed part, as a server could send it.
    std::vector<uint8_t> header(8, 0);
    header[0] = 1;
    EXPECT_EQ(screen(header, header.size(), 0), 0u);
}

} // namespace
