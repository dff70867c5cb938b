/*
 * Feeds query strings to ScanQueryString through the QUERY_STRING variable and compares the pairs
 * its callback receives. Expect sets the variable, scans once with Collect and once without a
 * callback, and wants the same result both times. Other tests call the scanner directly to cover a
 * missing variable, the case of its name and the yields between steps.
 */
#include <string>
#include <vector>

#include "common/querystring.h"
#include "platform/sim/sim.h"
#include "support.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The user value carries the address of the caller's Pairs, which must outlive the scan.
int32_t Collect(uintptr_t user, int32_t message, const char* name, const char* value) {
    EXPECT_EQ(message, SCAN_MSG_QUERY_PAIR);
    reinterpret_cast<Pairs*>(user)->emplace_back(name, value);
    return -1; // ignored
}

struct QueryCase {
    std::string query;
    int result;
    // Pairs delivered before the scan ended, so a result of 0 can still come with some.
    Pairs pairs;
};

class QueryString : public EnvironmentTest {
  protected:
    void Expect(const QueryCase& c) {
        Set("QUERY_STRING", c.query.c_str());
        Pairs pairs;
        SimReset();
        EXPECT_EQ(ScanQueryString(Collect, reinterpret_cast<uintptr_t>(&pairs)), c.result)
            << c.query;
        EXPECT_EQ(pairs, c.pairs) << c.query;
        EXPECT_EQ(ScanQueryString(nullptr, 0), c.result) << c.query << " without a callback";
    }
};

TEST_F(QueryString, SplitsPairsAndDecodesValues) {
    // The first '=' or '!' ends the name and later ones belong to the value; '+' is not turned
    // into a blank. An empty name is delivered when '&' follows its value, but not when the query
    // ends there.
    const QueryCase cases[] = {
        {"a=1&b=2", 1, {{"a", "1"}, {"b", "2"}}},
        {"a=1&", 1, {{"a", "1"}}},
        {"a", 1, {{"a", ""}}},
        {"a=1&b", 1, {{"a", "1"}, {"b", ""}}},
        {"a!1", 1, {{"a", "1"}}},
        {"a=b=c", 1, {{"a", "b=c"}}},
        {"a=b!c", 1, {{"a", "b!c"}}},
        {"a=%41%42", 1, {{"a", "AB"}}},
        {"a=%26%3D%25&b=%2B", 1, {{"a", "&=%"}, {"b", "+"}}},
        {"a=x+y", 1, {{"a", "x+y"}}},
        {"A+b=1", 1, {{"A+b", "1"}}},
        {"=1", 1, {}},
        {"=1&a=2", 1, {{"", "1"}, {"a", "2"}}},
        {"a=%00b", 1, {{"a", ""}}},
        {"a=\x82\x60", 1, {{"a", "\x82\x60"}}},
    };
    for (const QueryCase& c : cases) {
        Expect(c);
    }
}

TEST_F(QueryString, StopsAtTheFirstMalformedSpot) {
    // Escapes take upper-case hex digits only and are not accepted in names. A name without a
    // value is allowed only at the end of the query.
    const QueryCase cases[] = {
        {"a&b=1", 0, {}},
        {"&a=1", 0, {}},
        {"a=1&&b=2", 0, {{"a", "1"}}},
        {"%41=1", 0, {}},
        {"a=%4a", 0, {}},
        {"a=%4G", 0, {}},
        {"a=%4:", 0, {}},
        {"a=%4", 0, {}},
        {"a=%", 0, {}},
        {"a=1&b=%zz", 0, {{"a", "1"}}},
    };
    for (const QueryCase& c : cases) {
        Expect(c);
    }
}

TEST_F(QueryString, MissingOrEmptyGivesZero) {
    Pairs pairs;
    Unset("QUERY_STRING");
    EXPECT_EQ(ScanQueryString(Collect, reinterpret_cast<uintptr_t>(&pairs)), 0);
    Set("QUERY_STRING", "");
    EXPECT_EQ(ScanQueryString(Collect, reinterpret_cast<uintptr_t>(&pairs)), 0);
    EXPECT_TRUE(pairs.empty());
}

TEST_F(QueryString, FindsTheVariableWhateverItsCase) {
    // The upper-case variable must be gone, or it could supply the answer instead.
    Unset("QUERY_STRING");
    Set("query_string", "a=1");
    Pairs pairs;
    EXPECT_EQ(ScanQueryString(Collect, reinterpret_cast<uintptr_t>(&pairs)), 1);
    EXPECT_EQ(pairs, (Pairs{{"a", "1"}}));
}

TEST_F(QueryString, YieldsBeforeEveryStep) {
    Set("QUERY_STRING", "ab=%41&c"); // steps: a b = %41 & c
    SimReset();
    EXPECT_EQ(ScanQueryString(nullptr, 0), 1);
    // An escape is one step and the end of the query adds none, so these eight bytes give six
    // yields.
    EXPECT_EQ(SimSleepCount(), 6);
}

TEST_F(QueryString, LongestNamesAndValuesFitAndLongerStop) {
    std::string name259(259, 'n');
    std::string value259(259, 'v');
    Expect({name259 + "=" + value259, 1, {{name259, value259}}});
    std::string escaped;
    for (int i = 0; i < 259; i++) {
        // The limit applies to decoded text: these 777 bytes shrink to 259 characters and still
        // fit.
        escaped += "%41";
    }
    Expect({"a=" + escaped + "&b=2", 1, {{"a", std::string(259, 'A')}, {"b", "2"}}});
    Expect({"x=1&" + name259 + "n=1", 0, {{"x", "1"}}});
    // A value of 260 characters ends the scan, and its pair is not delivered in shortened form.
    Expect({"a=" + value259 + "v&b=2", 0, {}});
    Expect({"a=" + escaped + "%41", 0, {}});
}

} // namespace
