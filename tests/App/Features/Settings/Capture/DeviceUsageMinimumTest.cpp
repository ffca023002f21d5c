#include "App/Features/Settings/Capture/DeviceUsageMinimum.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morrowlake {
namespace {

TEST(DeviceUsageMinimumTest, AStoredValueOutsideTheStandardLengthsJoinsThemInOrder) {
    using Items = std::vector<int64_t>;
    struct Case {
        int64_t stored;
        Items choices;
        int64_t selection;
    };
    const Case cases[] = {
        {60, {0, 30, 60, 120, 300, 600}, 60},
        {0, {0, 30, 60, 120, 300, 600}, 0},
        {45, {0, 30, 45, 60, 120, 300, 600}, 45},
        {90, {0, 30, 60, 90, 120, 300, 600}, 90},
        {1, {0, 1, 30, 60, 120, 300, 600}, 1},
        {3600, {0, 30, 60, 120, 300, 600, 3600}, 3600},
        // Read as 0 by the sampler: the 0 item, never a second "Keep every use".
        {-5, {0, 30, 60, 120, 300, 600}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceUsageMinimum::choices(c.stored), c.choices) << c.stored;
        EXPECT_EQ(DeviceUsageMinimum::selection(c.stored), c.selection) << c.stored;
    }
}

}  // namespace
}  // namespace morrowlake
