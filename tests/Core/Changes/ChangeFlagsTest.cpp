#include "Core/Changes/ChangeFlags.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace morrowlake;

namespace {

using Words = std::vector<std::string>;

}  // namespace

TEST(ChangeFlagsTest, WireNamesAndDisplayWordsFollowTheirFixedOrder) {
    struct Case {
        int64_t raw;
        Words wire;
        Words display;
        bool isFlood;
    };
    const Case cases[] = {
        {15, {"bulk_copy", "coalesced", "collapsed", "flood"}, {"copied in bulk", "events were dropped"}, true},
        {3, {"collapsed", "flood"}, {"in a burst"}, true},
        {2 | 8 | 4, {"bulk_copy", "coalesced", "flood"}, {"copied in bulk", "events were dropped"}, true},
        {8, {"bulk_copy"}, {"copied in bulk"}, true},
        {1 | 4, {"coalesced", "collapsed"}, {"events were dropped"}, false},
        {1, {"collapsed"}, {}, false},
        {0, {}, {}, false},
        // Unknown bits are kept but have no name and no word.
        {16, {}, {}, false},
        {16 | 2, {"flood"}, {"in a burst"}, true},
    };
    for (const Case& c : cases) {
        ChangeFlags flags(c.raw);
        EXPECT_EQ(flags.wireNames(), c.wire) << c.raw;
        EXPECT_EQ(flags.displayWords(), c.display) << c.raw;
        EXPECT_EQ(flags.isFlood(), c.isFlood) << c.raw;
    }
}

TEST(ChangeFlagsTest, JSONIsTheBareRawValueAndAnythingElseDecodesEmpty) {
    struct Case {
        const char* text;
        int64_t raw;
    };
    const Case cases[] = {
        {"6", 6}, {"16", 16}, {"-1", -1}, {"6.0", 6}, {"null", 0}, {"\"6\"", 0}, {"6.5", 0},
        {"[6]", 0}, {"{\"raw\":6}", 0}, {"true", 0}, {"18446744073709551615", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nlohmann::json::parse(c.text).get<ChangeFlags>().rawValue, c.raw) << c.text;
    }
    EXPECT_EQ(nlohmann::json(ChangeFlags::collapsed | ChangeFlags::bulkCopy).dump(), "9");
    EXPECT_EQ(nlohmann::json(nlohmann::json::parse("16").get<ChangeFlags>()).dump(), "16");
    EXPECT_EQ(nlohmann::json::parse("6").get<ChangeFlags>(), ChangeFlags::flood | ChangeFlags::coalesced);
}
