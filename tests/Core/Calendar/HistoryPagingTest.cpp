#include "Core/Calendar/HistoryPaging.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(HistoryPagingTest, Labels) {
    EXPECT_EQ(HistoryPaging::days(1).label(), "day");
    EXPECT_EQ(HistoryPaging::days(7).label(), "7 days");
    EXPECT_EQ(HistoryPaging::days(30).label(), "30 days");
    EXPECT_EQ(HistoryPaging::week().label(), "week");
    EXPECT_EQ(HistoryPaging::month().label(), "month");
    EXPECT_EQ(HistoryPaging::year().label(), "year");
    EXPECT_NE(HistoryPaging::days(7), HistoryPaging::days(30));
    EXPECT_NE(HistoryPaging::week(), HistoryPaging::month());
}

}  // namespace
}  // namespace morrowlake
