#include "Collectors/Session/SessionPresence.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using B = SessionBlocker;

TEST(SessionPresenceTest, AwayAndIdleOnly) {
    struct Case {
        bool active;
        std::set<SessionBlocker> blockers;
        bool away, idleOnly;
    };
    const Case cases[] = {
        {false, {B::idle}, true, true},
        {false, {B::idle, B::screenLocked}, true, false},
        {false, {B::paused}, false, false},
        {false, {B::asleep, B::idle}, false, false},
        {false, {B::sessionInactive}, true, false},
        {true, {B::idle}, false, false},
        {false, {}, false, false},
    };
    for (const auto& c : cases) {
        SessionPresence presence{c.active, c.blockers, std::nullopt, std::nullopt};
        EXPECT_EQ(presence.isAway(), c.away) << c.blockers.size();
        EXPECT_EQ(presence.isIdleOnly(), c.idleOnly) << c.blockers.size();
    }
}

}  // namespace
}  // namespace morrowlake
