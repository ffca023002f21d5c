#include "Core/Places/PlaceWeight.hpp"

#include <cmath>
#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace morrowlake;

namespace {

void expectWeight(const PlaceWeight& weight, double here, double away, double agent, double agentAway) {
    EXPECT_DOUBLE_EQ(weight.here, here);
    EXPECT_DOUBLE_EQ(weight.away, away);
    EXPECT_DOUBLE_EQ(weight.agent, agent);
    EXPECT_DOUBLE_EQ(weight.agentAway, agentAway);
}

}  // namespace

TEST(PlaceWeightTest, ThreeFieldConstructorDerivesTheCertainAgentAwayPart) {
    struct Case {
        double agent;
        double agentAway;
    };
    for (Case c : {Case{7, 2}, Case{4, 0}, Case{20, 3}}) {
        PlaceWeight weight(5, 3, c.agent);
        EXPECT_DOUBLE_EQ(weight.agentAway, c.agentAway) << c.agent;
        EXPECT_DOUBLE_EQ(PlaceWeight::certainAgentAway(5, 3, c.agent), c.agentAway) << c.agent;
    }
    // A negative away bound leaves nothing to explain.
    EXPECT_DOUBLE_EQ(PlaceWeight::certainAgentAway(0, -2, 5), 0);
}

TEST(PlaceWeightTest, FourFieldConstructorClampsAgentAwayIntoAway) {
    expectWeight(PlaceWeight(1, 2, 0, 5), 1, 2, 0, 2);
    expectWeight(PlaceWeight(1, 2, 0, -4), 1, 2, 0, 0);
    expectWeight(PlaceWeight(1, -2, 0, 1), 1, -2, 0, 0);
    // A NaN candidate must not slip past the clamp.
    expectWeight(PlaceWeight(0, 2, 0, std::numeric_limits<double>::quiet_NaN()), 0, 2, 0, 0);
}

TEST(PlaceWeightTest, SubtractionClampsEachFieldAtZero) {
    expectWeight(PlaceWeight(2, 1, 0, 0) - PlaceWeight(5, 0, 0, 0), 0, 1, 0, 0);
    PlaceWeight weight(4, 6, 9, 5);
    weight -= PlaceWeight(1, 5, 10, 1);
    // away 1 caps agentAway's difference of 4.
    expectWeight(weight, 3, 1, 0, 1);
}

TEST(PlaceWeightTest, AdditionSumsFreelyButKeepsAgentAwayWithinAway) {
    expectWeight(PlaceWeight(0, 1, 0, 1) + PlaceWeight(0, 0, 0, 1), 0, 1, 0, 1);
    expectWeight(PlaceWeight(1, 0, 0, 0) + PlaceWeight(-3, 0, 0, 0), -2, 0, 0, 0);
    PlaceWeight sum = PlaceWeight::zero;
    sum += PlaceWeight(1, 2, 3, 1);
    sum += PlaceWeight(1, 2, 3, 2);
    expectWeight(sum, 2, 4, 6, 3);
}

TEST(PlaceWeightTest, DerivedValuesSplitNamedFromBackground) {
    PlaceWeight weight(10, 6, 8, 0);
    EXPECT_EQ(weight.named(), PlaceWeight(10, 0, 8, 0));
    EXPECT_EQ(weight.unnamed(), PlaceWeight(0, 6, 0, 0));
    EXPECT_DOUBLE_EQ(weight.total(), 16);
    EXPECT_DOUBLE_EQ(weight.nameable(), 10);
    EXPECT_DOUBLE_EQ(weight.background(), 6);

    PlaceWeight explained(1, 4, 3, 3);
    EXPECT_EQ(explained.named(), PlaceWeight(1, 3, 3, 3));
    EXPECT_DOUBLE_EQ(explained.background(), 1);
    EXPECT_EQ(explained.named() + explained.unnamed(), PlaceWeight(1, 4, 3, 3));
}

TEST(PlaceWeightTest, IsZeroIgnoresAgentAwayAndEqualityUsesAllFields) {
    EXPECT_TRUE(PlaceWeight::zero.isZero());
    EXPECT_FALSE(PlaceWeight(0, 0, 1, 0).isZero());
    PlaceWeight onlyAgentAway;
    onlyAgentAway.agentAway = 1;  // assigned directly, bypassing the clamp
    EXPECT_TRUE(onlyAgentAway.isZero());
    EXPECT_NE(onlyAgentAway, PlaceWeight::zero);

    std::unordered_set<PlaceWeight> set{PlaceWeight(1, 2, 3, 1), PlaceWeight(1, 2, 3, 1), PlaceWeight(1, 2, 3, 2)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(PlaceWeightTest, TreeKindsCarryTheirNamesUnitsAndOrder) {
    struct Case {
        PlaceTreeKind kind;
        const char* raw;
        const char* display;
        const char* unit;
    };
    const Case cases[] = {
        {PlaceTreeKind::changes, "changes", "Changes", "changes"},
        {PlaceTreeKind::attention, "attention", "Apps", "seconds"},
        {PlaceTreeKind::websites, "websites", "Websites", "seconds"},
        {PlaceTreeKind::agents, "agents", "Agents", "seconds"},
    };
    ASSERT_EQ(PlaceTreeKind::allCases().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(PlaceTreeKind::allCases()[i], c.kind);
        EXPECT_EQ(c.kind.rawValue(), c.raw);
        EXPECT_EQ(c.kind.displayName(), c.display);
        EXPECT_EQ(c.kind.unit(), c.unit);
        EXPECT_EQ(PlaceTreeKind::fromRawValue(c.raw), c.kind);
        nlohmann::json json = c.kind;
        EXPECT_EQ(json, c.raw);
        EXPECT_EQ(json.get<PlaceTreeKind>(), c.kind);
    }
}

TEST(PlaceTreeKindTest, OnlyTheRawValuesDecode) {
    for (const char* text : {"Apps", "Changes", "CHANGES", "", " changes"}) {
        EXPECT_FALSE(PlaceTreeKind::fromRawValue(text)) << text;
        EXPECT_THROW(nlohmann::json(text).get<PlaceTreeKind>(), PlaceTreeKindDecodingError) << text;
    }
    EXPECT_THROW(nlohmann::json(3).get<PlaceTreeKind>(), PlaceTreeKindDecodingError);
}
