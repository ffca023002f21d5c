#include "Collectors/Power/PowerRules.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Effect = PowerAssertion::Effect;
const DeviceApp playerApp{"org.videolan.VLC", "VLC"};
const DeviceApp backupApp{"org.gnome.DejaDup", "Backups"};

SessionPresence presence(std::set<SessionBlocker> blockers, std::optional<int64_t> lastEnd,
                         std::optional<int64_t> lastStart = std::nullopt, bool active = false) {
    SessionPresence p;
    p.active = active;
    p.blockers = std::move(blockers);
    if (lastEnd) p.lastEnd = at(*lastEnd);
    if (lastStart) p.lastStart = at(*lastStart);
    return p;
}
PowerAssertion lock(Effect effect, std::optional<DeviceApp> app, std::optional<int64_t> started, bool delegated = false) {
    return PowerAssertion(effect, std::move(app), delegated, started, "pid 1");
}

TEST(PowerRulesTest, ScreenOnNeedsAnIdleOnlyUserAndTheFrontmostAppsOwnScreenLock) {
    const auto idle = presence({SessionBlocker::idle}, 1000);
    struct Case {
        const char* name;
        SessionPresence presence;
        std::vector<PowerAssertion> locks;
        int64_t now;
        std::optional<int64_t> since;
        std::optional<int64_t> endedAt;
    };
    const std::vector<Case> cases{
        {"taken after the last input", idle, {lock(Effect::screen, playerApp, 1200)}, 1500, 1200, std::nullopt},
        {"taken before the last input", idle, {lock(Effect::screen, playerApp, 800)}, 1500, 1000, std::nullopt},
        {"no start time", idle, {lock(Effect::screen, playerApp, std::nullopt)}, 1500, 1000, std::nullopt},
        {"the earliest of two", idle, {lock(Effect::screen, playerApp, 1300), lock(Effect::screen, playerApp, 1100)}, 1500,
         1100, std::nullopt},
        {"never later than now", idle, {lock(Effect::screen, playerApp, 1600)}, 1500, 1500, std::nullopt},
        {"at the ceiling", idle, {lock(Effect::screen, playerApp, 800)}, 11800, 1000, std::nullopt},
        {"one second past the ceiling", idle, {lock(Effect::screen, playerApp, 800)}, 11801, std::nullopt, 11800},
        {"locked as well", presence({SessionBlocker::idle, SessionBlocker::screenLocked}, 1000),
         {lock(Effect::screen, playerApp, 800)}, 1500, std::nullopt, std::nullopt},
        {"active", presence({}, 1000, 900, true), {lock(Effect::screen, playerApp, 800)}, 1500, std::nullopt, std::nullopt},
        {"only a system lock", idle, {lock(Effect::system, playerApp, 800)}, 1500, std::nullopt, std::nullopt},
        {"only a delegated screen lock", idle, {lock(Effect::screen, playerApp, 800, true)}, 1500, std::nullopt, std::nullopt},
        {"another app's lock", idle, {lock(Effect::screen, backupApp, 800)}, 1500, std::nullopt, std::nullopt},
        {"a clock before the last input", idle, {lock(Effect::screen, playerApp, 800)}, 900, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto on = PowerRules::screenOn(c.locks, c.presence, playerApp, c.now);
        auto ended = PowerRules::screenOnEnded(c.locks, c.presence, playerApp, c.now);
        EXPECT_EQ(on ? std::optional<int64_t>(on->since) : std::nullopt, c.since);
        EXPECT_EQ(ended ? std::optional<int64_t>(ended->at) : std::nullopt, c.endedAt);
        if (on) {
            EXPECT_EQ(on->app, playerApp);
        }
    }
    EXPECT_FALSE(PowerRules::screenOn({lock(Effect::screen, playerApp, 800)}, idle, std::nullopt, 1500));
}

TEST(PowerRulesTest, KeptAwakeCountsFromTheLaterOfLeavingAndTheLock) {
    const auto away = presence({SessionBlocker::screenLocked}, 1000);
    const std::vector<PowerAssertion> locks{
        lock(Effect::system, backupApp, 400),  lock(Effect::system, backupApp, 2100), lock(Effect::system, backupApp, std::nullopt),
        lock(Effect::system, playerApp, 600),  lock(Effect::screen, playerApp, 1500), lock(Effect::system, std::nullopt, 900),
    };
    auto result = PowerRules::keptAwake(locks, away, 500, 2000, std::nullopt, std::nullopt);
    EXPECT_EQ(result, (std::unordered_map<DeviceApp, int64_t>{{playerApp, 1000}}));

    auto later = PowerRules::keptAwake({lock(Effect::system, backupApp, 1500)}, away, 500, 2000, std::nullopt, std::nullopt);
    EXPECT_EQ(later, (std::unordered_map<DeviceApp, int64_t>{{backupApp, 1500}}));
    EXPECT_TRUE(PowerRules::keptAwake(locks, away, 500, 2000, playerApp, std::nullopt).empty());
    auto raised = PowerRules::keptAwake(locks, away, 500, 2000, std::nullopt, PowerRules::ScreenOnEnded{playerApp, 1800});
    EXPECT_EQ(raised, (std::unordered_map<DeviceApp, int64_t>{{playerApp, 1800}}));

    for (const auto& notAway : {presence({}, 1000, 900, true), presence({}, 1000),
                                presence({SessionBlocker::idle, SessionBlocker::paused}, 1000),
                                presence({SessionBlocker::asleep}, 1000)})
        EXPECT_TRUE(PowerRules::keptAwake(locks, notAway, 500, 2000, std::nullopt, std::nullopt).empty());
}

}  // namespace
}  // namespace morrowlake
