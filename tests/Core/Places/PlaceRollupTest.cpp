#include "Core/Places/PlaceRollup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace morrowlake {
namespace {

using Configuration = PlaceRollup::Configuration;
using RolledRow = RolledPlaces::Row;
using RolledKind = RolledRow::Kind;
using Outcome = PlaceDecision::Outcome;

const Locale kRollupEnglish{"en_US"};
const Locale kRollupGerman{"de_DE"};
constexpr double kRollupNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRollupInfinity = std::numeric_limits<double>::infinity();
const ChangeFlags kFlood = ChangeFlags::flood;
const ChangeFlags kBulk = ChangeFlags::flood | ChangeFlags::bulkCopy;

// One record of a test tree; a negative rank means the tree's default (the nameable weight).
struct Record {
    std::string path;
    double here = 0;
    double away = 0;
    double agent = 0;
    double rank = -1;
    ChangeFlags flags = {};
    std::optional<int> slot = std::nullopt;
};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

PlaceTree makeTree(const std::vector<Record>& records, const std::vector<const char*>& boundaries = {},
                   PlaceTreeKind kind = PlaceTreeKind::changes) {
    PlaceTree tree(kind);
    for (const Record& record : records) {
        std::optional<double> rank = record.rank < 0 ? std::nullopt : std::optional(record.rank);
        tree.add(split(record.path), PlaceWeight(record.here, record.away, record.agent), record.slot, rank,
                 record.flags);
    }
    for (const char* boundary : boundaries) tree.markBoundary(split(boundary));
    return tree;
}

std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& part : path) out += (out.empty() ? "" : "/") + part;
    return out.empty() ? "-" : out;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string describe(const PlaceWeight& weight) {
    std::string out = number(weight.here);
    if (weight.away != 0) out += "+" + number(weight.away);
    if (weight.agent != 0 || weight.agentAway != 0) out += " agent " + number(weight.agent) + "/" + number(weight.agentAway);
    return out;
}

// path "label" kind weight folded boundary
std::string describe(const RolledRow& row) {
    return joined(row.path) + " \"" + row.label + "\" " + std::string(RolledRow::caseName(row.kind)) + " " +
           describe(row.weight) + " f" + std::to_string(row.foldedCount) + " b" + std::to_string(row.boundary);
}

// outcome path, then what the outcome carries: a budget, the cluster numbers, a trimmed share.
std::string describe(const PlaceDecision& decision) {
    std::string out = std::string(decision.outcome.rawValue()) + " " + joined(decision.path);
    if (decision.outcome == Outcome::budget) {
        out += " " + std::to_string(decision.budget) + "/" + std::to_string(decision.budgetOf);
    } else if (decision.outcome == Outcome::clustered) {
        out += " " + std::to_string(decision.clusterChildren) + " " + number(decision.clusterLargestShare);
    } else if (decision.outcome == Outcome::trimmed) {
        out += " @" + number(decision.share);
    }
    return out;
}

std::vector<std::string> describe(const std::vector<RolledRow>& rows) {
    std::vector<std::string> out;
    for (const RolledRow& row : rows) out.push_back(describe(row));
    return out;
}

std::vector<std::string> describe(const std::vector<PlaceDecision>& decisions) {
    std::vector<std::string> out;
    for (const PlaceDecision& decision : decisions) out.push_back(describe(decision));
    return out;
}

Configuration rows(int maxRows) { return Configuration(0.04, 0.8, 0.6, maxRows, 3, 0.5, 5); }
Configuration showShare(double share) { return Configuration(share, 0.8, 0.6, 8, 3, 0.5, 5); }

TEST(PlaceRollupTest, ConfigurationClampsEveryField) {
    struct Case {
        const char* name;
        Configuration given;
        Configuration expected;
    } cases[] = {
        {"the documented clamps", Configuration(-1, 0.2, 0.3, 0, 1, 0.4, 0), Configuration(0, 0.5, 0.3, 1, 2, 0.4, 1)},
        {"upper bounds", Configuration(2, 3, 4, 100, 50, 5, 20), Configuration(1, 1, 1, 100, 50, 1, 20)},
        {"not a number reads as one", Configuration(kRollupNaN, kRollupNaN, kRollupNaN, 8, 3, kRollupNaN, 5), Configuration(1, 1, 1, 8, 3, 1, 5)},
        {"infinity reads as one", Configuration(kRollupInfinity, kRollupInfinity, kRollupInfinity, 8, 3, kRollupInfinity, 5),
         Configuration(1, 1, 1, 8, 3, 1, 5)},
        {"minus infinity reads as the lower bound", Configuration(-kRollupInfinity, -kRollupInfinity, -kRollupInfinity, -5, -5, -kRollupInfinity, -5),
         Configuration(0, 0.5, 0, 1, 2, 0, 1)},
        {"standard lies inside", Configuration(0.04, 0.8, 0.6, 8, 3, 0.5, 5), Configuration::standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.given, c.expected);
    }
    const Configuration& standard = Configuration::standard;
    EXPECT_EQ(standard.showShare, 0.04);
    EXPECT_EQ(standard.dominance, 0.8);
    EXPECT_EQ(standard.hysteresis, 0.6);
    EXPECT_EQ(standard.maxRows, 8);
    EXPECT_EQ(standard.clusterMinimumChildren, 3);
    EXPECT_EQ(standard.clusterLargestShare, 0.5);
    EXPECT_EQ(standard.clusterMembers, 5);
}

TEST(PlaceRollupTest, LabelJoinsByTheTreeKind) {
    EXPECT_EQ(PlaceRollup::label({}, PlaceTreeKind::changes), "Other");
    EXPECT_EQ(PlaceRollup::label({"a", "b"}, PlaceTreeKind::changes), "a/b");
    EXPECT_EQ(PlaceRollup::label({"a", "b"}, PlaceTreeKind::attention), "a · b");
    EXPECT_EQ(PlaceRollup::label({"a", "b"}, PlaceTreeKind::agents), "a · b");
}

struct Golden {
    const char* name;
    PlaceTree tree;
    Configuration configuration;
    RolledPlaces::PathSet previous;
    std::vector<std::string> rows;
    std::vector<std::string> decisions;
};

std::vector<Golden> goldenWalks() {
    const Configuration standard = Configuration::standard;
    return {
        // Regions and budgets.
        {"budgets 6/3/1 give 5, 2 and 1",
         makeTree({{"a", 6}, {"b", 3}, {"c", 1}}),
         standard,
         {},
         {"a \"a\" place 6 f0 b0", "b \"b\" place 3 f0 b0", "c \"c\" place 1 f0 b0"},
         {"budget a 5/8", "shown a", "budget b 2/8", "shown b", "budget c 1/8", "shown c"}},
        {"budgets 10/1/1 at three rows give one each, the first merged into its cluster",
         makeTree({{"a/x", 5}, {"a/y", 5}, {"b", 1}, {"c", 1}}),
         rows(3),
         {},
         {"a \"a · 2 places\" cluster 10 f2 b0", "b \"b\" place 1 f0 b0", "c \"c\" place 1 f0 b0"},
         {"budget a 1/3", "split a", "shown a/x", "shown a/y", "clustered a 2 0.5", "budget b 1/3", "shown b",
          "budget c 1/3", "shown c"}},
        {"too many rows are taken back from the later of equal remainders",
         makeTree({{"a/x", 5}, {"a/y", 5}, {"b/x", 5}, {"b/y", 5}, {"c", 1}, {"d", 1}, {"e", 1}}),
         rows(6),
         {},
         {"b \"b · 2 places\" cluster 10 f2 b0", "a/x \"a/x\" place 5 f0 b0", "a/y \"a/y\" place 5 f0 b0",
          "c \"c\" place 1 f0 b0", "d \"d\" place 1 f0 b0", "e \"e\" place 1 f0 b0"},
         {"budget a 2/6", "split a", "shown a/x", "shown a/y", "budget b 1/6", "split b", "shown b/x", "shown b/y",
          "clustered b 2 0.5", "budget c 1/6", "shown c", "budget d 1/6", "shown d", "budget e 1/6", "shown e"}},
        {"when no region passes the first is shown anyway",
         makeTree({{"a/p", 2}, {"a/q", 2}, {"b", 3}, {"c", 3}}),
         showShare(0.5),
         {},
         {"a \"a\" place 4 f2 b0", "- \"Other · 2 places\" other 6 f2 b0"},
         {"shown a", "folded a/p", "folded a/q", "folded b", "folded c"}},
        {"twelve passing regions show eight and fold four",
         makeTree({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}, {"h", 1}, {"i", 1}, {"j", 1},
                   {"k", 1}, {"l", 1}}),
         standard,
         {},
         {"a \"a\" place 1 f0 b0", "b \"b\" place 1 f0 b0", "c \"c\" place 1 f0 b0", "d \"d\" place 1 f0 b0",
          "e \"e\" place 1 f0 b0", "f \"f\" place 1 f0 b0", "g \"g\" place 1 f0 b0", "h \"h\" place 1 f0 b0",
          "- \"Other · 4 places\" other 4 f4 b0"},
         {"budget a 1/8", "shown a", "budget b 1/8", "shown b", "budget c 1/8", "shown c", "budget d 1/8", "shown d",
          "budget e 1/8", "shown e", "budget f 1/8", "shown f", "budget g 1/8", "shown g", "budget h 1/8", "shown h",
          "folded i", "folded j", "folded k", "folded l"}},
        {"one region makes no budget line",
         makeTree({{"a/x", 3}, {"a/y", 2}}),
         standard,
         {},
         {"a/x \"a/x\" place 3 f0 b0", "a/y \"a/y\" place 2 f0 b0"},
         {"split a", "shown a/x", "shown a/y"}},
        {"regions of equal rank go by their joined paths",
         makeTree({{"a/x", 4}, {"a/y", 4}, {"b/x", 4}, {"b/w", 5}}, {"a/x", "a/y", "b/x", "b/w"}),
         standard,
         {},
         {"b/w \"w\" place 5 f0 b1", "a/x \"x\" place 4 f0 b1", "b/x \"x\" place 4 f0 b1", "a/y \"y\" place 4 f0 b1"},
         {"budget b/w 2/8", "shown b/w", "budget a/x 2/8", "shown a/x", "budget a/y 2/8", "shown a/y", "budget b/x 2/8",
          "shown b/x"}},
        {"sibling projects are regions of their own",
         makeTree({{"code/p1", 6}, {"code/p2", 3}, {"code/notes", 1}}, {"code/p1", "code/p2"}),
         standard,
         {},
         {"code/p1 \"p1\" place 6 f0 b1", "code/p2 \"p2\" place 3 f0 b1", "code/notes \"code/notes\" place 1 f0 b0"},
         {"budget code/p1 5/8", "shown code/p1", "budget code/p2 2/8", "shown code/p2", "budget code/notes 1/8",
          "shown code/notes"}},
        {"a project holding two sub-projects stays one region",
         makeTree({{"home/big/s1", 6}, {"home/big/s2", 3}, {"home/big/misc", 1}},
                  {"home/big", "home/big/s1", "home/big/s2"}),
         standard,
         {},
         {"home/big/s1 \"big/s1\" place 6 f0 b1", "home/big/s2 \"big/s2\" place 3 f0 b1",
          "home/big/misc \"big/misc\" place 1 f0 b1"},
         {"dominated home", "split home/big", "shown home/big/s1", "shown home/big/s2", "shown home/big/misc"}},
        {"a region shown before passes at the lowered threshold",
         makeTree({{"a", 30}, {"b", 67}, {"c", 3}}),
         standard,
         {{"c"}},
         {"b \"b\" place 67 f0 b0", "a \"a\" place 30 f0 b0", "c \"c\" place 3 f0 b0"},
         {"budget b 5/8", "shown b", "budget a 2/8", "shown a", "budget c 1/8", "kept c"}},
        {"without it the same region folds",
         makeTree({{"a", 30}, {"b", 67}, {"c", 3}}),
         standard,
         {},
         {"b \"b\" place 67 f0 b0", "a \"a\" place 30 f0 b0", "- \"Other · 1 place\" other 3 f1 b0"},
         {"budget b 6/8", "shown b", "budget a 2/8", "shown a", "folded c"}},
        {"attention rows join with a dot",
         makeTree({{"Safari/github.com", 60}, {"Safari/news", 30}, {"Mail", 10}}, {}, PlaceTreeKind::attention),
         standard,
         {},
         {"Safari/github.com \"Safari · github.com\" place 60 f0 b0", "Safari/news \"Safari · news\" place 30 f0 b0",
          "Mail \"Mail\" place 10 f0 b0"},
         {"budget Safari 7/8", "split Safari", "shown Safari/github.com", "shown Safari/news", "budget Mail 1/8",
          "shown Mail"}},

        // Expansion and fitting.
        {"copied in bulk, no child expanded",
         makeTree({{"a", 1224.5, 0, 0, 100, kBulk}, {"a/x", 10}}),
         standard,
         {},
         {"a \"a · copied in bulk · 1,235 files\" place 1234 f1 b0"},
         {"shown a"}},
        {"changes in a burst",
         makeTree({{"a", 1224.5, 0, 0, 100, kFlood}, {"a/x", 10}}),
         standard,
         {},
         {"a \"a · 1,235 changes in a burst\" place 1234 f1 b0"},
         {"shown a"}},
        {"dominated at 85 % with 1 % of its own",
         makeTree({{"a", 1}, {"a/big", 85}, {"a/s1", 8}, {"a/s2", 6}}),
         standard,
         {},
         {"a/big \"a/big\" place 85 f0 b0", "- \"Other · 2 places\" other 15 f2 b0"},
         {"dominated a", "folded a/s1", "folded a/s2", "shown a/big"}},
        {"with 5 % of its own it splits and keeps the rest as a nodeOther row",
         makeTree({{"a", 5}, {"a/big", 85}, {"a/s1", 7}, {"a/s2", 3}}),
         standard,
         {},
         {"a/big \"a/big\" place 85 f0 b0", "a \"a · other\" nodeOther 8 f1 b0", "a/s1 \"a/s1\" place 7 f0 b0"},
         {"split a", "shown a/big", "shown a/s1", "folded a/s2"}},
        {"five children at 30 % cluster",
         makeTree({{"a/c1", 30}, {"a/c2", 20}, {"a/c3", 20}, {"a/c4", 15}, {"a/c5", 15}}),
         standard,
         {},
         {"a \"a · 5 places\" cluster 100 f5 b0"},
         {"clustered a 5 0.3"}},
        {"five children at 60 % split",
         makeTree({{"a/c1", 60}, {"a/c2", 10}, {"a/c3", 10}, {"a/c4", 10}, {"a/c5", 10}}),
         standard,
         {},
         {"a/c1 \"a/c1\" place 60 f0 b0", "a/c2 \"a/c2\" place 10 f0 b0", "a/c3 \"a/c3\" place 10 f0 b0",
          "a/c4 \"a/c4\" place 10 f0 b0", "a/c5 \"a/c5\" place 10 f0 b0"},
         {"split a", "shown a/c1", "shown a/c2", "shown a/c3", "shown a/c4", "shown a/c5"}},
        {"five children at 60 % cluster when the node was shown before",
         makeTree({{"a/c1", 60}, {"a/c2", 10}, {"a/c3", 10}, {"a/c4", 10}, {"a/c5", 10}}),
         standard,
         {{"a"}},
         {"a \"a · 5 places\" cluster 100 f5 b0"},
         {"clustered a 5 0.6"}},
        {"one passing child makes one row for its parent",
         makeTree({{"a", 40}, {"a/x", 50}, {"a/y", 2}, {"a/z", 0, 5}}),
         standard,
         {},
         {"a \"a\" place 92 f2 b0", "- \"Background\" background 0+5 f0 b0"},
         {"shown a", "folded a/x", "folded a/y", "folded a/z"}},
        {"a remainder of the node's own weight is a place row",
         makeTree({{"a", 10}, {"a/x", 50}, {"a/y", 40}}),
         standard,
         {},
         {"a/x \"a/x\" place 50 f0 b0", "a/y \"a/y\" place 40 f0 b0", "a \"a\" place 10 f0 b0"},
         {"split a", "shown a/x", "shown a/y"}},
        {"a split whose rest cancels out counts its unpassed children into Other",
         makeTree({{"a/x", 10}, {"a/y", 10}, {"a/z", 1, 0, 0, 0.0001}, {"a/w", -1, 0, 0, 0}}),
         standard,
         {},
         {"a/x \"a/x\" place 10 f0 b0", "a/y \"a/y\" place 10 f0 b0", "- \"Other · 1 place\" other 0 f1 b0"},
         {"split a", "shown a/x", "shown a/y", "folded a/z", "folded a/w"}},
        {"budget 1 trims rows of different parents; shares over the nameable total",
         makeTree({{"p/a/x", 100, 0, 0, 10}, {"p/b/y", 100, 0, 0, 10}, {"q", 1}, {"r", 1}}),
         rows(3),
         {},
         {"p/a/x \"p/a/x\" place 100 f0 b0", "q \"q\" place 1 f0 b0", "r \"r\" place 1 f0 b0",
          "- \"Other · 1 place\" other 100 f1 b0"},
         {"budget p 1/3", "split p", "dominated p/a", "shown p/a/x", "dominated p/b", "shown p/b/y",
          "trimmed p/b/y @0.495", "budget q 1/3", "shown q", "budget r 1/3", "shown r"}},
        {"fitting merges the group whose largest child holds least",
         makeTree({{"r/g1/x", 6}, {"r/g1/y", 4}, {"r/g2/u", 5}, {"r/g2/v", 5}, {"s", 2}}),
         rows(4),
         {},
         {"r/g2 \"r/g2 · 2 places\" cluster 10 f2 b0", "r/g1/x \"r/g1/x\" place 6 f0 b0",
          "r/g1/y \"r/g1/y\" place 4 f0 b0", "s \"s\" place 2 f0 b0"},
         {"budget r 3/4", "split r", "split r/g1", "shown r/g1/x", "shown r/g1/y", "split r/g2", "shown r/g2/u",
          "shown r/g2/v", "clustered r/g2 2 0.5", "budget s 1/4", "shown s"}},
        {"a project with rows to spare stays one row",
         makeTree({{"P", 100}, {"P/a", 1}, {"P/b", 1}}, {"P"}),
         standard,
         {},
         {"P \"P\" place 102 f2 b0"},
         {"shown P", "folded P/a", "folded P/b"}},
        {"a project squeezed to one row becomes its cluster",
         makeTree({{"code/p1/a", 3}, {"code/p1/b", 3}, {"code/p2", 47}, {"code/p3", 47}},
                  {"code/p1", "code/p2", "code/p3"}),
         rows(3),
         {},
         {"code/p2 \"p2\" place 47 f0 b1", "code/p3 \"p3\" place 47 f0 b1", "code/p1 \"p1 · 2 places\" cluster 6 f2 b1"},
         {"budget code/p2 1/3", "shown code/p2", "budget code/p3 1/3", "shown code/p3", "budget code/p1 1/3",
          "shown code/p1", "folded code/p1/a", "folded code/p1/b", "clustered code/p1 2 0.5"}},

        // The final cut, Other and Background, labels.
        {"three folds and trimmed counts 0 and 4 make Other eight places",
         makeTree({{"p/b", 25},
                   {"p/a/a1", 1},
                   {"p/a/a2", 1},
                   {"p/a/a3", 1},
                   {"p/a/a4", 1},
                   {"p/c", 3},
                   {"q", 6},
                   {"r", 6},
                   {"s1", 1},
                   {"s2", 1},
                   {"s3", 1}},
                  {"p/b"}),
         rows(3),
         {},
         {"p/b \"b\" place 25 f0 b1", "q \"q\" place 6 f0 b0", "r \"r\" place 6 f0 b0",
          "- \"Other · 8 places\" other 10 f8 b0"},
         {"budget p 1/3", "split p", "shown p/b", "shown p/a", "folded p/a/a1", "folded p/a/a2", "folded p/a/a3",
          "folded p/a/a4", "shown p/c", "trimmed p/a @0.08511", "trimmed p/c @0.06383", "budget q 1/3", "shown q",
          "budget r 1/3", "shown r", "folded s1", "folded s2", "folded s3"}},
        {"weight at the root only is Other without a count",
         makeTree({{"", 5}}),
         standard,
         {},
         {"- \"Other\" other 5 f0 b0"},
         {}},
        {"away work an agent explains makes no Background",
         makeTree({{"x", 2, 5, 7}}),
         standard,
         {},
         {"x \"x\" place 2+5 agent 7/5 f0 b0"},
         {"shown x"}},
        {"only unexplained away work is Background alone",
         makeTree({{"x", 0, 5}}),
         standard,
         {},
         {"- \"Background\" background 0+5 f0 b0"},
         {}},
        {"labels start at the project all rows share",
         makeTree({{"Users/me/proj/src", 6}, {"Users/me/proj/docs", 4}}, {"Users/me/proj"}),
         standard,
         {},
         {"Users/me/proj/src \"proj/src\" place 6 f0 b2", "Users/me/proj/docs \"proj/docs\" place 4 f0 b2"},
         {"dominated Users", "dominated Users/me", "split Users/me/proj", "shown Users/me/proj/src",
          "shown Users/me/proj/docs"}},
        {"a shared top-level boundary is dropped",
         makeTree({{"A/x", 6}, {"A/y", 4}}, {"A"}),
         standard,
         {},
         {"A/x \"x\" place 6 f0 b1", "A/y \"y\" place 4 f0 b1"},
         {"split A", "shown A/x", "shown A/y"}},
        {"a row at the top-level boundary keeps every label",
         makeTree({{"A", 10}, {"A/x", 50}, {"A/y", 40}}, {"A"}),
         standard,
         {},
         {"A/x \"A/x\" place 50 f0 b0", "A/y \"A/y\" place 40 f0 b0", "A \"A\" place 10 f0 b0"},
         {"split A", "shown A/x", "shown A/y"}},
        {"an empty tree rolls to nothing",
         PlaceTree(PlaceTreeKind::websites),
         standard,
         {},
         {},
         {}},
    };
}

TEST(PlaceRollupTest, GoldenWalks) {
    for (const Golden& golden : goldenWalks()) {
        SCOPED_TRACE(golden.name);
        PlaceRollup::Explanation explained =
            PlaceRollup::explain(golden.tree, golden.configuration, golden.previous, kRollupEnglish);
        EXPECT_EQ(describe(explained.places.rows), golden.rows);
        EXPECT_EQ(describe(explained.decisions), golden.decisions);
        EXPECT_EQ(explained.places.kind, golden.tree.kind());
        EXPECT_EQ(explained.places.total, golden.tree.root().subtree);
        EXPECT_EQ(PlaceRollup::roll(golden.tree, golden.configuration, golden.previous, kRollupEnglish), explained.places);
        EXPECT_EQ(PlaceRollup::walk(golden.tree, golden.configuration, golden.previous, kRollupEnglish), explained);
        EXPECT_LE(explained.places.namedRows().size(), static_cast<size_t>(golden.configuration.maxRows));
        for (const PlaceDecision& decision : explained.decisions) {
            EXPECT_EQ(decision.depth, static_cast<int>(decision.path.size()));
            if (decision.outcome == Outcome::trimmed) {
                EXPECT_LE(decision.share, 1.0);
            } else {
                EXPECT_EQ(decision.label, PlaceRollup::label(decision.path, golden.tree.kind()));
            }
        }
        // Named rows, Other and Background always add up to the whole tree.
        PlaceWeight rolled;
        for (const RolledRow& row : explained.places.rows) rolled += row.weight;
        EXPECT_NEAR(rolled.here + rolled.away, golden.tree.root().subtree.total(), 1e-9);
    }
}

TEST(PlaceRollupTest, DecisionsCarryShareWeightAndBudget) {
    PlaceTree tree = makeTree({{"a", 6, 2, 9}, {"b", 3}, {"c", 1}});
    std::vector<PlaceDecision> decisions = PlaceRollup::explain(tree, Configuration::standard, {}, kRollupEnglish).decisions;
    ASSERT_EQ(decisions.size(), 6u);
    const PlaceDecision& budget = decisions[0];
    EXPECT_EQ(budget.outcome, Outcome::budget);
    EXPECT_EQ(budget.label, "a");
    EXPECT_DOUBLE_EQ(budget.share, 8.0 / 12);  // ranked by here + agentAway
    EXPECT_EQ(budget.weight, PlaceWeight(6, 2, 9, 2));
    EXPECT_EQ(budget.budget, 5);
    EXPECT_EQ(budget.depth, 1);
    EXPECT_EQ(budget.budgetOf, 8);
    EXPECT_EQ(decisions[1].budget, 0);
    EXPECT_EQ(decisions[1].budgetOf, 0);
    EXPECT_DOUBLE_EQ(decisions[5].share, 1.0 / 12);
}

TEST(PlaceRollupTest, BoundariesAreCountedDownToTwentyFourLevels) {
    struct Case {
        int depth;
        bool twoRegions;
    } cases[] = {{20, true}, {30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::string folder = "top";
        for (int i = 0; i < c.depth; ++i) folder += "/n";
        PlaceTree tree = makeTree({{folder + "/p1", 5}, {folder + "/p2", 5}});
        tree.markBoundary(split(folder + "/p1"));
        tree.markBoundary(split(folder + "/p2"));
        std::vector<PlaceDecision> decisions = PlaceRollup::explain(tree, Configuration::standard, {}, kRollupEnglish).decisions;
        ASSERT_FALSE(decisions.empty());
        EXPECT_EQ(decisions[0].outcome == Outcome::budget, c.twoRegions);
        if (c.twoRegions) {
            EXPECT_EQ(decisions[0].depth, c.depth + 2);
        }
    }
}

TEST(PlaceRollupTest, ClusterRowsListTheirLargestChildren) {
    PlaceTree tree = makeTree({{"a/c1", 30, 0, 0, -1, {}, 2}, {"a/c2", 20, 0, 0, -1, {}, 3}, {"a/c3", 20},
                               {"a/c4", 15}, {"a/c5", 15, 0, 0, -1, ChangeFlags::coalesced}});
    RolledPlaces places = PlaceRollup::roll(tree, Configuration::standard, {}, kRollupEnglish);
    ASSERT_EQ(places.rows.size(), 1u);
    const RolledRow& cluster = places.rows[0];
    EXPECT_EQ(cluster.suffix, "5 places");
    EXPECT_EQ(cluster.rank, 100);
    EXPECT_EQ(cluster.slots, (std::map<int, double>{{2, 30}, {3, 20}}));
    EXPECT_EQ(cluster.flags, ChangeFlags::coalesced);
    ASSERT_EQ(cluster.members.size(), 5u);
    EXPECT_EQ(cluster.members[0], (RolledRow::Member{"c1", {"a", "c1"}, PlaceWeight(30, 0, 0), 0.3}));
    EXPECT_EQ(cluster.members[1].label, "c2");
    EXPECT_EQ(cluster.members[2].label, "c3");
    EXPECT_EQ(cluster.members[4].id(), "a/c5");
    EXPECT_DOUBLE_EQ(cluster.members[4].share, 0.15);

    RolledPlaces two = PlaceRollup::roll(tree, Configuration(0.04, 0.8, 0.6, 8, 3, 0.5, 2), {}, kRollupEnglish);
    ASSERT_EQ(two.rows[0].members.size(), 2u);
    EXPECT_EQ(two.rows[0].foldedCount, 5);
    EXPECT_EQ(two.shownPaths(), (RolledPlaces::PathSet{{"a"}}));
}

TEST(PlaceRollupTest, ABoundaryBelowKeepsANodeFromClustering) {
    PlaceTree tree = makeTree({{"a/c1", 30}, {"a/c2", 20}, {"a/c3", 20}, {"a/c4", 15}, {"a/c5", 15}}, {"a/c3"});
    std::vector<PlaceDecision> decisions = PlaceRollup::explain(tree, Configuration::standard, {}, kRollupEnglish).decisions;
    ASSERT_FALSE(decisions.empty());
    EXPECT_EQ(decisions[0].outcome, Outcome::split);
}

TEST(PlaceRollupTest, RemainderRowsKeepTheSlotsAndFloodOfTheNodeItself) {
    // The node's own changes came in a burst without dominating its rank: the split's rest
    // keeps their slot and their flags, and expansion words it without a suffix.
    PlaceTree tree = makeTree({{"a", 10, 0, 0, 10, kFlood, 1}, {"a/x", 50, 0, 0, -1, {}, 2},
                               {"a/y", 40, 0, 0, -1, {}, 3}, {"a/y", 5, 0, 0, -1, {}, 1}});
    RolledPlaces places = PlaceRollup::roll(tree, Configuration::standard, {}, kRollupEnglish);
    ASSERT_EQ(places.rows.size(), 3u);
    const RolledRow& rest = places.rows[2];
    EXPECT_EQ(rest.path, (std::vector<std::string>{"a"}));
    EXPECT_EQ(rest.kind, RolledKind::place);
    EXPECT_EQ(rest.label, "a");
    EXPECT_EQ(rest.suffix, std::nullopt);
    EXPECT_EQ(rest.slots, (std::map<int, double>{{1, 10}}));
    EXPECT_TRUE(rest.flags.contains(ChangeFlags::flood));
    EXPECT_EQ(rest.rank, 10);
    EXPECT_EQ(places.rows[0].slots, (std::map<int, double>{{2, 50}}));
    EXPECT_FALSE(places.rows[0].flags.contains(ChangeFlags::flood));
}

TEST(PlaceRollupTest, ARestThatShouldBeZeroIsZero) {
    // Ranks summed in record order (0.1 + 0.2 + 0.3) and in child order (0.3 + 0.2 + 0.1)
    // differ by 1e-16; the rest of the node is still rank 0 and its own burst still counts.
    PlaceTree tree = makeTree({{"a", 1, 0, 0, 0, kFlood}, {"a/z", 1, 0, 0, 0.1}, {"a/y", 1, 0, 0, 0.2},
                               {"a/x", 1, 0, 0, 0.3}});
    ASSERT_NE(tree.root().rank - (0.3 + 0.2 + 0.1), 0);
    RolledPlaces places = PlaceRollup::roll(tree, Configuration(0.04, 0.8, 0.6, 8, 4, 0.5, 5), {}, kRollupEnglish);
    ASSERT_EQ(places.rows.size(), 4u);
    const RolledRow& rest = places.rows[3];
    EXPECT_EQ(rest.path, (std::vector<std::string>{"a"}));
    EXPECT_EQ(rest.rank, 0);
    EXPECT_TRUE(rest.flags.contains(ChangeFlags::flood));
}

TEST(PlaceRollupTest, WholeNodeRowsKeepBurstFlagsOnlyWhereBurstsCarryHalfTheRank) {
    struct Case {
        const char* name;
        double floodedRank;
        bool flood;
    } cases[] = {{"half", 5, true}, {"less", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // x: one burst below and plain work below; one row for all of x.
        PlaceTree tree = makeTree({{"x/burst", 1, 0, 0, c.floodedRank, kFlood}, {"x/plain", 1, 0, 0, 10 - c.floodedRank}});
        RolledPlaces places = PlaceRollup::roll(tree, showShare(0.9), {}, kRollupEnglish);
        ASSERT_EQ(places.rows.size(), 1u);
        EXPECT_EQ(places.rows[0].kind, RolledKind::place);
        EXPECT_EQ(places.rows[0].flags.contains(ChangeFlags::flood), c.flood);
        EXPECT_EQ(places.rows[0].suffix, std::nullopt);
    }
}

TEST(PlaceRollupTest, CountsInLabelsFollowTheLocaleButBurstsDoNot) {
    std::vector<Record> records{{"P/f", 1234.5, 0, 0, 50, kFlood}};
    for (int i = 0; i < 1234; ++i) records.push_back({"P/c/" + std::to_string(10000 + i), 1});
    PlaceTree tree = makeTree(records, {"P"});
    Configuration everything(0, 0.8, 0.6, 8, 3, 0.5, 5);
    PlaceRollup::Explanation german = PlaceRollup::explain(tree, everything, {}, kRollupGerman);
    EXPECT_EQ(describe(german.places.rows),
              (std::vector<std::string>{"P/c \"c · 1.234 places\" cluster 1234 f1234 b1",
                                        "P/f \"f · 1,235 changes in a burst\" place 1234 f0 b1"}));
    EXPECT_EQ(describe(german.decisions), (std::vector<std::string>{"split P", "clustered P/c 1234 0.0008104", "shown P/f"}));
    RolledPlaces english = PlaceRollup::roll(tree, everything, {}, kRollupEnglish);
    EXPECT_EQ(english.rows[0].label, "c · 1,234 places");
    EXPECT_EQ(english.rows[0].suffix, "1,234 places");
}

TEST(PlaceRollupTest, OtherCountsFollowTheLocale) {
    std::vector<Record> records{{"big", 10000}};
    for (int i = 0; i < 1500; ++i) records.push_back({std::to_string(10000 + i), 1});
    RolledPlaces places = PlaceRollup::roll(makeTree(records), Configuration::standard, {}, kRollupGerman);
    ASSERT_EQ(places.rows.size(), 2u);
    EXPECT_EQ(places.rows[1].label, "Other · 1.500 places");
    EXPECT_EQ(places.rows[1].foldedCount, 1500);
}

TEST(PlaceRollupTest, ExplainIsDeterministic) {
    std::vector<Record> records;
    for (int i = 0; i < 600; ++i) {
        // Ties everywhere: equal ranks under equal-ranked parents.
        std::string path = "r" + std::to_string(i % 3) + "/p" + std::to_string((i / 3) % 7) + "/f" + std::to_string(i);
        records.push_back({path, double(1 + i % 4), double(i % 5), double(i % 3)});
    }
    PlaceTree tree = makeTree(records, {"r0/p1", "r0/p2", "r1/p3", "r2"});
    PlaceRollup::Explanation first = PlaceRollup::explain(tree, Configuration::standard, {}, kRollupEnglish);
    PlaceRollup::Explanation second = PlaceRollup::explain(PlaceTree(tree), Configuration::standard, {}, kRollupEnglish);
    EXPECT_EQ(first, second);
    EXPECT_EQ(PlaceRollup::roll(tree, Configuration::standard, {}, kRollupEnglish), first.places);
    EXPECT_FALSE(first.decisions.empty());
    // The next period sees this one's shown paths.
    RolledPlaces::PathSet previous = first.places.shownPaths();
    EXPECT_EQ(PlaceRollup::explain(tree, Configuration::standard, previous, kRollupEnglish),
              PlaceRollup::explain(tree, Configuration::standard, previous, kRollupEnglish));
}

TEST(PlaceRollupTest, AChainTwoThousandDeepDoesNotExhaustTheStack) {
    std::vector<std::string> path;
    for (int i = 0; i < 2000; ++i) path.push_back("d");
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add(path, PlaceWeight(3, 1, 0));
    tree.add({"d", "d", "side"}, PlaceWeight(0.1, 0, 0));

    PlaceRollup::Explanation explained = PlaceRollup::explain(tree, Configuration::standard, {}, kRollupEnglish);
    ASSERT_EQ(explained.places.rows.size(), 3u);
    EXPECT_EQ(explained.places.rows[0].path.size(), 2000u);
    EXPECT_EQ(explained.places.rows[0].kind, RolledKind::place);
    EXPECT_EQ(explained.places.rows[1].label, "Other · 1 place");
    EXPECT_EQ(explained.places.rows[2].kind, RolledKind::background);
    ASSERT_EQ(explained.decisions.size(), 2001u);
    EXPECT_EQ(explained.decisions[0].outcome, Outcome::dominated);
    EXPECT_EQ(explained.decisions[2].outcome, Outcome::folded);
    EXPECT_EQ(explained.decisions[2].path, (std::vector<std::string>{"d", "d", "side"}));
    EXPECT_EQ(explained.decisions.back().outcome, Outcome::shown);
    EXPECT_EQ(explained.decisions.back().depth, 2000);
    EXPECT_EQ(PlaceRollup::roll(tree, Configuration::standard, {}, kRollupEnglish), explained.places);
}

}  // namespace
}  // namespace morrowlake
