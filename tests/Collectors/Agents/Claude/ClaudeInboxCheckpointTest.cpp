#include "Collectors/Agents/Claude/ClaudeInboxCheckpoint.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using nlohmann::json;

TEST(ClaudeInboxCheckpointTest, JSONFormRoundTripsAndNeedsAnOffset) {
    const ClaudeInboxCheckpoint plain{"66306:1234:1712345678.5", 120, std::nullopt, std::nullopt};
    EXPECT_EQ(json(plain).dump(), R"({"identity":"66306:1234:1712345678.5","offset":120})");
    EXPECT_EQ(json(plain).get<ClaudeInboxCheckpoint>(), plain);

    const ClaudeInboxCheckpoint anyFile{std::nullopt, 7, std::nullopt, std::nullopt};
    EXPECT_EQ(json(anyFile).dump(), R"({"offset":7})");

    const ClaudeInboxCheckpoint guarded{"1:2:0.0", 40, 40, 1712345678.25};
    EXPECT_EQ(json::parse(json(guarded).dump()).get<ClaudeInboxCheckpoint>(), guarded);

    for (const char* text : {R"({"identity":"1:2:0.0"})", R"({"offset":"7"})", R"([7])", R"({"offset":1.5})"}) {
        EXPECT_THROW(json::parse(text).get<ClaudeInboxCheckpoint>(), std::exception) << text;
    }
}

TEST(ClaudeInboxCheckpointTest, OffsetAppliesOnlyToTheSameFile) {
    const ClaudeInboxCheckpoint anyFile{std::nullopt, 40, std::nullopt, std::nullopt};
    EXPECT_TRUE(anyFile.appliesTo("9:9:1.0", 100, 5));

    const ClaudeInboxCheckpoint born{"1:2:3.5", 40, std::nullopt, std::nullopt};
    EXPECT_TRUE(born.appliesTo("1:2:3.5", 10, 0)) << "a birth time settles it";
    EXPECT_FALSE(born.appliesTo("1:2:4.5", 100, 0));

    // Without a birth time: recorded size 40 at time 100.
    const ClaudeInboxCheckpoint unborn{"1:2:0.0", 40, 40, 100.0};
    struct Case {
        int64_t size;
        double modified;
        bool applies;
    };
    for (const Case& c : {Case{40, 100.0, true}, Case{90, 101.0, true}, Case{40, 101.0, false}, Case{30, 101.0, false},
                          Case{90, 99.0, false}}) {
        EXPECT_EQ(unborn.appliesTo("1:2:0.0", c.size, c.modified), c.applies) << c.size << " " << c.modified;
    }
    EXPECT_FALSE(unborn.appliesTo("1:3:0.0", 40, 100.0));
}

}  // namespace
}  // namespace morrowlake
