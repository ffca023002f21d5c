#include "Core/Presentation/TimelineAxis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Support/TemporaryDirectory.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using UnitKind = TimelineScale::Unit::Kind;

constexpr int64_t march2 = 1'772'406'000;  // Mon 2 Mar 2026 00:00 in Berlin

TimelineScale scaleOf(UnitKind kind, int count, int64_t start, int64_t binSeconds, size_t bins) {
    TimelineScale scale;
    scale.unit = {kind, count};
    for (size_t i = 0; i < bins; ++i) {
        const int64_t from = start + static_cast<int64_t>(i) * binSeconds;
        scale.bins.push_back({from, from + binSeconds});
    }
    return scale;
}

std::vector<int64_t> indices(const std::vector<TimelineAxis::Tick>& ticks) {
    std::vector<int64_t> result;
    for (const auto& tick : ticks) result.push_back(tick.index);
    return result;
}

TEST(TimelineAxisTest, HoursOfOneDay) {
    const TimelineAxis axis(scaleOf(UnitKind::hours, 1, march2, 3600, 24), berlin);
    ASSERT_EQ(axis.marks.size(), 24u);
    EXPECT_EQ(axis.marks[9], (TimelineAxis::Mark{"09:00", false, 9}));
    for (const auto& mark : axis.marks) EXPECT_FALSE(mark.isMajor);
    EXPECT_EQ(axis.steps, (std::vector<int64_t>{1, 2, 3, 4, 6, 8, 12, 24}));
    // Three-hour bins keep the strides that are multiples of three.
    EXPECT_EQ(TimelineAxis(scaleOf(UnitKind::hours, 3, march2, 3 * 3600, 8), berlin).steps,
              (std::vector<int64_t>{3, 6, 12, 24}));
    EXPECT_EQ(TimelineAxis(scaleOf(UnitKind::hours, 0, march2, 3600, 2), berlin).steps.size(), 8u);
}

TEST(TimelineAxisTest, HoursOverTwoDaysMarkEachNewDay) {
    // From 18:00 on Monday to 06:00 on Wednesday in two-hour bins.
    const TimelineAxis axis(scaleOf(UnitKind::hours, 2, march2 + 18 * 3600, 2 * 3600, 18), berlin);
    ASSERT_EQ(axis.marks.size(), 18u);
    EXPECT_EQ(axis.marks[0], (TimelineAxis::Mark{"Mon 2 Mar", true, 18}));
    EXPECT_EQ(axis.marks[1], (TimelineAxis::Mark{"20:00", false, 20}));
    EXPECT_EQ(axis.marks[3], (TimelineAxis::Mark{"Tue 3 Mar", true, 0}));
    EXPECT_EQ(axis.marks[15], (TimelineAxis::Mark{"Wed 4 Mar", true, 0}));
    // However narrow, the day marks stay in every step's list (then thinning may take them).
    const auto ticks = axis.ticks(18 * 40.0);
    EXPECT_EQ(indices(ticks), (std::vector<int64_t>{0, 3, 6, 9, 12, 15}));
    EXPECT_TRUE(ticks[0].isMajor);
    EXPECT_EQ(ticks[1].label, "Tue 3 Mar");
    EXPECT_EQ(ticks[2].label, "06:00");
    // The last bin ends the day before: a scale that ends at midnight is one day only.
    const TimelineAxis oneDay(scaleOf(UnitKind::hours, 1, march2 + 12 * 3600, 3600, 12), berlin);
    for (const auto& mark : oneDay.marks) EXPECT_FALSE(mark.isMajor);
}

TEST(TimelineAxisTest, DaysMonthsAndYears) {
    const TimelineAxis days(scaleOf(UnitKind::days, 1, march2, 86400, 7), berlin);
    EXPECT_EQ(days.marks[0], (TimelineAxis::Mark{"2 Mar", false, 0}));
    EXPECT_EQ(days.marks[6], (TimelineAxis::Mark{"8 Mar", false, 6}));
    EXPECT_EQ(days.steps, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(TimelineAxis(scaleOf(UnitKind::days, 1, march2, 86400, 0), berlin).steps, (std::vector<int64_t>{1}));

    TimelineScale months;
    months.unit = {UnitKind::months, 3};
    months.bins = {{1'767'222'000, 1'775'000'000}, {1'775'000'000, 1'782'856'800}};  // Jan and Apr 2026
    const TimelineAxis monthAxis(months, berlin);
    EXPECT_EQ(monthAxis.marks[0], (TimelineAxis::Mark{"Jan 2026", false, 2026 * 12}));
    EXPECT_EQ(monthAxis.steps, (std::vector<int64_t>{3, 6, 12}));

    TimelineScale years;
    years.unit = {UnitKind::years, 5};
    years.bins = {{1'767'222'000, 1'798'758'000}};
    const TimelineAxis yearAxis(years, berlin);
    EXPECT_EQ(yearAxis.marks[0], (TimelineAxis::Mark{"2026", false, 2026}));
    EXPECT_EQ(yearAxis.steps, (std::vector<int64_t>{5, 10, 20, 50}));
}

TEST(TimelineAxisTest, TicksMoveToLargerStepsAsTheWidthShrinks) {
    const TimelineAxis axis(scaleOf(UnitKind::hours, 1, march2, 3600, 24), berlin);
    struct Case {
        double column;
        std::vector<int64_t> ticks;
    };
    const std::vector<Case> cases = {
        {40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {20, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},  // 20 < 39 fails step 1; 40 ≥ 39 passes step 2
        {13.1, {0, 3, 6, 9, 12, 15, 18, 21}},
        {9.8, {0, 4, 8, 12, 16, 20}},
        {6.6, {0, 6, 12, 18}},
        {4.9, {0, 8, 16}},
        {3.3, {0, 12}},
        {1.625, {0}},  // step 24 fits alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(indices(axis.ticks(c.column * 24)), c.ticks);
    }
    EXPECT_EQ(axis.ticks(480)[1], (TimelineAxis::Tick{2, "02:00", false}));
}

TEST(TimelineAxisTest, ThinsKeptMarksWhenNoStepFits) {
    // Days have a stride per bin count; with a single step every k-th mark is tried.
    TimelineAxis axis;
    for (int i = 0; i < 10; ++i) axis.marks.push_back({"Mon 2 Mar", true, i});  // 9 characters: 63.8 points
    axis.steps = {1};
    EXPECT_EQ(indices(axis.ticks(10 * 32.0)), (std::vector<int64_t>{0, 2, 4, 6, 8}));
    EXPECT_EQ(indices(axis.ticks(10 * 22.0)), (std::vector<int64_t>{0, 3, 6}));  // 9 would run past the edge
    // Only the first mark is left at last.
    EXPECT_EQ(indices(axis.ticks(10 * 1.0)), (std::vector<int64_t>{0}));
    TimelineAxis noSteps;
    noSteps.marks = {{"a", false, 0}, {"b", false, 1}};
    EXPECT_EQ(indices(noSteps.ticks(100)), (std::vector<int64_t>{0, 1}));
}

TEST(TimelineAxisTest, LastTickIsDroppedAtTheRightEdge) {
    TimelineAxis axis;
    axis.marks = {{"00:00", false, 0}, {"12:00", false, 12}, {"18:00", false, 18}};
    axis.steps = {1};
    // Column 40 fits step 1; the last label starts at 80 and needs 31 of the 40 left.
    EXPECT_EQ(indices(axis.ticks(120)), (std::vector<int64_t>{0, 1, 2}));
    axis.marks.back().label = "18:00 and a long tail";  // 130.2 points
    EXPECT_EQ(indices(axis.ticks(120)), (std::vector<int64_t>{0, 1}));
}

TEST(TimelineAxisTest, NoTicksWithoutWidthOrMarks) {
    const TimelineAxis axis(scaleOf(UnitKind::hours, 1, march2, 3600, 24), berlin);
    EXPECT_TRUE(axis.ticks(0).empty());
    EXPECT_TRUE(axis.ticks(-10).empty());
    EXPECT_TRUE(axis.ticks(std::nan("")).empty());
    EXPECT_TRUE(TimelineAxis().ticks(500).empty());
}

TEST(TimelineAxisTest, PointerInstant) {
    struct Case {
        double fraction;
        int64_t from;
        int64_t to;
        int64_t instant;
    };
    const std::vector<Case> cases = {
        {0.5, 1000, 2000, 1500},
        {-0.5, 1000, 2000, 1000},
        {1.7, 1000, 2000, 2000},
        {std::nan(""), 1000, 2000, 1000},
        {std::numeric_limits<double>::infinity(), 1000, 2000, 1000},
        {0.3333, 0, 10, 3},      // rounded down
        {0.5, 2000, 1000, 2000},  // a span running backwards is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(TimelinePointer::timestamp(c.fraction, c.from, c.to), c.instant);
    }
}

TEST(TimelineAxisTest, PointerCaptions) {
    testing::ScopedEnvironment tzdir("TZDIR", nullptr);
    EXPECT_EQ(TimelinePointer::label(1'772'543'109, berlin), "At pointer: 14:05 · CET");
    EXPECT_EQ(TimelinePointer::label(1'782'907'509, berlin), "At pointer: 14:05 · CEST");  // 1 July 2026
    EXPECT_EQ(TimelinePointer::label(1'772'543'109, Calendar::inTimeZone("Asia/Dubai")), "At pointer: 17:05 · +04");
    EXPECT_EQ(TimelinePointer::label(1'772'543'109, Calendar::inTimeZone("UTC")), "At pointer: 13:05 · UTC");
    // A zone without a readable file names itself.
    testing::TemporaryDirectory empty;
    testing::ScopedEnvironment elsewhere("TZDIR", empty.path().c_str());
    EXPECT_EQ(TimelinePointer::label(1'772'543'109, berlin), "At pointer: 14:05 · Europe/Berlin");

    EXPECT_EQ(TimelinePointer::hourLabel(9, 1.0), "At pointer: 09:59 · local time");
    EXPECT_EQ(TimelinePointer::hourLabel(9, 0.5), "At pointer: 09:30 · local time");
    EXPECT_EQ(TimelinePointer::hourLabel(23, -1), "At pointer: 23:00 · local time");
}

TEST(TimelineAxisTest, RowLayout) {
    const TimelineRowLayout row{3, 100, 5};
    EXPECT_DOUBLE_EQ(row.cellWidth(), 30);
    EXPECT_DOUBLE_EQ(row.origin(0), 0);
    EXPECT_DOUBLE_EQ(row.origin(1), 35);
    EXPECT_DOUBLE_EQ(row.origin(2), 70);
    struct Case {
        double x;
        std::optional<int64_t> index;
    };
    const std::vector<Case> cases = {
        {0, 0},  {29.9, 0}, {30, std::nullopt}, {32, std::nullopt}, {35, 1}, {64.9, 1}, {70, 2},
        {99.9, 2}, {100, std::nullopt}, {-0.1, std::nullopt}, {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(row.index(c.x), c.index);
    }

    const TimelineRowLayout one{1, 80, 5};
    EXPECT_DOUBLE_EQ(one.cellWidth(), 80);
    EXPECT_EQ(one.index(79.5), 0);
    const TimelineRowLayout none{0, 80, 5};
    EXPECT_EQ(none.index(0), std::nullopt);
    EXPECT_EQ(none.index(40), std::nullopt);
    // Gaps wider than the row leave no cells.
    const TimelineRowLayout crowded{5, 10, 5};
    EXPECT_DOUBLE_EQ(crowded.cellWidth(), 0);
    EXPECT_EQ(crowded.index(1), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
