#include "Core/Presentation/GridMetrics.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Metrics = GridMetrics::Metrics;

TEST(GridMetricsTest, BoundsPerMode) {
    EXPECT_EQ(GridMetrics::bounds(RangeMode::week), (GridMetrics::Bounds{24, 44, 4, 0, 220}));
    EXPECT_EQ(GridMetrics::bounds(RangeMode::fourWeeks), (GridMetrics::Bounds{8, 22, 2, 8, 168}));
    EXPECT_EQ(GridMetrics::bounds(RangeMode::quarter), (GridMetrics::Bounds{16, 40, 4, 0, 200}));
    EXPECT_EQ(GridMetrics::placesBounds(RangeMode::week), (GridMetrics::Bounds{24, 36, 4, 0, 280}));
    EXPECT_EQ(GridMetrics::placesBounds(RangeMode::fourWeeks), (GridMetrics::Bounds{8, 22, 2, 8, 228}));
    EXPECT_EQ(GridMetrics::placesBounds(RangeMode::quarter), (GridMetrics::Bounds{16, 40, 4, 0, 260}));
}

TEST(GridMetricsTest, SizingCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool places;
        RangeMode mode;
        int columns;
        int breaks;
        double available;
        Metrics expected;
    } cases[] = {
        {"week clamped to the maximum", false, RangeMode::week, 7, 0, 700, {44, 4, 0, 292, 44, 628}},
        {"week, places bounds", true, RangeMode::week, 7, 0, 700, {36, 4, 0, 352, 36, 632}},
        {"four weeks with breaks", false, RangeMode::fourWeeks, 28, 3, 900, {22, 2, 8, 204, 32, 900}},
        {"too narrow: the minimum wins", false, RangeMode::quarter, 13, 0, 300, {16, 4, 0, 200, 32, 460}},
        {"no columns", false, RangeMode::quarter, 0, 0, 900, {16, 4, 0, 200, 32, 200}},
        {"negative columns", true, RangeMode::week, -3, 0, 900, {24, 4, 0, 280, 32, 280}},
        {"negative breaks count as none", false, RangeMode::fourWeeks, 28, -5, 900, {22, 2, 8, 228, 32, 900}},
        {"NaN width: minimum cell", false, RangeMode::week, 7, 0, nan, {24, 4, 0, 220, 32, 196 + 220}},
        {"infinite width: maximum cell", false, RangeMode::week, 7, 0, inf, {44, 4, 0, 292, 44, 336 + 292}},
        {"negative width", false, RangeMode::week, 7, 0, -100, {24, 4, 0, 220, 32, 196 + 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Metrics m = c.places ? GridMetrics::placesMetrics(c.mode, c.columns, c.breaks, c.available)
                             : GridMetrics::metrics(c.mode, c.columns, c.breaks, c.available);
        EXPECT_EQ(m, c.expected);
        EXPECT_FALSE(std::isnan(m.contentWidth));
    }
}

TEST(GridMetricsTest, GivenBoundsReplaceTheMode) {
    GridMetrics::Bounds custom{10, 12, 1, 0, 100};
    Metrics m = GridMetrics::metrics(RangeMode::week, 10, 0, 300, custom);
    // inner 200, raw 19 → 18 → 12; used 130; spare 70.
    EXPECT_EQ(m, (Metrics{12, 1, 0, 170, 32, 300}));
    EXPECT_EQ(m.pitch(), 13);
    EXPECT_EQ(GridMetrics::metrics(RangeMode::week, 7, 0, 700, GridMetrics::placesBounds(RangeMode::week)),
              GridMetrics::placesMetrics(RangeMode::week, 7, 0, 700));
}

TEST(GridMetricsTest, GlanceStandsBesideFrom820) {
    EXPECT_FALSE(GridMetrics::showsGlanceBeside(819.9));
    EXPECT_TRUE(GridMetrics::showsGlanceBeside(820));
    EXPECT_FALSE(GridMetrics::showsGlanceBeside(std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
}  // namespace morrowlake
