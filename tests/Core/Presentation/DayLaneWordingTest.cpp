#include "Core/Presentation/DayLaneWording.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Core/Presentation/DayLanes.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using Header = DayLanes::Header;

Header header(std::string label, std::vector<std::string> path, PlaceKind kind = PlaceKind::folder, int64_t here = 0,
              int64_t away = 0, int64_t agent = 0, std::optional<std::string> absolutePath = std::nullopt) {
    return Header(std::move(label), std::nullopt, kind, std::move(path), DayPlaces::Place::Kind::place, here, away, agent, 0,
                  0, std::move(absolutePath), {}, ChangeFlags());
}

TEST(DayLaneWordingTest, RowGroups) {
    struct Case {
        DayRowGroup group;
        const char* raw;
        const char* displayName;
        std::optional<PlaceTreeKind> tree;
    };
    const std::vector<Case> cases = {
        {DayRowGroup::attention, "attention", "Apps", PlaceTreeKind::attention},
        {DayRowGroup::websites, "websites", "Websites", PlaceTreeKind::websites},
        {DayRowGroup::agents, "agents", "Agents", PlaceTreeKind::agents},
        {DayRowGroup::changes, "changes", "Changes", PlaceTreeKind::changes},
        {DayRowGroup::wifi, "wifi", "Wi-Fi", std::nullopt},
    };
    ASSERT_EQ(DayRowGroup::allCases().size(), cases.size());
    std::unordered_set<DayRowGroup> seen;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(DayRowGroup::allCases()[i], c.group);
        EXPECT_EQ(c.group.rawValue(), c.raw);
        EXPECT_EQ(c.group.displayName(), c.displayName);
        EXPECT_EQ(c.group.tree(), c.tree);
        EXPECT_EQ(DayRowGroup::fromRawValue(c.raw), c.group);
        if (c.tree) {
            EXPECT_EQ(DayRowGroup::make(*c.tree), c.group);
        }
        seen.insert(c.group);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(DayRowGroup::fromRawValue("Wi-Fi"), std::nullopt);
}

TEST(DayLaneWordingTest, EmptyStates) {
    struct Case {
        bool isToday, keepsRawRows, hasStats;
        const char* title;
        const char* message;
    };
    const char* today =
        "Nothing has landed yet today. Morrowlake records a place as soon as a window, a folder or an agent gives it one.";
    const std::vector<Case> cases = {
        {true, false, false, "Today is still settling", today},
        {true, true, true, "Today is still settling", today},
        {false, true, true, "Nothing took a shape on this day",
         "No window, folder or agent gave this day a place. What was counted is below."},
        {false, true, false, "Nothing left of this day", "Nothing was captured on this day."},
        {false, false, true, "Only the day's numbers survived", "Its shape was not kept, but the totals below were."},
        {false, false, false, "Nothing left of this day",
         "This day is older than the 30-day raw window and has no stored record \u2014 Morrowlake was not running, or it "
         "predates the day record it now keeps forever."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const DayEmptyState state = DayEmptyState::make(c.isToday, c.keepsRawRows, c.hasStats, 30);
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.message, c.message);
    }
    EXPECT_EQ(DayEmptyState::make(false, false, false, 14).message.rfind("This day is older than the 14-day raw window", 0), 0u);
}

TEST(DayLaneWordingTest, Percent) {
    struct Case {
        double share;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0.004, "< 1 %"}, {-0.5, "< 1 %"}, {std::nan(""), "< 1 %"}, {0, "< 1 %"}, {0.005, "1 %"},
        {0.006, "1 %"},   {0.42, "42 %"},  {0.996, "100 %"},        {1.7, "100 %"},
        {std::numeric_limits<double>::infinity(), "100 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        EXPECT_EQ(DayLanes::percent(c.share), c.text);
    }
}

TEST(DayLaneWordingTest, PresenceLines) {
    struct Case {
        const char* name;
        DayRowGroup group;
        PlaceKind kind;
        int64_t here, away, agent;
        std::optional<bool> isAway;
        const char* text;
    };
    const char* observation =
        "Checked every 30 seconds while capture is running. These are observation times, not exact join or leave times.";
    const std::vector<Case> cases = {
        {"attention", DayRowGroup::attention, PlaceKind::app, 5, 0, 0, true,
         "Attention is only recorded while you are at the computer."},
        {"websites", DayRowGroup::websites, PlaceKind::site, 5, 0, 0, std::nullopt,
         "Attention is only recorded while you are at the computer."},
        {"agent away", DayRowGroup::agents, PlaceKind::agent, 0, 5, 5, true, "An agent worked here while you were away."},
        {"agent here", DayRowGroup::agents, PlaceKind::agent, 5, 0, 5, std::nullopt,
         "An agent worked here while you were at the computer."},
        {"bulk", DayRowGroup::changes, PlaceKind::bulk, 5, 0, 0, true,
         "A folder arriving whole \u2014 copied, restored or unpacked. Counted at its top, never named below it."},
        {"background", DayRowGroup::changes, PlaceKind::background, 5, 0, 0, false,
         "Changes with no agent nearby while you were away \u2014 counted, never named."},
        {"burst", DayRowGroup::changes, PlaceKind::burst, 5, 0, 0, false,
         "More changes than anyone makes by hand, summarised at the folder they shared."},
        {"away with an agent", DayRowGroup::changes, PlaceKind::folder, 0, 3, 1, true,
         "Changed while you were away, with an agent working."},
        {"away without an agent", DayRowGroup::changes, PlaceKind::file, 0, 3, 0, true, "Changed while you were away."},
        {"at the computer", DayRowGroup::changes, PlaceKind::folder, 2, 0, 0, false, "Changed while you were at the computer."},
        {"some away", DayRowGroup::changes, PlaceKind::folder, 2, 3, 0, false, "Some of these landed while you were away."},
        {"nothing here", DayRowGroup::changes, PlaceKind::folder, 0, 3, 0, std::nullopt, "Changed while you were away."},
        {"wifi away", DayRowGroup::wifi, PlaceKind::network, 0, 0, 0, true,
         "Seen while you were away. Checked every 30 seconds while capture is running. These are observation times, not "
         "exact join or leave times."},
        {"wifi here", DayRowGroup::wifi, PlaceKind::network, 0, 0, 0, false, observation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayLanes::presenceLine(header("x", {"x"}, c.kind, c.here, c.away, c.agent), c.group, c.isAway), c.text);
    }
}

TEST(DayLaneWordingTest, PathTextAndHome) {
    testing::ScopedEnvironment home("HOME", "/home/u/");
    struct Case {
        const char* path;
        const char* abbreviated;
    };
    for (const Case& c : std::vector<Case>{{"/home/u", "~"}, {"/home/u/x", "~/x"}, {"/home/user2", "/home/user2"},
                                           {"/srv/home/u", "/srv/home/u"}, {"", ""}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DayLanes::abbreviatingHome(c.path), c.abbreviated);
    }
    EXPECT_EQ(DayLanes::pathText(header("x", {"work"}, PlaceKind::folder, 0, 0, 0, "/home/u/work/x"), PlaceTreeKind::changes),
              "~/work/x");
    EXPECT_EQ(DayLanes::pathText(header("x", {}, PlaceKind::folder, 0, 0, 0, "/home/u"), std::nullopt), "~");

    const Header site = header("site", {"Projects", "site"});
    EXPECT_EQ(DayLanes::pathText(site, PlaceTreeKind::changes), "Projects/site");
    EXPECT_EQ(DayLanes::pathText(site, PlaceTreeKind::agents), "Projects \u00B7 site");
    EXPECT_EQ(DayLanes::pathText(site, std::nullopt), std::nullopt);
    EXPECT_EQ(DayLanes::pathText(header("site", {"site"}), PlaceTreeKind::changes), std::nullopt);
    EXPECT_EQ(DayLanes::pathText(header("", {}), PlaceTreeKind::changes), std::nullopt);
    // The name, not the label, is what a joined path must not repeat.
    const Header suffixed("site \u00B7 3 places", "3 places", PlaceKind::folder, {"site"}, DayPlaces::Place::Kind::nodeOther,
                          0, 0, 0, 3, 0, std::nullopt, {}, ChangeFlags());
    EXPECT_EQ(DayLanes::pathText(suffixed, PlaceTreeKind::changes), std::nullopt);
}

TEST(DayLaneWordingTest, AHomeOfSlashOrNothingAbbreviatesNothing) {
    for (const char* value : {"/", "//"}) {
        testing::ScopedEnvironment home("HOME", value);
        EXPECT_EQ(DayLanes::abbreviatingHome("/home/u/x"), "/home/u/x");
        EXPECT_EQ(DayLanes::abbreviatingHome("/"), "/");
    }
}

}  // namespace
}  // namespace morrowlake
