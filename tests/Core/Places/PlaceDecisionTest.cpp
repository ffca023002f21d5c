#include "Core/Places/PlaceDecision.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace morrowlake {
namespace {

using Outcome = PlaceDecision::Outcome;

TEST(PlaceDecisionTest, OutcomesReadAndWriteTheirCaseNames) {
    const std::pair<Outcome, const char*> cases[] = {
        {Outcome::shown, "shown"},   {Outcome::dominated, "dominated"}, {Outcome::split, "split"},
        {Outcome::clustered, "clustered"}, {Outcome::folded, "folded"}, {Outcome::kept, "kept"},
        {Outcome::trimmed, "trimmed"}, {Outcome::budget, "budget"},
    };
    std::unordered_set<Outcome> seen;
    for (const auto& [outcome, raw] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(outcome.rawValue(), raw);
        EXPECT_EQ(Outcome::fromRawValue(raw), outcome);
        seen.insert(outcome);
    }
    EXPECT_EQ(seen.size(), 8u);
    for (const char* other : {"Shown", "", "nodeOther", "shown "}) EXPECT_EQ(Outcome::fromRawValue(other), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
