#include "Core/Places/PlaceLabel.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace morrowlake {
namespace {

using RolledKind = RolledPlaces::Row::Kind;

const Locale kEnglish{"en_US"};
const Locale kGerman{"de_DE"};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(PlaceLabelTest, MakeWordsEveryRowKind) {
    const ChangeFlags none;
    const ChangeFlags flood = ChangeFlags::flood;
    const ChangeFlags both = ChangeFlags::flood | ChangeFlags::bulkCopy;
    const std::vector<std::string> tool{"Home", "code", "tool", "src"};
    struct Case {
        const char* name;
        std::vector<std::string> path;
        PlaceTreeKind kind;
        int boundary;
        RolledKind rowKind;
        int64_t folded;
        ChangeFlags flags;
        double total;
        const char* text;
        const char* full;
        bool shortened;
    } cases[] = {
        {"other without folds", {}, PlaceTreeKind::changes, 0, RolledKind::other, 0, none, 5, "Other", "Other", false},
        {"other of three", {}, PlaceTreeKind::changes, 0, RolledKind::other, 3, none, 5, "Other · 3 places", "Other", false},
        {"other of one", {}, PlaceTreeKind::changes, 0, RolledKind::other, 1, none, 5, "Other · 1 place", "Other", false},
        {"background ignores folds", {}, PlaceTreeKind::changes, 0, RolledKind::background, 7, none, 5, "Background",
         "Background", false},
        {"cluster of none", {"a"}, PlaceTreeKind::changes, 0, RolledKind::cluster, 0, none, 1, "a · 0 places", "a", false},
        {"label from the project", tool, PlaceTreeKind::changes, 2, RolledKind::place, 0, none, 1, "tool/src",
         "Home/code/tool/src", true},
        {"start past the path", tool, PlaceTreeKind::changes, 4, RolledKind::place, 0, none, 1, "Home/code/tool/src",
         "Home/code/tool/src", false},
        {"start zero", tool, PlaceTreeKind::changes, 0, RolledKind::place, 0, none, 1, "Home/code/tool/src",
         "Home/code/tool/src", false},
        {"negative start", tool, PlaceTreeKind::changes, -3, RolledKind::place, 0, none, 1, "Home/code/tool/src",
         "Home/code/tool/src", false},
        {"burst", {"a"}, PlaceTreeKind::changes, 0, RolledKind::place, 0, flood, 1234.5, "a · 1,235 changes in a burst", "a",
         false},
        {"bulk copy wins", {"a"}, PlaceTreeKind::changes, 0, RolledKind::place, 0, both, 1234.5,
         "a · copied in bulk · 1,235 files", "a", false},
        {"collapsed and coalesced say nothing", {"a"}, PlaceTreeKind::changes, 0, RolledKind::place, 0,
         ChangeFlags::collapsed | ChangeFlags::coalesced, 9, "a", "a", false},
        {"node rest", {"a", "b"}, PlaceTreeKind::changes, 1, RolledKind::nodeOther, 2, none, 1, "b · other", "a/b", true},
        {"attention app", {"Mail"}, PlaceTreeKind::attention, 0, RolledKind::place, 0, none, 60, "Mail", "Mail", false},
        {"websites join with a dot", {"github.com", "me/tool"}, PlaceTreeKind::websites, 0, RolledKind::place, 0, none, 60,
         "github.com · me/tool", "github.com · me/tool", false},
        {"place without a path", {}, PlaceTreeKind::agents, 0, RolledKind::place, 0, none, 1, "Other", "Other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceLabel label = PlaceLabel::make(c.path, c.kind, c.boundary, c.rowKind, c.folded, c.flags, c.total, kEnglish);
        EXPECT_EQ(label.text(), c.text);
        EXPECT_EQ(label.full(), c.full);
        EXPECT_EQ(label.isShortened(), c.shortened);
    }
    PlaceLabel mail = PlaceLabel::make({"Mail"}, PlaceTreeKind::attention, 0, RolledKind::place, 0, none, 60, kEnglish);
    EXPECT_EQ(mail.name(), "Mail");
    EXPECT_EQ(mail.suffix(), std::nullopt);
    EXPECT_EQ(PlaceLabel::make(tool, PlaceTreeKind::changes, 2, RolledKind::place, 0, none, 1, kEnglish),
              PlaceLabel("tool/src", std::nullopt, "Home/code/tool/src"));
}

TEST(PlaceLabelTest, BurstTotalsRoundHalfAwayAndSurviveNonFiniteValues) {
    const ChangeFlags flood = ChangeFlags::flood;
    struct Case {
        double total;
        const char* suffix;
    } cases[] = {
        {0.5, "1 changes in a burst"},
        {2.5, "3 changes in a burst"},
        {2.4999, "2 changes in a burst"},
        {999, "999 changes in a burst"},
        {1000, "1,000 changes in a burst"},
        {1e6, "1,000,000 changes in a burst"},
        {-2.5, "-3 changes in a burst"},
        // Not a total any builder gives; none of these may reach an undefined conversion.
        {kNaN, "0 changes in a burst"},
        {kInfinity, "9,223,372,036,854,775,807 changes in a burst"},
        {-kInfinity, "-9,223,372,036,854,775,808 changes in a burst"},
        {1e300, "9,223,372,036,854,775,807 changes in a burst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(PlaceLabel::suffix(RolledKind::place, 0, flood, c.total, kEnglish), c.suffix);
    }
}

TEST(PlaceLabelTest, SuffixFollowsTheRowKind) {
    const ChangeFlags flood = ChangeFlags::flood;
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::place, 4, {}, 10, kEnglish), std::nullopt);
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::nodeOther, 0, flood, 10, kEnglish), "other");
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::cluster, 0, {}, 10, kEnglish), "0 places");
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::cluster, 1, flood, 10, kEnglish), "1 place");
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::other, 0, {}, 10, kEnglish), std::nullopt);
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::other, -2, {}, 10, kEnglish), std::nullopt);
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::other, 12, {}, 10, kEnglish), "12 places");
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::background, 3, flood, 10, kEnglish), std::nullopt);
}

TEST(PlaceLabelTest, PlaceCountsFollowTheLocaleWhileBurstCountsDoNot) {
    EXPECT_EQ(PlaceLabel::places(0, kEnglish), "0 places");
    EXPECT_EQ(PlaceLabel::places(1, kEnglish), "1 place");
    EXPECT_EQ(PlaceLabel::places(1234, kEnglish), "1,234 places");
    EXPECT_EQ(PlaceLabel::places(1234, kGerman), "1.234 places");
    EXPECT_EQ(PlaceLabel::suffix(RolledKind::place, 0, ChangeFlags::flood, 1234.5, kGerman), "1,235 changes in a burst");
    EXPECT_EQ(PlaceLabel::make({"a"}, PlaceTreeKind::changes, 0, RolledKind::cluster, 1234, {}, 1, kGerman).text(),
              "a · 1.234 places");
    EXPECT_EQ(PlaceLabel::make({}, PlaceTreeKind::changes, 0, RolledKind::other, 1234, {}, 1, kGerman).text(),
              "Other · 1.234 places");
}

TEST(PlaceLabelTest, GroupedUsesCommasForEveryMagnitude) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {1000000, "1,000,000"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PlaceLabel::grouped(c.value), c.text);
    }
}

TEST(PlaceLabelTest, NameInLabelRemovesOnlyAWholeEnding) {
    struct Case {
        const char* label;
        std::optional<std::string> suffix;
        const char* name;
    } cases[] = {
        {"Other · 3 places", "3 places", "Other"},
        {"Other · 3 places", std::nullopt, "Other · 3 places"},
        {"Other · 3 places", "", "Other · 3 places"},
        {" · 3 places", "3 places", " · 3 places"},
        {"Other · 3 places", "4 places", "Other · 3 places"},
        {"src · copied in bulk · 1,235 files", "copied in bulk · 1,235 files", "src"},
        {"a/b", "b", "a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PlaceLabel::name(std::string_view(c.label), c.suffix), c.name);
    }
}

TEST(PlaceLabelTest, ElidedKeepsTheFirstPartAndTheLastOnes) {
    struct Case {
        const char* text;
        const char* separator;
        int keeping;
        const char* elided;
    } cases[] = {
        {"/Users/me/x/y", "/", 2, "Users/…/y"},
        {"a/b/c/d/e", "/", 3, "a/…/d/e"},
        {"a/b/c/d/e", "/", 2, "a/…/e"},
        {"a/b/c/d/e", "/", 1, "a/…/e"},
        {"a/b/c/d/e", "/", 0, "a/…/e"},
        {"a/b/c/d/e", "/", 5, "a/b/c/d/e"},
        {"a/b/c/d/e", "/", 4, "a/…/c/d/e"},
        {"a/b", "/", 0, "a/b"},
        {"a//b//c", "/", 2, "a/…/c"},
        {"Safari · github.com · me", " · ", 2, "Safari · … · me"},
        {"", "/", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " keeping " + std::to_string(c.keeping));
        EXPECT_EQ(PlaceLabel::elided(c.text, c.separator, c.keeping), c.elided);
    }
}

TEST(PlaceLabelTest, ElisionsGoFromLongestToShortest) {
    using Forms = std::vector<std::string>;
    EXPECT_EQ(PlaceLabel::elisions("a/b/c/d/e", "/"), (Forms{"a/b/c/d/e", "a/…/d/e", "a/…/e", "…/d/e", "…/e"}));
    EXPECT_EQ(PlaceLabel::elisions("a/b", "/"), (Forms{"a/b", "…/b"}));
    EXPECT_EQ(PlaceLabel::elisions("a/b/c", "/"), (Forms{"a/b/c", "a/…/c", "…/c"}));
    EXPECT_EQ(PlaceLabel::elisions("a/b/c/d", "/"), (Forms{"a/b/c/d", "a/…/c/d", "a/…/d", "…/c/d", "…/d"}));
    EXPECT_EQ(PlaceLabel::elisions("solo", "/"), (Forms{"solo"}));
    EXPECT_EQ(PlaceLabel::elisions("/solo", "/"), (Forms{"/solo"}));
    EXPECT_EQ(PlaceLabel::elisions("", "/"), (Forms{""}));
}

}  // namespace
}  // namespace morrowlake
