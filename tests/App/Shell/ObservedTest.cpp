#include "App/Shell/Observed.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morrowlake {
namespace {

// A drawn result without equality, as a rendered timeline is.
struct Rendering {
    std::vector<int> cells;
};

TEST(ObservedTest, AComparableValueNotifiesOnlyOnAChange) {
    int notified = 0;
    Observed<std::optional<std::string>> title{[&] { ++notified; }};
    title = std::string("Today");
    title = std::string("Today");
    EXPECT_EQ(notified, 1);
    std::string moved = "Yesterday";
    title = std::move(moved);
    title.reset();
    title.reset();
    EXPECT_EQ(notified, 3);
    EXPECT_FALSE(title);
}

TEST(ObservedTest, AValueWithoutEqualityNotifiesOnEveryAssignment) {
    int notified = 0;
    Observed<Rendering> rendering{[&] { ++notified; }};
    rendering = Rendering{{1, 2}};
    rendering = Rendering{{1, 2}};
    Rendering same{{1, 2}};
    rendering = same;
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(rendering->cells, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace morrowlake
