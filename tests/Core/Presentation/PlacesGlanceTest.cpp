#include "Core/Presentation/PlacesGlance.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStats.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Model = PlacesGridModel;
using Span = DayPlaces::Span;

const Locale kEnglish{"en_US"};

int64_t at(const std::string& day, int hour, int minute = 0) {
    return LocalDay::range(day, berlin)->start + hour * 3600 + minute * 60;
}
Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

DayPlaces record(const std::string& day, std::vector<Span> presence = {}, DayPlaces::Totals totals = {}) {
    DayPlaces places;
    places.date = day;
    places.presence = std::move(presence);
    places.totals = totals;
    return places;
}

Span active(int64_t start, int64_t end) { return Span(start, end, PresenceState::active, std::nullopt); }

Model gridOfFourEmptyGroups(const RangeNavigation& range) {
    Model grid = Model::empty(range, berlin);
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) grid.groups.push_back(Model::Group{kind, {}, 0, 0, 0, {}});
    return grid;
}

PlacesGlance glanceOf(const std::map<std::string, DayPlaces>& places, const std::vector<DaySummary>& days = {},
                      const std::string& today = "2026-03-05") {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    return PlacesGlance::build(range, places, days, gridOfFourEmptyGroups(range), std::nullopt,
                               instant(at(today, 12)), berlin, kEnglish);
}

std::vector<int64_t> hours(std::map<int, int64_t> values) {
    std::vector<int64_t> out(24, 0);
    for (auto [hour, minutes] : values) out[static_cast<size_t>(hour)] = minutes;
    return out;
}

TEST(PlacesGlanceTest, AnEmptyRange) {
    PlacesGlance glance = glanceOf({});
    EXPECT_EQ(glance.totalActiveMinutes, 0);
    EXPECT_EQ(glance.activeDayCount, 0);
    EXPECT_EQ(glance.averageMinutesPerActiveDay, 0);
    ASSERT_EQ(glance.bars.size(), 7u);
    for (const auto& bar : glance.bars) {
        EXPECT_EQ(bar.minutes, 0);
        EXPECT_EQ(bar.fraction, 0);
    }
    EXPECT_TRUE(glance.hourMinutes.empty());
    ASSERT_EQ(glance.top.size(), 4u);
    EXPECT_EQ(glance.top[0].totalText, "0 changes");
    for (size_t group = 0; group < 4; ++group) {
        EXPECT_TRUE(glance.top[group].entries.empty());
        if (group > 0) {
            EXPECT_EQ(glance.top[group].totalText, "\u2014");
        }
    }
    EXPECT_TRUE(glance.isEmpty());
    EXPECT_FALSE(glance.hasHourRibbon());
    EXPECT_EQ(glance.attention, AttentionSummary());
}

TEST(PlacesGlanceTest, MinutesTotalsAndAgentTime) {
    DayPlaces::Totals monday(80 * 60, 5, 600, 0, 1200, 120, 2);     // no coverage: agent seconds
    DayPlaces::Totals today(30 * 60, 7, 900, 300, 59, 0, 1);          // coverage counts
    DayPlaces mondayRecord = record("2026-03-02", {}, monday);
    mondayRecord.changes.away = 2;
    std::vector<DaySummary> days(4);
    days[0].date = "2026-03-02";
    days[0].activeMinutes = 90;
    days[1].date = "2026-03-02";
    days[1].activeMinutes = 1;
    days[2].date = "2026-03-05";
    days[2].activeMinutes = 500;
    PlacesGlance glance = glanceOf({{"2026-03-02", mondayRecord}, {"2026-03-05", record("2026-03-05", {}, today)}}, days);
    EXPECT_EQ(glance.bars[0].minutes, 90);  // the summary, not the record's 80
    EXPECT_EQ(glance.bars[3].minutes, 30);  // today: the record's live seconds
    EXPECT_TRUE(glance.bars[3].isCurrent);
    EXPECT_EQ(glance.totalActiveMinutes, 120);
    EXPECT_EQ(glance.activeDayCount, 2);
    EXPECT_EQ(glance.averageMinutesPerActiveDay, 60);
    EXPECT_EQ(glance.changes, 12);
    EXPECT_EQ(glance.changesAway, 2);
    EXPECT_EQ(glance.agentMinutes, 15);      // (600 + 300) / 60
    EXPECT_EQ(glance.attentionMinutes, 20);  // 1259 s, divided once
    EXPECT_EQ(glance.hiddenMinutes, 2);
    EXPECT_EQ(glance.prompts, 3);
    EXPECT_EQ(glance.daysWithPlaces, 2);
    EXPECT_FALSE(glance.isEmpty());
}

// A day past its raw rows keeps its prompts in its statistics record: the period counts those,
// as its Day rhythm does, not the places' count of rows that are gone.
TEST(PlacesGlanceTest, PromptsAreTheDaysStatisticsWhereTheyHaveARecord) {
    DayStats retained;
    retained.promptCounts = {{"claude", 20}, {"codex", 2}};
    DayStats none;
    std::vector<DaySummary> days(4);
    days[0].date = "2026-03-02";  // retained: places without prompts, statistics with 22
    days[0].activeMinutes = 373;
    days[0].statsJSON = retained.jsonString();
    days[1].date = "2026-03-03";  // a record that counted none
    days[1].activeMinutes = 10;
    days[1].statsJSON = none.jsonString();
    days[2].date = "2026-03-04";  // statistics only, no places
    days[2].activeMinutes = 5;
    days[2].statsJSON = retained.jsonString();
    days[3].date = "2026-03-05";  // today: its places are ahead of its record
    days[3].activeMinutes = 1;
    days[3].statsJSON = none.jsonString();
    const DayPlaces::Totals counted(60, 4, 0, 0, 0, 0, 3);
    PlacesGlance glance = glanceOf({{"2026-03-02", record("2026-03-02", {}, DayPlaces::Totals(60, 4, 0, 0, 0, 0, 0))},
                                    {"2026-03-03", record("2026-03-03", {}, counted)},
                                    {"2026-03-05", record("2026-03-05", {}, counted)}},
                                   days);
    EXPECT_EQ(glance.prompts, 22 + 0 + 22 + 3);
    EXPECT_EQ(glance.changes, 12);
}

TEST(PlacesGlanceTest, HourRibbon) {
    const std::string day = "2026-03-04";
    struct Case {
        const char* name;
        std::string day;
        std::vector<Span> presence;
        std::vector<int64_t> expected;
    } cases[] = {
        {"only idle, locked and asleep", day,
         {Span(at(day, 9), at(day, 10), PresenceState::idle, std::nullopt),
          Span(at(day, 10), at(day, 11), PresenceState::locked, std::nullopt),
          Span(at(day, 11), at(day, 12), PresenceState::asleep, std::nullopt)},
         {}},
        {"one active span of no length", day, {active(at(day, 9), at(day, 9))}, hours({})},
        {"09:40 to 11:10", day, {active(at(day, 9, 40), at(day, 11, 10))}, hours({{9, 20}, {10, 60}, {11, 10}})},
        {"overlapping spans count once", day, {active(at(day, 9), at(day, 10)), active(at(day, 9, 30), at(day, 10, 30))},
         hours({{9, 60}, {10, 30}})},
        {"cut at midnight", day, {active(at(day, 23, 30), at(day, 25))}, hours({{23, 30}})},
        {"clocks go forward", "2026-03-29", {active(at("2026-03-29", 1, 30), at("2026-03-29", 2, 30))},
         hours({{1, 30}, {3, 30}})},
        {"clocks go back", "2025-10-26", {active(at("2025-10-26", 1, 30), at("2025-10-26", 4, 30))},
         hours({{1, 30}, {2, 120}, {3, 30}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = *RangeNavigation::make(c.day, c.day, berlin);
        PlacesGlance glance = PlacesGlance::build(range, {{c.day, record(c.day, c.presence)}}, {},
                                                  gridOfFourEmptyGroups(range), std::nullopt,
                                                  instant(at("2026-06-01", 12)), berlin, kEnglish);
        EXPECT_EQ(glance.hourMinutes, c.expected);
        bool any = false;
        for (int64_t minutes : c.expected) any = any || minutes > 0;
        EXPECT_EQ(glance.hasHourRibbon(), any);
    }
}

Model::Row rowWith(PlaceTreeKind group, std::string label, PlaceKind kind, int64_t here, int64_t away = 0,
                   DayPlaces::Place::Kind rowKind = DayPlaces::Place::Kind::place) {
    Model::Row row;
    row.group = group;
    row.header.label = std::move(label);
    row.header.placeKind = kind;
    row.header.rowKind = rowKind;
    row.header.here = here;
    row.header.away = away;
    return row;
}

TEST(PlacesGlanceTest, TopEntriesOfEachGroup) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    Model grid = gridOfFourEmptyGroups(range);
    grid.groups[0].rows = {rowWith(PlaceTreeKind::changes, "work", PlaceKind::folder, 1000, 204),
                           rowWith(PlaceTreeKind::changes, "vendor", PlaceKind::burst, 5000),
                           rowWith(PlaceTreeKind::changes, "Other", PlaceKind::other, 800, 0,
                                   DayPlaces::Place::Kind::other),
                           rowWith(PlaceTreeKind::changes, "docs", PlaceKind::folder, 301)};
    grid.groups[0].here = 7305;
    grid.groups[1].rows = {rowWith(PlaceTreeKind::attention, "Hidden", PlaceKind::hidden, 900),
                           rowWith(PlaceTreeKind::attention, "Editor", PlaceKind::app, 3600, 60),
                           rowWith(PlaceTreeKind::attention, "Terminal", PlaceKind::app, 59),
                           rowWith(PlaceTreeKind::attention, "Idle", PlaceKind::app, 0)};
    grid.groups[1].here = 4619;
    for (int n = 0; n < 7; ++n)
        grid.groups[2].rows.push_back(rowWith(PlaceTreeKind::websites, "site" + std::to_string(n) + ".org",
                                              PlaceKind::site, 700 - n * 60));
    grid.groups[3].coverage = 7260;
    PlacesGlance glance =
        PlacesGlance::build(range, {}, {}, grid, std::nullopt, instant(at("2026-03-05", 12)), berlin, kEnglish);
    ASSERT_EQ(glance.top.size(), 4u);
    const auto& changes = glance.top[0];
    EXPECT_EQ(changes.kind, PlaceTreeKind::changes);
    ASSERT_EQ(changes.entries.size(), 2u);  // the burst and the folded row are not named places
    EXPECT_EQ(changes.entries[0], (PlacesGlance::Entry{"work", PlaceKind::folder, "1,204", 1.0}));
    EXPECT_EQ(changes.entries[1].value, "301");
    EXPECT_DOUBLE_EQ(changes.entries[1].fraction, 301.0 / 1204.0);
    EXPECT_EQ(changes.totalText, "7,305 changes");
    const auto& attention = glance.top[1];
    ASSERT_EQ(attention.entries.size(), 2u);  // no hidden row, no row without time
    EXPECT_EQ(attention.entries[0].value, ActiveTimeFormatting::compact(61));
    EXPECT_EQ(attention.entries[1].value, "59 s");
    EXPECT_EQ(glance.top[2].entries.size(), PlacesGlance::maxListEntries);
    EXPECT_EQ(glance.top[2].entries.back().label, "site4.org");
    EXPECT_EQ(glance.top[3].totalText, ActiveTimeFormatting::compact(121));
}

TEST(PlacesGlanceTest, AttentionFromTreesOrFromRecords) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    DayPlaces day = record("2026-03-02");
    day.attention = DayPlaces::Tree({DayPlaces::Place("Editor", {"Editor"}, DayPlaces::Place::Kind::place, 600, 0, 0, 0,
                                                      "", {}, {}, 0)},
                                    600, 0, 0);
    day.totals.attentionSeconds = 600;
    DayPlacesBuilder::Trees trees;
    trees.attention.add({"Terminal"}, PlaceWeight(300, 0, 0));
    Model grid = gridOfFourEmptyGroups(range);
    Instant now = instant(at("2026-03-05", 12));
    PlacesGlance fromRecords = PlacesGlance::build(range, {{"2026-03-02", day}}, {}, grid, std::nullopt, now, berlin);
    PlacesGlance fromTrees = PlacesGlance::build(range, {{"2026-03-02", day}}, {}, grid, trees, now, berlin);
    EXPECT_EQ(fromRecords.attention, AttentionSummary::build(std::vector<DayPlaces>{day}));
    ASSERT_EQ(fromRecords.attention.apps.size(), 1u);
    EXPECT_EQ(fromRecords.attention.apps[0].name, "Editor");
    EXPECT_EQ(fromTrees.attention, AttentionSummary::build(trees.attention, trees.websites));
    ASSERT_EQ(fromTrees.attention.apps.size(), 1u);
    EXPECT_EQ(fromTrees.attention.apps[0].name, "Terminal");
}

}  // namespace
}  // namespace morrowlake
