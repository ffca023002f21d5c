// The place records built from hand-made roll-ups and day trees, without a database.
#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"

namespace morrowlake {
namespace {

using RowKind = RolledPlaces::Row::Kind;
using Path = std::vector<std::string>;

RolledPlaces::Row row(RowKind kind, Path path, std::string label, PlaceWeight weight, int folded = 0) {
    RolledPlaces::Row made;
    made.kind = kind;
    made.path = std::move(path);
    made.label = std::move(label);
    made.weight = weight;
    made.foldedCount = folded;
    return made;
}

PlacesRange rolled(PlaceTreeKind kind, std::vector<RolledPlaces::Row> rows, bool fromRawRows = true) {
    PlacesRange range;
    range.kind = kind;
    range.firstDay = "2024-04-01";
    range.lastDay = "2024-04-07";
    range.places.kind = kind;
    for (const RolledPlaces::Row& each : rows) range.places.total += each.weight;
    range.places.rows = std::move(rows);
    range.fromRawRows = fromRawRows;
    return range;
}

std::vector<std::string> labels(const AccessPlaceTree& tree) {
    std::vector<std::string> result;
    for (const AccessPlaceRow& each : tree.rows) result.push_back(each.label);
    return result;
}

AccessPlaceTree mapped(const PlacesRange& range, bool allowsNames = true, bool explain = false,
                       const std::map<std::string, std::string>& marks = {}) {
    return AccessQueries::tree(range, marks, explain, allowsNames);
}

TEST(AccessPlaceMappingTest, OtherAndBackgroundLeavesMergeIntoOneRowEach) {
    // A merged range carries each stored day's Other and Background rows as leaves of those names.
    const AccessPlaceTree tree = mapped(rolled(
        PlaceTreeKind::changes,
        {row(RowKind::place, {"code", "alpha"}, "alpha", {10, 0, 2}),
         row(RowKind::place, {"Other"}, "Other", {3, 1, 0}, 2),
         row(RowKind::place, {"Other", "x"}, "x", {2, 0, 0}),
         row(RowKind::background, {}, "Background", {0, 1, 0}),
         row(RowKind::other, {}, "Other · 1 place", {0, 0, 0}, 1),
         row(RowKind::cluster, {"Background"}, "Background", {0, 4, 0})}));
    EXPECT_EQ(labels(tree), (std::vector<std::string>{"alpha", "x", "Other · 3 places", "Background"}));
    const AccessPlaceRow& other = tree.rows[2];
    EXPECT_EQ(other.kind, "other");
    EXPECT_TRUE(other.path.empty());
    EXPECT_EQ(other.depth, 0);
    EXPECT_FALSE(other.named);
    EXPECT_EQ(other.here, 3);
    EXPECT_EQ(other.away, 1);
    EXPECT_EQ(other.folded, 3);
    EXPECT_FALSE(other.changesUnder);
    EXPECT_EQ(tree.rows[1].path, (Path{"Other", "x"}));
    EXPECT_EQ(tree.rows[1].changesUnder, "Other/x");
    EXPECT_EQ(tree.rows[3].kind, "background");
    EXPECT_EQ(tree.rows[3].total, 5);
    EXPECT_EQ(tree.rows[3].folded, 0);
    EXPECT_EQ(tree.namedCount, 2);
    EXPECT_EQ(tree.otherPlaces, 3);
    EXPECT_EQ(tree.otherTotal, 4);
    EXPECT_EQ(tree.backgroundTotal, 5);
    EXPECT_EQ(tree.total, 21);
    EXPECT_EQ(tree.source, "raw");
    EXPECT_EQ(tree.unit, "changes");
}

TEST(AccessPlaceMappingTest, OtherIsLabelledByItsFoldedCountAndEmptyRemaindersAreDropped) {
    struct Case {
        const char* name;
        PlaceWeight otherWeight;
        int folded;
        PlaceWeight backgroundWeight;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"nothing folded", {1, 0, 0}, 0, {0, 2, 0}, {"alpha", "Other", "Background"}},
        {"one place", {1, 0, 0}, 1, {0, 2, 0}, {"alpha", "Other · 1 place", "Background"}},
        {"two places", {1, 0, 0}, 2, {0, 2, 0}, {"alpha", "Other · 2 places", "Background"}},
        {"no weight but folded", {0, 0, 5}, 1, {0, 0, 0}, {"alpha", "Other · 1 place"}},
        {"no weight, nothing folded, agent only", {0, 0, 5}, 0, {0, 0, 3}, {"alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccessPlaceTree tree =
            mapped(rolled(PlaceTreeKind::agents, {row(RowKind::place, {"alpha"}, "alpha", {4, 0, 0}),
                                                  row(RowKind::other, {}, "ignored", c.otherWeight, c.folded),
                                                  row(RowKind::background, {}, "ignored", c.backgroundWeight)}));
        EXPECT_EQ(labels(tree), c.labels);
    }
}

TEST(AccessPlaceMappingTest, WeightsRoundHalfAwayFromZeroAndTotalsFromTheUnroundedSum) {
    PlacesRange range = rolled(PlaceTreeKind::attention, {row(RowKind::place, {"a"}, "a", {0.5, 0.5, 0.5}),
                                                          row(RowKind::place, {"b"}, "b", {0.4, 0.4, 0}),
                                                          row(RowKind::place, {"c"}, "c", {2.5, 0, 1.49})});
    range.places.rows[0].members = {{"m1", {"a", "m1"}, {0.5, 0.5, 0}, 0.75}, {"m2", {"a", "m2"}, {0.2, 0.2, 0}, 0.1}};
    const AccessPlaceTree tree = mapped(range);
    const AccessPlaceRow& a = tree.rows[0];
    EXPECT_EQ(std::vector<int64_t>({a.here, a.away, a.agent, a.total}), std::vector<int64_t>({1, 1, 1, 1}));
    const AccessPlaceRow& b = tree.rows[1];
    EXPECT_EQ(std::vector<int64_t>({b.here, b.away, b.total}), std::vector<int64_t>({0, 0, 1}));
    const AccessPlaceRow& c = tree.rows[2];
    EXPECT_EQ(std::vector<int64_t>({c.here, c.agent, c.total}), std::vector<int64_t>({3, 1, 3}));
    // The tree: here 3.4, away 0.9, total 4.3.
    EXPECT_EQ(std::vector<int64_t>({tree.here, tree.away, tree.agent, tree.total}), std::vector<int64_t>({3, 1, 2, 4}));
    EXPECT_DOUBLE_EQ(a.share, 1.0 / 4.3);
    EXPECT_DOUBLE_EQ(a.share + b.share + c.share, 1.0);
    // Members round like rows and keep the roll-up's own share.
    ASSERT_TRUE(a.members);
    EXPECT_EQ((*a.members)[0], AccessPlaceMember("m1", 1, 1, 0, 1, 0.75));
    EXPECT_EQ((*a.members)[1], AccessPlaceMember("m2", 0, 0, 0, 0, 0.1));
    EXPECT_FALSE(tree.rows[1].members);
}

TEST(AccessPlaceMappingTest, ATreeWithoutWeightHasSharesOfZero) {
    const AccessPlaceTree tree =
        mapped(rolled(PlaceTreeKind::websites, {row(RowKind::place, {"a"}, "a", {0, 0, 3}),
                                                row(RowKind::other, {}, "Other", {0, 0, 0}, 2)}));
    ASSERT_EQ(tree.rows.size(), 2u);
    for (const AccessPlaceRow& each : tree.rows) {
        EXPECT_EQ(each.share, 0);
        EXPECT_EQ(each.total, 0);
    }
    EXPECT_EQ(tree.total, 0);
    const AccessPlaceTree empty = mapped(rolled(PlaceTreeKind::changes, {}));
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.namedCount, 0);

    DayPlaces::Tree day({DayPlaces::Place("a", {"a"}, RowKind::place, 0, 0, 4, 0, "", {}, ChangeFlags(), 0)}, 0, 0, 4);
    EXPECT_EQ(AccessQueries::tree(day, PlaceTreeKind::agents, true).rows.at(0).share, 0);
}

TEST(AccessPlaceMappingTest, FlagsInWireOrderAndOnlyWhenSet) {
    struct Case {
        ChangeFlags flags;
        std::optional<std::vector<std::string>> names;
    };
    const std::vector<Case> cases = {
        {ChangeFlags(), std::nullopt},
        {ChangeFlags(64), std::nullopt},  // an unknown bit names nothing
        {ChangeFlags::flood | ChangeFlags::bulkCopy, std::vector<std::string>{"bulk_copy", "flood"}},
        {ChangeFlags::flood | ChangeFlags::collapsed | ChangeFlags::coalesced | ChangeFlags::bulkCopy,
         std::vector<std::string>{"bulk_copy", "coalesced", "collapsed", "flood"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.rawValue);
        RolledPlaces::Row flagged = row(RowKind::place, {"r", "a"}, "a", {1, 0, 0});
        flagged.flags = c.flags;
        const AccessPlaceTree tree = mapped(rolled(PlaceTreeKind::changes, {flagged}));
        EXPECT_EQ(tree.rows[0].flags, c.names);
        EXPECT_EQ(tree.rows[0].json().contains("flags"), c.names.has_value());
        DayPlaces::Tree day({DayPlaces::Place("a", {"r", "a"}, RowKind::place, 1, 0, 0, 0, "", {}, c.flags, 0)}, 1, 0, 0);
        EXPECT_EQ(AccessQueries::tree(day, PlaceTreeKind::changes, true).rows[0].flags, c.names);
    }
}

TEST(AccessPlaceMappingTest, DecisionsOnlyWhenExplainingAndAtMostTwoThousand) {
    PlacesRange range = rolled(PlaceTreeKind::changes, {row(RowKind::place, {"a"}, "a", {1, 0, 0})});
    EXPECT_FALSE(mapped(range).json().contains("decisions"));
    const nlohmann::json explained = mapped(range, true, true).json();
    ASSERT_TRUE(explained.contains("decisions"));
    EXPECT_EQ(explained["decisions"], nlohmann::json::array());

    PlaceDecision clustered{{"code", "many"}, "many", PlaceDecision::Outcome::clustered, 0.25, {}, 2, 7, 0.4, 0, 0};
    PlaceDecision budget{{"code"}, "code", PlaceDecision::Outcome::budget, 0.5, {}, 1, 0, 0, 3, 8};
    PlaceDecision shown{{"code", "a", "src"}, "src", PlaceDecision::Outcome::shown, 0.125, {}, 3, 9, 0.9, 2, 8};
    range.decisions = {clustered, budget, shown};
    const AccessPlaceTree named = mapped(range, true, true);
    ASSERT_TRUE(named.decisions);
    EXPECT_EQ((*named.decisions)[0],
              AccessPlaceDecision("clustered", "many", {"code", "many"}, 2, 0.25, 7, 0.4, std::nullopt, std::nullopt));
    EXPECT_EQ((*named.decisions)[1],
              AccessPlaceDecision("budget", "code", {"code"}, 1, 0.5, std::nullopt, std::nullopt, 3, 8));
    // Fields that belong to other outcomes stay out, whatever the decision holds.
    EXPECT_EQ((*named.decisions)[2].json(),
              nlohmann::json::parse(R"({"outcome":"shown","label":"src","path":["code","a","src"],"depth":3,"share":0.125})"));
    const AccessPlaceTree anonymous = mapped(range, false, true);
    EXPECT_EQ((*anonymous.decisions)[0].label, "node at depth 2");
    EXPECT_TRUE((*anonymous.decisions)[0].path.empty());
    EXPECT_EQ((*anonymous.decisions)[0].depth, 2);
    EXPECT_EQ((*anonymous.decisions)[0].clusterChildren, 7);

    range.decisions.assign(2001, shown);
    range.decisions.back().label = "the last";
    const AccessPlaceTree capped = mapped(range, true, true);
    ASSERT_EQ(capped.decisions->size(), 2000u);
    EXPECT_EQ(capped.decisions->back().label, "src");
}

TEST(AccessPlaceMappingTest, WithheldNamesReplaceLabelsAndPathsButKeepTheNumbers) {
    RolledPlaces::Row cluster = row(RowKind::cluster, {"code", "many"}, "many", {6, 0, 0});
    cluster.members = {{"one", {"code", "many", "one"}, {4, 0, 0}, 0.4}, {"two", {"code", "many", "two"}, {2, 0, 0}, 0.2}};
    const PlacesRange range =
        rolled(PlaceTreeKind::changes, {row(RowKind::place, {"code", "alpha", "src"}, "alpha", {10, 0, 0}),
                                        row(RowKind::nodeOther, {"code"}, "code", {3, 0, 0}), cluster,
                                        row(RowKind::other, {}, "Other · 4 places", {2, 0, 0}, 4),
                                        row(RowKind::background, {}, "Background", {0, 5, 0})});
    const std::map<std::string, std::string> marks{
        {AccessQueries::markKey(PlaceTreeKind::changes, "cluster", {"code", "many"}), "0123"}};
    const AccessPlaceTree tree = mapped(range, false, false, marks);
    EXPECT_EQ(labels(tree), (std::vector<std::string>{"place 1", "place 2 · other", "place 3 · folders",
                                                      "Other · 4 places", "Background"}));
    EXPECT_EQ(std::vector<int64_t>({tree.rows[0].depth, tree.rows[1].depth, tree.rows[2].depth}),
              std::vector<int64_t>({3, 1, 2}));
    for (const AccessPlaceRow& each : tree.rows) {
        EXPECT_TRUE(each.path.empty()) << each.label;
        EXPECT_FALSE(each.changesUnder) << each.label;
    }
    // The marks are looked up under the path as rolled.
    EXPECT_EQ(tree.rows[2].marks, "0123");
    EXPECT_EQ((*tree.rows[2].members)[0].label, "child 1");
    EXPECT_EQ((*tree.rows[2].members)[1].label, "child 2");
    EXPECT_EQ((*tree.rows[2].members)[1].total, 2);
    EXPECT_EQ(tree.rows[0].total, 10);
    EXPECT_DOUBLE_EQ(tree.rows[0].share, 10.0 / 26);

    const AccessPlaceTree named = mapped(range, true, false, marks);
    EXPECT_EQ(named.rows[0].changesUnder, "code/alpha/src");
    EXPECT_EQ(named.rows[2].marks, "0123");
    EXPECT_FALSE(named.rows[0].marks);
}

TEST(AccessPlaceMappingTest, MarksAreFoundByTreeRowKindAndPath) {
    DayPlaces day;
    day.changes = DayPlaces::Tree(
        {DayPlaces::Place("alpha", {"code", "alpha"}, RowKind::place, 5, 0, 0, 0, "0001", {}, ChangeFlags(), 0),
         DayPlaces::Place("Other", {}, RowKind::other, 1, 0, 0, 3, "0100", {}, ChangeFlags(), 0),
         DayPlaces::Place("quiet", {"code", "quiet"}, RowKind::place, 0, 0, 0, 0, "", {}, ChangeFlags(), 0)},
        6, 0, 0);
    day.agents = DayPlaces::Tree(
        {DayPlaces::Place("alpha", {"code", "alpha"}, RowKind::place, 5, 0, 0, 0, "3000", {}, ChangeFlags(), 0)}, 5, 0,
        0);
    const std::map<std::string, std::string> all =
        AccessQueries::marks(day, {PlaceTreeKind::changes, PlaceTreeKind::agents});
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"changes\x1f" "place\x1f" "code/alpha", "0001"},
                                                       {"changes\x1f" "other\x1f", "0100"},
                                                       {"agents\x1f" "place\x1f" "code/alpha", "3000"}}));
    EXPECT_EQ(AccessQueries::marks(day, {PlaceTreeKind::agents}).size(), 1u);

    const AccessPlaceTree changes = mapped(
        rolled(PlaceTreeKind::changes, {row(RowKind::place, {"code", "alpha"}, "alpha", {5, 0, 0}),
                                        row(RowKind::nodeOther, {"code", "alpha"}, "alpha", {1, 0, 0}),
                                        row(RowKind::other, {}, "Other", {1, 0, 0}, 3)}),
        true, false, all);
    EXPECT_EQ(changes.rows[0].marks, "0001");
    EXPECT_FALSE(changes.rows[1].marks);  // another row kind
    EXPECT_EQ(changes.rows[2].marks, "0100");
}

TEST(AccessPlaceMappingTest, DayTreesKeepEveryStoredRow) {
    const std::vector<DayPlaces::Place::Member> members{{"one", 3, 1, 0}, {"two", 0, 0, 9}, {"three", 4, 0, 2}};
    DayPlaces::Tree day(
        {DayPlaces::Place("alpha", {"code", "alpha"}, RowKind::place, 8, 2, 1, 0, std::string(96, '1'), {},
                          ChangeFlags::bulkCopy, 1),
         DayPlaces::Place("Other", {"Other"}, RowKind::place, 1, 0, 0, 0, "", {}, ChangeFlags(), 0),
         DayPlaces::Place("many", {"code", "many"}, RowKind::cluster, 7, 1, 2, 0, "", members, ChangeFlags(), 1),
         DayPlaces::Place("Other · 5 places", {}, RowKind::other, 2, 0, 0, 5, "", {}, ChangeFlags(), 0),
         DayPlaces::Place("Background", {}, RowKind::background, 0, 0, 0, 0, "", {}, ChangeFlags(), 0),
         DayPlaces::Place("Other again", {}, RowKind::other, 9, 0, 0, 1, "", {}, ChangeFlags(), 0)},
        30, 3, 4);
    const AccessPlaceTree tree = AccessQueries::tree(day, PlaceTreeKind::changes, true);
    // Nothing is merged or dropped: a day tree is the record as stored.
    EXPECT_EQ(labels(tree), (std::vector<std::string>{"alpha", "Other", "many", "Other · 5 places", "Background",
                                                      "Other again"}));
    EXPECT_EQ(tree.source, "stored");
    EXPECT_EQ(std::vector<int64_t>({tree.here, tree.away, tree.agent, tree.total}), std::vector<int64_t>({30, 3, 4, 33}));
    EXPECT_EQ(tree.namedCount, 3);
    EXPECT_EQ(tree.otherPlaces, 5);
    EXPECT_EQ(tree.otherTotal, 2);
    EXPECT_EQ(tree.backgroundTotal, 0);
    EXPECT_TRUE(tree.missingDays.empty());
    EXPECT_FALSE(tree.json().contains("decisions"));
    EXPECT_DOUBLE_EQ(tree.rows[0].share, 10.0 / 33);
    EXPECT_EQ(tree.rows[0].marks, std::string(96, '1'));
    EXPECT_FALSE(tree.rows[2].marks);
    EXPECT_EQ(tree.rows[0].changesUnder, "code/alpha");
    EXPECT_EQ(tree.rows[1].changesUnder, "Other");
    EXPECT_EQ(tree.rows[0].depth, 2);
    EXPECT_EQ(tree.rows[3].depth, 0);
    // A day row's member shares add up to 1.
    ASSERT_TRUE(tree.rows[2].members);
    double sum = 0;
    for (const AccessPlaceMember& member : *tree.rows[2].members) sum += member.share;
    EXPECT_DOUBLE_EQ(sum, 1);
    EXPECT_EQ((*tree.rows[2].members)[0], AccessPlaceMember("one", 3, 1, 0, 4, 0.5));
    EXPECT_EQ((*tree.rows[2].members)[1], AccessPlaceMember("two", 0, 0, 9, 0, 0));

    const AccessPlaceTree anonymous = AccessQueries::tree(day, PlaceTreeKind::attention, false);
    EXPECT_EQ(labels(anonymous), (std::vector<std::string>{"place 1", "place 2", "place 3 · folders",
                                                           "Other · 5 places", "Background", "Other again"}));
    EXPECT_EQ(anonymous.unit, "seconds");
    EXPECT_EQ(anonymous.rows[0].depth, 2);
    EXPECT_TRUE(anonymous.rows[0].path.empty());
    EXPECT_EQ((*anonymous.rows[2].members)[2].label, "child 3");
    EXPECT_FALSE(AccessQueries::tree(day, PlaceTreeKind::attention, true).rows[0].changesUnder);

    DayPlaces::Tree weightless({DayPlaces::Place("c", {"c"}, RowKind::cluster, 0, 0, 0, 0, "", {{"m", 0, 0, 4}},
                                                 ChangeFlags(), 0)},
                               0, 0, 0);
    EXPECT_EQ((*AccessQueries::tree(weightless, PlaceTreeKind::changes, true).rows[0].members)[0].share, 0);
}

TEST(AccessPlaceMappingTest, TreeArgument) {
    using Kinds = std::vector<PlaceTreeKind>;
    const Kinds all{PlaceTreeKind::changes, PlaceTreeKind::attention, PlaceTreeKind::websites, PlaceTreeKind::agents};
    EXPECT_EQ(AccessQueries::treeKinds(std::nullopt), all);
    EXPECT_EQ(AccessQueries::treeKinds(""), all);
    EXPECT_EQ(AccessQueries::treeKinds("all"), all);
    EXPECT_EQ(AccessQueries::treeKinds("agents"), Kinds{PlaceTreeKind::agents});
    EXPECT_EQ(AccessQueries::treeKinds("websites"), Kinds{PlaceTreeKind::websites});
    for (const std::string text : {"All", " all", "files", "changes ", "Changes"}) {
        try {
            AccessQueries::treeKinds(text);
            ADD_FAILURE() << text;
        } catch (const AccessError& error) {
            EXPECT_EQ(error.code(), "bad_argument");
            EXPECT_EQ(error.errorDescription(),
                      "tree must be one of changes, attention, websites, agents, or all; got “" + text + "”.");
        }
    }
}

TEST(AccessPlaceMappingTest, NotesFollowTheSourcesAndTheSpan) {
    AccessPlaceTree raw, stored;
    raw.source = "raw";
    stored.source = "stored";
    const std::vector<std::string> plain = AccessQueries::placeNotes({raw, raw}, false);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0],
              "A place is a fact, not an interpretation: a folder, a file, an app, a site, an agent working directory. "
              "Rows come from one adaptive rollup — a node is shown at ≥ 4 % of the range, descended into when one "
              "child holds ≥ 80 % of it, and folded otherwise.");
    EXPECT_EQ(plain[2].rfind("For file drilldown use a changes row’s changes_under as morrowlake_changes.under.", 0), 0u);

    const std::vector<std::string> merged = AccessQueries::placeNotes({raw, stored, stored}, true);
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[2].substr(0, 42), "At least one tree was merged from stored d");
    EXPECT_NE(merged[2].find("outside the raw window (14 days by default)"), std::string::npos);
    EXPECT_EQ(merged[3], plain[2]);
    EXPECT_EQ(merged[4], "`marks` is 96 characters, one per 15-minute slot from local midnight, each 0…3.");
    EXPECT_EQ(AccessQueries::placeNotes({}, false), plain);
}

}  // namespace
}  // namespace morrowlake
