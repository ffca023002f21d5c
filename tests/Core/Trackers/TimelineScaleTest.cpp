#include "Core/Trackers/TimelineScale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {
namespace {

using Unit = TimelineScale::Unit;

struct RangeCase {
    const char* zone;
    const char* from;
    const char* to;
    double width;
    const char* label;
    Unit unit;
    size_t bins;
    bool usesSwimlanes;
};

TEST(TimelineScaleTest, RangesTakeTheFinestStepThatFits) {
    const std::vector<RangeCase> cases{
        // A week: hours 168, 2 hours 84, 4 hours 42, 8 hours 21 (the last cut at the week's end).
        {"Europe/Berlin", "2026-03-02", "2026-03-08", 600, "8 hours", {Unit::Kind::hours, 8}, 21, false},
        {"America/New_York", "2026-03-16", "2026-03-22", 600, "8 hours", {Unit::Kind::hours, 8}, 21, false},
        // The week of a clock change is 167 hours: still 21 bins, the last one shorter.
        {"Europe/Berlin", "2026-03-23", "2026-03-29", 600, "8 hours", {Unit::Kind::hours, 8}, 21, false},
        {"America/New_York", "2026-03-02", "2026-03-08", 600, "8 hours", {Unit::Kind::hours, 8}, 21, false},
        // One day: 24 hours, 23 when the clocks go forward, 25 when they go back.
        {"Europe/Berlin", "2026-03-04", "2026-03-04", 600, "1 hour", {Unit::Kind::hours, 1}, 24, true},
        {"Europe/Berlin", "2026-03-29", "2026-03-29", 600, "1 hour", {Unit::Kind::hours, 1}, 23, true},
        {"Europe/Berlin", "2026-10-25", "2026-10-25", 600, "1 hour", {Unit::Kind::hours, 1}, 25, true},
        {"America/New_York", "2026-03-08", "2026-03-08", 600, "1 hour", {Unit::Kind::hours, 1}, 23, true},
        {"America/New_York", "2026-11-01", "2026-11-01", 600, "1 hour", {Unit::Kind::hours, 1}, 25, true},
        // Three days still draw swimlanes, four do not; 1200 points hold 48 bins.
        {"Europe/Berlin", "2026-03-02", "2026-03-04", 1200, "2 hours", {Unit::Kind::hours, 2}, 36, true},
        {"Europe/Berlin", "2026-03-02", "2026-03-05", 1200, "2 hours", {Unit::Kind::hours, 2}, 48, false},
        {"Europe/Berlin", "2026-03-02", "2026-03-06", 1200, "4 hours", {Unit::Kind::hours, 4}, 30, false},
        // Thirteen weeks from a Monday: days 91, 2 days 46, weeks 13.
        {"Europe/Berlin", "2026-01-05", "2026-04-05", 600, "1 week", {Unit::Kind::days, 7}, 13, false},
        {"America/New_York", "2026-01-05", "2026-04-05", 600, "1 week", {Unit::Kind::days, 7}, 13, false},
        // The smallest cap (12): a day in 2-hour bins, two years in quarters.
        {"Europe/Berlin", "2026-03-04", "2026-03-04", 0, "2 hours", {Unit::Kind::hours, 2}, 12, true},
        {"Europe/Berlin", "2025-01-01", "2026-12-31", 600, "1 month", {Unit::Kind::months, 1}, 24, false},
        {"Europe/Berlin", "2025-02-10", "2027-12-31", 300, "3 months", {Unit::Kind::months, 3}, 12, false},
        {"America/New_York", "2021-06-01", "2032-12-31", 0, "1 year", {Unit::Kind::years, 1}, 12, false},
        {"America/New_York", "2021-06-01", "2033-01-01", 0, "5 years", {Unit::Kind::years, 5}, 3, false},
    };
    for (const RangeCase& test : cases) {
        const Calendar calendar = Calendar::inTimeZone(test.zone);
        const RangeNavigation range = *RangeNavigation::make(test.from, test.to, calendar);
        const TimelineScale scale = TimelineScale::make(range, test.width, calendar);
        const std::string name = std::string(test.zone) + " " + test.from + "…" + test.to;
        EXPECT_EQ(scale.label, test.label) << name;
        EXPECT_EQ(scale.unit, test.unit) << name;
        EXPECT_EQ(scale.bins.size(), test.bins) << name;
        EXPECT_EQ(scale.usesSwimlanes, test.usesSwimlanes) << name;
        ASSERT_FALSE(scale.bins.empty()) << name;
        EXPECT_EQ(scale.bins.front().start, LocalDay::range(test.from, calendar)->start) << name;
        EXPECT_EQ(scale.bins.back().end, LocalDay::range(test.to, calendar)->end) << name;
        for (size_t i = 0; i < scale.bins.size(); ++i) {
            EXPECT_LT(scale.bins[i].start, scale.bins[i].end) << name;
            if (i > 0) {
                EXPECT_EQ(scale.bins[i].start, scale.bins[i - 1].end) << name;
            }
        }
    }
}

TEST(TimelineScaleTest, BinsFallOnCalendarBoundaries) {
    const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    auto at = [&](int y, int m, int d, int h = 0) { return unixSeconds(*berlin.date(y, m, d, h)); };

    // The day of the clock change: 01:00 is followed by 03:00.
    const TimelineScale day = TimelineScale::make(*RangeNavigation::make("2026-03-29", "2026-03-29", berlin), 600, berlin);
    EXPECT_EQ(day.bins[1].start, at(2026, 3, 29, 1));
    EXPECT_EQ(day.bins[2].start, at(2026, 3, 29, 3));

    // From a Wednesday in weeks: the first bin runs to the next Monday.
    const TimelineScale weeks = TimelineScale::make(*RangeNavigation::make("2026-03-04", "2026-05-31", berlin), 600, berlin);
    ASSERT_EQ(weeks.label, "1 week");
    EXPECT_EQ(weeks.bins[0].start, at(2026, 3, 4));
    EXPECT_EQ(weeks.bins[0].end, at(2026, 3, 9));
    // Across the clock change a week is 167 hours long.
    EXPECT_EQ(weeks.bins[3].start, at(2026, 3, 23));
    EXPECT_EQ(weeks.bins[3].end - weeks.bins[3].start, 167 * 3600);

    // Quarters start in January, April, July, October; the first is cut at the period's start.
    const TimelineScale quarters =
        TimelineScale::make(*RangeNavigation::make("2025-02-10", "2027-12-31", berlin), 300, berlin);
    ASSERT_EQ(quarters.label, "3 months");
    EXPECT_EQ(quarters.bins[0].start, at(2025, 2, 10));
    EXPECT_EQ(quarters.bins[0].end, at(2025, 4, 1));
    EXPECT_EQ(quarters.bins[1].end, at(2025, 7, 1));
}

TEST(TimelineScaleTest, AnchorsFollowTheStep) {
    const Calendar york = Calendar::inTimeZone("America/New_York");
    const Instant thursday = *york.date(2026, 8, 13, 15, 30);
    using Component = TimelineScale::Component;
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::year, 5, york), *york.date(2025, 1, 1));
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::year, 1, york), *york.date(2026, 1, 1));
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::month, 3, york), *york.date(2026, 7, 1));
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::month, 1, york), *york.date(2026, 8, 1));
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::day, 7, york), *york.date(2026, 8, 10));
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::day, 14, york), *york.date(2026, 8, 10));
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::day, 2, york), thursday);
    EXPECT_EQ(TimelineScale::anchor(thursday, Component::hour, 4, york), thursday);
    // A Sunday belongs to the ISO week that began the Monday before.
    EXPECT_EQ(TimelineScale::anchor(*york.date(2026, 8, 16, 23), Component::day, 7, york), *york.date(2026, 8, 10));
}

TEST(TimelineScaleTest, AnEmptyPeriodHasNoBins) {
    const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    for (int64_t end : {int64_t(1000), int64_t(999)}) {
        const TimelineScale scale = TimelineScale::make(1000, end, true, 600, berlin);
        EXPECT_TRUE(scale.bins.empty());
        EXPECT_EQ(scale.label, "1 hour");
        EXPECT_EQ(scale.unit, (Unit{Unit::Kind::hours, 1}));
        EXPECT_TRUE(scale.usesSwimlanes);
    }
}

TEST(TimelineScaleTest, TheCapComesFromTheWidth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, int>> cases{{nan, 12},  {inf, 12},  {-inf, 12}, {-1, 12},   {0, 12},
                                                    {311, 12},  {312, 13},  {600, 25},  {1151, 47}, {1152, 48},
                                                    {5000, 48}, {1e300, 48}, {std::numeric_limits<double>::max(), 48}};
    for (const auto& [width, cap] : cases) EXPECT_EQ(TimelineScale::cap(width), cap) << width;
    // NaN behaves as the smallest width: a day in 2-hour bins.
    const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    const RangeNavigation day = *RangeNavigation::make("2026-03-04", "2026-03-04", berlin);
    EXPECT_EQ(TimelineScale::make(day, nan, berlin).label, "2 hours");
    EXPECT_EQ(TimelineScale::make(day, inf, berlin).label, "2 hours");
}

}  // namespace
}  // namespace morrowlake
