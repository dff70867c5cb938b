// The session bus helpers on a private bus (run under dbus-run-session).
#include <gtest/gtest.h>

#include "platform/bus.h"
#include "platform/deadline.h"

namespace {

struct BusTest : testing::Test {
    sd_bus* bus = nullptr;
    void SetUp() override {
        DeadlineStart();
        bus = BusOpenSession();
        ASSERT_NE(bus, nullptr);
    }
    void TearDown() override { sd_bus_close_unref(bus); }
};

TEST_F(BusTest, TellsNamesWithAndWithoutOwner) {
    EXPECT_EQ(BusNameHasOwner(bus, "org.freedesktop.DBus"), 1);
    EXPECT_EQ(BusNameHasOwner(bus, "org.example.Nobody"), 0);
    const char* self = nullptr;
    ASSERT_GE(sd_bus_get_unique_name(bus, &self), 0);
    char owner[64];
    EXPECT_EQ(BusNameOwner(bus, self, owner, sizeof owner), 1);
    EXPECT_STREQ(owner, self);
    EXPECT_EQ(BusNameOwner(bus, "org.example.Nobody", owner, sizeof owner), 0);
    EXPECT_EQ(BusNameOwner(bus, self, owner, 3), 0); // does not fit
}

// A peer that never answers costs the call its bound, no more; once the
// deadline has passed, nothing is sent at all.
TEST_F(BusTest, CallsEndAtTheirBoundAndAtTheDeadline) {
    sd_bus* silent = BusOpenSession();
    ASSERT_NE(silent, nullptr);
    const char* name = nullptr;
    ASSERT_GE(sd_bus_get_unique_name(silent, &name), 0);
    int64_t start = DeadlineNowMs();
    int r = BusCall(bus, name, "/", "org.example.Silent", "Wait", 100, nullptr, nullptr, nullptr);
    int64_t took = DeadlineNowMs() - start;
    EXPECT_EQ(r, -ETIMEDOUT);
    EXPECT_GE(took, 90);
    EXPECT_LT(took, 1000);
    r = BusCall(bus, name, "/", "org.example.Silent", "Wait", 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(r, -ETIMEDOUT);
    sd_bus_close_unref(silent);
}

} // namespace
