#include "Core/Presentation/DayLanes.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace morrowlake {
namespace {

using Header = DayLanes::Header;
using PlaceRowKind = DayPlaces::Place::Kind;

Header header(std::string label, std::optional<std::string> suffix, PlaceKind kind = PlaceKind::folder,
              ChangeFlags flags = {}, std::vector<DayPlaces::Place::Member> members = {}) {
    return Header(std::move(label), std::move(suffix), kind, {"p"}, PlaceRowKind::place, 1, 2, 0, 0, 0.5, std::nullopt,
                  std::move(members), flags);
}

DayLanes::Lane lane(std::string id, DayRowGroup group, std::vector<DayLanes::Block> blocks = {}) {
    Header made = header(id, std::nullopt);
    return DayLanes::Lane{std::move(id), group, std::move(made), std::move(blocks), {}, false};
}

TEST(DayLanesTest, HeadersKeepASuffixOnlyWhenTheLabelEndsWithIt) {
    struct Case {
        const char* name;
        std::string label;
        std::optional<std::string> suffix;
        std::optional<std::string> stored;
        std::string expectedName;
    };
    const std::vector<Case> cases = {
        {"label with separator and suffix", "Site \u00B7 3 places", "3 places", "3 places", "Site"},
        {"label alone", "Site", "3 places", std::nullopt, "Site"},
        {"separator and suffix only", " \u00B7 3 places", "3 places", "3 places", " \u00B7 3 places"},
        {"suffix without the separator", "Site3 places", "3 places", std::nullopt, "Site3 places"},
        {"empty suffix", "Site \u00B7 ", "", "", "Site \u00B7 "},
        {"no suffix", "Site \u00B7 3 places", std::nullopt, std::nullopt, "Site \u00B7 3 places"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Header made = header(c.label, c.suffix);
        EXPECT_EQ(made.suffix, c.stored);
        EXPECT_EQ(made.name(), c.expectedName);
        EXPECT_EQ(made.total(), 3);
    }
}

TEST(DayLanesTest, HeaderFlagsAndSuffixPlacement) {
    const Header flood = header("src \u00B7 1,204 changes", "1,204 changes", PlaceKind::burst, ChangeFlags::flood);
    EXPECT_TRUE(flood.isFlood());
    EXPECT_EQ(flood.titleSuffix(), std::nullopt);
    EXPECT_EQ(flood.burstSuffix(), "1,204 changes");
    EXPECT_FALSE(flood.isNamed());
    EXPECT_TRUE(flood.truncatesMiddle());
    EXPECT_TRUE(header("x", std::nullopt, PlaceKind::bulk, ChangeFlags::bulkCopy).isFlood());

    const Header plain = header("Site \u00B7 3 places", "3 places", PlaceKind::site);
    EXPECT_EQ(plain.titleSuffix(), "3 places");
    EXPECT_EQ(plain.burstSuffix(), std::nullopt);
    EXPECT_TRUE(plain.isNamed());
    EXPECT_FALSE(plain.truncatesMiddle());
    EXPECT_EQ(plain.symbol(), "globe");
    EXPECT_EQ(plain.kindLabel(), "site");

    EXPECT_FALSE(header("c", std::nullopt, PlaceKind::cluster).isExpandable());
    EXPECT_TRUE(header("c", std::nullopt, PlaceKind::cluster, {}, {{"a", 1, 0, 0}}).isExpandable());
    Header other = header("Other", std::nullopt, PlaceKind::folder);
    other.rowKind = PlaceRowKind::other;
    EXPECT_FALSE(other.isNamed());
    EXPECT_EQ(header("n", std::nullopt, PlaceKind::network).kindLabel(), "Wi-Fi network");
}

TEST(DayLanesTest, SecondsClampEachBlock) {
    const DayLanes::Lane made = lane("a", DayRowGroup::attention, {{0, 100, 160, 2, false, {}}, {1, 500, 400, 1, true, {}}});
    EXPECT_EQ(made.blocks[1].seconds(), 0);
    EXPECT_EQ(made.seconds(), 60);
}

TEST(DayLanesTest, HeatRowsWithoutMarkedCellsAreCountOnly) {
    EXPECT_TRUE((DayLanes::HeatRow{"r", header("r", std::nullopt), {}}).isCountOnly());
    EXPECT_TRUE((DayLanes::HeatRow{"r", header("r", std::nullopt), {{7, 0, true}, {8, 0, false}}}).isCountOnly());
    EXPECT_FALSE((DayLanes::HeatRow{"r", header("r", std::nullopt), {{7, 0, true}, {8, 1, false}}}).isCountOnly());
}

TEST(DayLanesTest, RowsAreFoundByIDLanesFirst) {
    DayLanes::HeatRow row{"changes|place|Projects\u001Fsite", header("site", std::nullopt), {}};
    const DayLanes day("2025-06-02", DayAxis{}, {}, {lane("attention|place|Editor", DayRowGroup::attention)},
                       {lane("websites|place|github.com", DayRowGroup::websites)},
                       {lane("agents|place|Codex", DayRowGroup::agents)},
                       {lane("wifi|connected|Home", DayRowGroup::wifi)}, {row}, DayPlaces::Totals(), 0, std::nullopt,
                       std::nullopt, true);
    EXPECT_EQ(day.rowIDs(), (std::vector<std::string>{"attention|place|Editor", "websites|place|github.com",
                                                      "agents|place|Codex", "wifi|connected|Home",
                                                      "changes|place|Projects\u001Fsite"}));
    ASSERT_EQ(day.lanes().size(), 4u);
    EXPECT_EQ(day.lanes()[1].group, DayRowGroup::websites);
    ASSERT_NE(day.lane("agents|place|Codex"), nullptr);
    EXPECT_EQ(day.lane("agents|place|Codex")->group, DayRowGroup::agents);
    EXPECT_EQ(day.lane("changes|place|Projects\u001Fsite"), nullptr);
    ASSERT_NE(day.heatRow("changes|place|Projects\u001Fsite"), nullptr);
    EXPECT_EQ(day.header("changes|place|Projects\u001Fsite")->label, "site");
    EXPECT_EQ(day.header("wifi|connected|Home")->label, "wifi|connected|Home");
    EXPECT_EQ(day.header("nowhere"), std::nullopt);
    EXPECT_FALSE(day.isEmpty());
}

TEST(DayLanesTest, OnlyPlacesOrActivePresenceMakeADayNonEmpty) {
    DayLanes day;
    day.wifi = {lane("wifi|connected|Home", DayRowGroup::wifi)};
    day.presence = {{0, 10, PresenceState::idle, std::nullopt}, {10, 20, PresenceState::locked, "lock"}};
    EXPECT_TRUE(day.isEmpty());
    day.presence.push_back({20, 30, PresenceState::active, std::nullopt});
    EXPECT_FALSE(day.isEmpty());
    day.presence.pop_back();
    day.changes = {DayLanes::HeatRow{"r", header("r", std::nullopt), {}}};
    EXPECT_FALSE(day.isEmpty());
}

TEST(DayLanesTest, SelectionsHashBothFields) {
    std::unordered_set<DayLanes::Selection> selections;
    selections.insert({"a", std::nullopt});
    selections.insert({"a", 0});
    selections.insert({"a", 0});
    selections.insert({"b", 0});
    EXPECT_EQ(selections.size(), 3u);
    EXPECT_NE((DayLanes::Selection{"a", std::nullopt}), (DayLanes::Selection{"a", 0}));
}

}  // namespace
}  // namespace morrowlake
