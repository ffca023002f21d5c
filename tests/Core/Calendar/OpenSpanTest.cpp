#include "Core/Calendar/OpenSpan.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(OpenSpanTest, LiveWhileTheLatestSignOfLifeIsRecent) {
    EXPECT_EQ(OpenSpan::staleAfterSeconds, 120);
    EXPECT_TRUE(OpenSpan::isLive(1000, std::nullopt, 1120));
    EXPECT_FALSE(OpenSpan::isLive(1000, std::nullopt, 1121));
    EXPECT_TRUE(OpenSpan::isLive(1000, 1100, 1220));
    EXPECT_FALSE(OpenSpan::isLive(1000, 1100, 1221));
    EXPECT_TRUE(OpenSpan::isLive(1000, 500, 1100));  // an older heartbeat does not hide the start
}

TEST(OpenSpanTest, EndOfAnOpenSpan) {
    const std::optional<int64_t> none;
    struct Case {
        const char* name;
        int64_t openStart;
        std::optional<int64_t> heartbeat;
        int64_t now, dayEnd;
        std::optional<int64_t> nextStart;
        int64_t end;
    } cases[] = {
        {"stale without heartbeat", 1000, none, 2000, 5000, none, 1060},
        {"live by heartbeat", 1000, 1900, 2000, 5000, none, 2000},
        {"live at the stale boundary", 1000, 1880, 2000, 5000, none, 2000},
        {"stale heartbeat ends it", 1000, 1879, 2000, 5000, none, 1879},
        {"heartbeat before the start", 1000, 900, 2000, 5000, none, 1060},
        {"live start without heartbeat", 1950, none, 2000, 5000, none, 2000},
        {"start after now", 2100, none, 2000, 5000, none, 2100},
        {"live capped at the day end", 1000, 1990, 2000, 1500, none, 1500},
        {"heartbeat before the next start", 1000, 1200, 2000, 5000, 1500, 1200},
        {"heartbeat at the next start", 1000, 1500, 2000, 5000, 1500, 1060},
        {"heartbeat at the start", 1000, 1000, 2000, 5000, 1500, 1060},
        {"next start within a minute", 1000, none, 2000, 5000, 1030, 1030},
        {"next start before the start", 1000, none, 2000, 5000, 900, 1000},
        {"next start, capped at the day end", 1000, 1200, 2000, 1100, 1500, 1100},
        {"stale, capped at the day end", 1000, none, 2000, 1030, none, 1030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenSpan::end(c.openStart, c.heartbeat, c.now, c.dayEnd, c.nextStart), c.end);
    }
}

}  // namespace
}  // namespace morrowlake
