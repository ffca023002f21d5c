#include "Core/Calendar/DayAxis.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

constexpr int64_t H = 3'600;
constexpr int64_t M = 60;

std::vector<int> run(int first, int last) {
    std::vector<int> hours;
    for (int h = first; h <= last; ++h) hours.push_back(h);
    return hours;
}

TEST(DayAxisTest, SevenToTwentyTwoWidenedAroundActivityAndClampedToTheDay) {
    const int64_t D = 1711753200;  // Berlin 2024-03-30, 24 h
    const int64_t E = D + 24 * H;
    const int64_t shortDay = 1711839600;  // Berlin 2024-03-31, 23 h
    const int64_t shortEnd = 1711922400;
    struct Case {
        const char* name;
        int64_t dayStart, dayEnd;
        std::optional<int64_t> first, last;
        int64_t start, end;  // offsets from dayStart
    } cases[] = {
        {"no activity", D, E, std::nullopt, std::nullopt, 7 * H, 22 * H},
        {"activity inside the default hours", D, E, D + 9 * H + 10 * M, D + 20 * H, 7 * H, 22 * H},
        {"early and late activity", D, E, D + 6 * H + 10 * M, D + 22 * H + 10 * M, 5 * H, 23 * H},
        {"half an hour before a whole hour", D, E, D + 5 * H + 30 * M, D + 21 * H + 30 * M, 5 * H, 22 * H},
        {"just past the half hour", D, E, D + 5 * H + 31 * M, D + 22 * H + 1, 5 * H, 23 * H},
        {"the whole day", D, E, D + 10 * M, D + 23 * H + 50 * M, 0, 24 * H},
        {"activity outside the day", D, E, D - 5000, E + 9999, 0, 24 * H},
        {"only a first activity", D, E, D + 3 * H, std::nullopt, 2 * H, 22 * H},
        {"only a last activity", D, E, std::nullopt, D + 23 * H, 7 * H, 24 * H},
        {"23-hour day keeps offsets", shortDay, shortEnd, std::nullopt, std::nullopt, 7 * H, 22 * H},
        {"23-hour day ends at its end", shortDay, shortEnd, std::nullopt, shortEnd - 10 * M, 7 * H, 23 * H},
        {"day ending before 22:00", D, D + 10 * H, std::nullopt, std::nullopt, 7 * H, 10 * H},
        {"day ending before 07:00", D, D + H, std::nullopt, std::nullopt, H, 7 * H},
        {"day ending at 07:00", D, D + 7 * H, std::nullopt, std::nullopt, 7 * H, 7 * H},
        {"day ending before it starts", D, D - 100, std::nullopt, std::nullopt, 0, 7 * H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayAxis axis = DayAxis::make(c.dayStart, c.dayEnd, c.first, c.last);
        EXPECT_EQ(axis.dayStart, c.dayStart);
        EXPECT_EQ(axis.start - c.dayStart, c.start);
        EXPECT_EQ(axis.end - c.dayStart, c.end);
        EXPECT_LE(axis.start, axis.end);
    }
}

TEST(DayAxisTest, CellHoursExcludeAndHoursIncludeTheEndHour) {
    const int64_t D = 1711753200;
    DayAxis axis = DayAxis::make(D, D + 24 * H, std::nullopt, std::nullopt);
    EXPECT_EQ(axis.cellHours(), run(7, 21));
    EXPECT_EQ(axis.hours(), run(7, 22));

    DayAxis whole = DayAxis::make(D, D + 24 * H, D, D + 24 * H);
    EXPECT_EQ(whole.cellHours(), run(0, 23));
    EXPECT_EQ(whole.hours(), run(0, 24));

    DayAxis empty{D + 7 * H, D + 7 * H, D};
    EXPECT_EQ(empty.cellHours(), std::vector<int>{7});
    EXPECT_EQ(empty.hours(), std::vector<int>{7});

    DayAxis partial{D + 7 * H + 30 * M, D + 9 * H + 15 * M, D};
    EXPECT_EQ(partial.cellHours(), run(7, 8));
    EXPECT_EQ(partial.hours(), run(7, 9));
}

TEST(DayAxisTest, WidthIsTheClampedShareOfTheAxis) {
    const int64_t D = 1711753200;
    DayAxis axis = DayAxis::make(D, D + 24 * H, std::nullopt, std::nullopt);  // 07:00 to 22:00, 54,000 s
    EXPECT_DOUBLE_EQ(axis.width(D + 7 * H, D + 14 * H + 30 * M), 0.5);
    EXPECT_DOUBLE_EQ(axis.width(D, D + 8 * H + 30 * M), 0.1);
    EXPECT_DOUBLE_EQ(axis.width(D + 14 * H + 30 * M, D + 24 * H), 0.5);
    EXPECT_DOUBLE_EQ(axis.width(D, D + 24 * H), 1.0);
    EXPECT_DOUBLE_EQ(axis.width(D + 10 * H, D + 9 * H), 0.0);
    EXPECT_DOUBLE_EQ(axis.width(D + 23 * H, D + 24 * H), 0.0);

    DayAxis point{D + 7 * H, D + 7 * H + 1, D};  // span below 2 counts as 1
    EXPECT_DOUBLE_EQ(point.width(D + 7 * H, D + 7 * H + 0.5), 0.5);
    EXPECT_DOUBLE_EQ(point.width(D, D + 8 * H), 1.0);
}

}  // namespace
}  // namespace morrowlake
