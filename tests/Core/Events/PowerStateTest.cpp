#include "Core/Events/PowerState.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

TEST(PowerStateTest, SafetyAndDescription) {
    struct Case {
        PowerState state;
        int64_t minimum;
        bool safe;
        const char* description;
    };
    const Case cases[] = {
        {PowerState::mains, 30, true, "on mains power"},
        {{false, 80}, 100, true, "charging, 80%"},
        {{true, 29}, 30, false, "on battery, 29%"},
        {{true, 30}, 30, true, "on battery, 30%"},
        {{true, std::nullopt}, 30, true, "on battery"},
        {{true, 45}, 50, false, "on battery, 45%"},
        {{false, 5}, 50, true, "charging, 5%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.isSafeToSummarize(c.minimum), c.safe) << c.description;
        EXPECT_EQ(c.state.description(), c.description);
    }
    EXPECT_TRUE((PowerState{true, 45}).isSafeToSummarize());
    EXPECT_FALSE((PowerState{true, 29}).isSafeToSummarize());
    EXPECT_NE((PowerState{false, std::nullopt}), (PowerState{false, 0}));
    EXPECT_EQ(FixedPowerState(PowerState::mains).current(), PowerState::mains);
}
