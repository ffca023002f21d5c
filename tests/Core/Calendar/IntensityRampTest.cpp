#include "Core/Calendar/IntensityRamp.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(IntensityRampTest, StepsByRatioToTheMaximum) {
    struct Case {
        double value, max;
        std::optional<int> step;
    } cases[] = {
        {0, 10, std::nullopt}, {5, 0, std::nullopt}, {-1, 10, std::nullopt}, {5, -10, std::nullopt},
        {1, 10, 0},            {2.49, 10, 0},        {2.5, 10, 1},          {4.9, 10, 1},
        {5, 10, 2},            {7.9, 10, 2},         {8, 10, 3},            {10, 10, 3},
        {12, 10, 3},           {1, 4, 1},            {3, 4, 2},             {1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.max));
        EXPECT_EQ(IntensityRamp::step(c.value, c.max), c.step);
    }
}

TEST(IntensityRampTest, OpacitiesAndSpokenLabelsClampTheStep) {
    EXPECT_EQ(IntensityRamp::opacities, (std::array<double, 4>{0.18, 0.42, 0.7, 1.0}));
    struct Case {
        int step;
        double opacity;
        const char* spoken;
    } cases[] = {
        {-3, 0.18, "trace, intensity 0 of 3"}, {0, 0.18, "trace, intensity 0 of 3"},
        {1, 0.42, "light, intensity 1 of 3"},  {2, 0.7, "steady, intensity 2 of 3"},
        {3, 1.0, "deep, intensity 3 of 3"},    {9, 1.0, "deep, intensity 3 of 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_DOUBLE_EQ(IntensityRamp::opacity(c.step), c.opacity);
        EXPECT_EQ(IntensityRamp::opacity(std::optional<int>(c.step)), c.opacity);
        EXPECT_EQ(IntensityRamp::spokenLabel(c.step), c.spoken);
    }
    EXPECT_FALSE(IntensityRamp::opacity(std::optional<int>()));
    EXPECT_EQ(IntensityRamp::spokenLabel(std::nullopt), "no activity");
}

}  // namespace
}  // namespace morrowlake
