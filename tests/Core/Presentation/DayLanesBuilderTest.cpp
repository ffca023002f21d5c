#include "Core/Presentation/DayLanesBuilder.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using PlaceRowKind = DayPlaces::Place::Kind;
using Block = DayLanes::Block;
using Span = DayPlaces::Span;

class DayLanesBuilderTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    const char* key = "2025-06-02";
    int64_t D = LocalDay::range(key, calendar)->start;

    int64_t at(int hour, int minute = 0) const { return D + hour * 3600 + minute * 60; }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    // Marks with the given digit in slots [from, to).
    static std::string marks(std::initializer_list<std::tuple<int, int, char>> runs, size_t length = 96) {
        std::string text(length, '0');
        for (const auto& [from, to, digit] : runs)
            for (int i = from; i < to; ++i) text[static_cast<size_t>(i)] = digit;
        return text;
    }
    static DayPlaces::Place place(std::vector<std::string> path, std::string marks, int64_t here = 60, int64_t away = 0,
                                  PlaceRowKind kind = PlaceRowKind::place, ChangeFlags flags = {}) {
        const std::string label = path.empty() ? "Other" : path.back();
        return DayPlaces::Place(label, path, kind, here, away, 0, 0, std::move(marks), {}, flags, 0);
    }
    static DayPlaces::Tree tree(std::vector<DayPlaces::Place> places) {
        int64_t here = 0, away = 0;
        for (const DayPlaces::Place& p : places) {
            here += p.here;
            away += p.away;
        }
        return DayPlaces::Tree(std::move(places), here, away, 0);
    }
    DayPlaces record() const {
        DayPlaces made;
        made.date = key;
        return made;
    }
    DayLanes build(const DayPlaces& places, int64_t now, const std::vector<PromptMark>& prompts = {},
                   const WiFiHistory& wifi = {}, const std::vector<std::string>& roots = {}) const {
        std::optional<DayLanes> lanes = DayLanesBuilder::build(places, instant(now), prompts, wifi, roots, true, calendar);
        EXPECT_TRUE(lanes);
        return lanes ? *lanes : DayLanes();
    }
};

TEST_F(DayLanesBuilderTest, MarksBecomeRunsOfSlots) {
    const DayLanesBuilder::ActiveSpans active = {{D + 1000, D + 1200}};
    EXPECT_EQ(DayLanesBuilder::blocks("0120030", D, active),
              (std::vector<Block>{{0, D + 900, D + 2700, 2, false, {}}, {1, D + 4500, D + 5400, 3, true, {}}}));
    EXPECT_EQ(DayLanesBuilder::blocks("0x21", D, {}), (std::vector<Block>{{0, D + 1800, D + 3600, 2, true, {}}}));
    EXPECT_TRUE(DayLanesBuilder::blocks("", D, {}).empty());
    EXPECT_TRUE(DayLanesBuilder::blocks("000", D, {}).empty());
    // A damaged record's marks past the day's end give nothing there.
    EXPECT_EQ(DayLanesBuilder::blocks("1001", D, {}, D + 2000), (std::vector<Block>{{0, D, D + 900, 1, true, {}}}));
    EXPECT_EQ(DayLanesBuilder::blocks("011", D, {}, D + 1000), (std::vector<Block>{{0, D + 900, D + 1000, 1, true, {}}}));
}

TEST_F(DayLanesBuilderTest, RecordsWithoutADayBuildNothing) {
    DayPlaces places = record();
    places.date = "2025-13-45x";
    EXPECT_FALSE(DayLanesBuilder::build(places, instant(D), {}, {}, {}, true, calendar));
}

TEST_F(DayLanesBuilderTest, PresenceIsClippedSortedAndTrimmedOfBareIdleEnds) {
    const LocalDay::Range day{D, D + 86400};
    const std::vector<Span> spans = {
        {at(9, 30), at(10), PresenceState::active, std::nullopt},
        {at(6), at(7), PresenceState::idle, std::nullopt},
        {at(7), at(7, 30), PresenceState::idle, std::string()},
        {at(7, 30), at(9), PresenceState::active, std::nullopt},
        {at(9), at(9, 30), PresenceState::idle, std::nullopt},
        {at(10), at(11), PresenceState::idle, std::nullopt},
        {at(12), at(12), PresenceState::active, std::nullopt},
        {D + 86400, D + 90000, PresenceState::active, std::nullopt},
    };
    const std::vector<DayLanes::PresenceBlock> blocks = DayLanesBuilder::presence(spans, day);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].start, at(7, 30));
    EXPECT_EQ(blocks[1].state, PresenceState::idle);  // between two active blocks
    EXPECT_EQ(blocks[2].end, at(10));

    const std::vector<DayLanes::PresenceBlock> kept =
        DayLanesBuilder::presence({{D - 600, D + 600, PresenceState::idle, std::string("lock")},
                                   {at(1), at(2), PresenceState::active, std::nullopt}},
                                  day);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].start, D);
    EXPECT_EQ(kept[0].reason, "lock");
}

TEST_F(DayLanesBuilderTest, LanesHeadersAndTotals) {
    DayPlaces places = record();
    places.attention = tree({place({"Editor"}, marks({{36, 40, '3'}}), 3000), place({"Browser"}, marks({{44, 46, '1'}}), 1000),
                             place({"Idle"}, "", 500), place({"Other"}, marks({{50, 51, '1'}}), 500, 0, PlaceRowKind::other)});
    places.websites = tree({place({"github.com"}, marks({{44, 45, '2'}}), 900)});
    places.agents = tree({place({"Codex", "repo"}, marks({{40, 41, '1'}}), 0, 900)});
    places.presence = {{at(9), at(10), PresenceState::active, std::nullopt}, {at(9, 30), at(10, 30), PresenceState::idle, "x"},
                       {at(11), at(12), PresenceState::locked, std::nullopt}};
    places.totals.attentionSeconds = 5000;
    const DayLanes lanes = build(places, at(30 * 24));
    ASSERT_EQ(lanes.attention.size(), 3u);  // a place without marked slots gets no lane
    EXPECT_EQ(lanes.attention[0].id, "attention|place|Editor");
    EXPECT_EQ(lanes.attention[0].header.placeKind, PlaceKind::app);
    EXPECT_DOUBLE_EQ(lanes.attention[0].header.share, 0.6);
    EXPECT_FALSE(lanes.attention[0].blocks[0].isAway);
    EXPECT_TRUE(lanes.attention[1].blocks[0].isAway);
    EXPECT_EQ(lanes.attention[2].header.placeKind, PlaceKind::other);
    EXPECT_EQ(lanes.attention[2].id, "attention|other|Other");
    ASSERT_EQ(lanes.websites.size(), 1u);
    EXPECT_EQ(lanes.websites[0].group, DayRowGroup::websites);
    EXPECT_EQ(lanes.websites[0].header.placeKind, PlaceKind::site);
    ASSERT_EQ(lanes.agents.size(), 1u);
    EXPECT_TRUE(lanes.agents[0].isOutlined);
    EXPECT_FALSE(lanes.attention[0].isOutlined);
    EXPECT_EQ(lanes.agents[0].header.placeKind, PlaceKind::agent);
    EXPECT_EQ(lanes.totals, places.totals);
    // Overlapping active and idle stretches count once.
    EXPECT_EQ(lanes.unlockedSeconds, 5400);
    EXPECT_EQ(lanes.firstActivity, at(9));
    EXPECT_EQ(lanes.lastActivity, at(10));
    EXPECT_TRUE(lanes.fromRawRows);
    EXPECT_EQ(lanes.dayKey, key);
}

TEST_F(DayLanesBuilderTest, RowIDsWriteTheStoredRowKind) {
    EXPECT_EQ(DayLanesBuilder::rowID(PlaceTreeKind::changes, place({"Projects", "site"}, "")),
              "changes|place|Projects\u001Fsite");
    EXPECT_EQ(DayLanesBuilder::rowID(PlaceTreeKind::agents, place({"Codex"}, "", 1, 0, PlaceRowKind::nodeOther)),
              "agents|node_other|Codex");
    EXPECT_EQ(DayLanesBuilder::rowID(PlaceTreeKind::attention, place({}, "", 1, 0, PlaceRowKind::other)), "attention|other|Other");
}

TEST_F(DayLanesBuilderTest, PromptsGoToTheCoveringLaneThenTheFolderLane) {
    DayPlaces places = record();
    places.agents = tree({place({"Claude Code", "repo"}, marks({{36, 40, '2'}})),
                          place({"Claude Code", "site"}, marks({{44, 48, '2'}})), place({"Codex", "tools"}, marks({{40, 41, '1'}}))});
    const std::vector<PromptMark> prompts = {
        {at(11, 30), "claude", "/x/repo"},        // covered by site, whatever its folder
        {at(9, 30), "claude", "/x/site"},         // covered by repo
        {at(10, 30), "claude", "/home/u/site/"},  // uncovered: ends with "/site"
        {at(10, 40), "claude", "site"},           // uncovered: is "site"
        {at(10, 45), "claude", "/elsewhere"},     // dropped
        {at(9, 30), "gemini", "/x/repo"},         // no lane of that tool
        {at(10, 5), "codex", ""},
        {at(10, 5), "codex", ""},
    };
    const DayLanes lanes = build(places, at(30 * 24), prompts);
    ASSERT_EQ(lanes.agents.size(), 3u);
    EXPECT_EQ(lanes.agents[0].prompts, (std::vector<int64_t>{at(9, 30)}));
    EXPECT_EQ(lanes.agents[1].prompts, (std::vector<int64_t>{at(10, 30), at(10, 40), at(11, 30)}));
    EXPECT_EQ(lanes.agents[2].prompts, (std::vector<int64_t>{at(10, 5), at(10, 5)}));
    EXPECT_TRUE(DayLanesBuilder::attachPrompts({}, lanes.agents) == lanes.agents);
}

TEST_F(DayLanesBuilderTest, OnlyPresenceApplicationsAgentsAndChangeMarksWidenTheAxis) {
    DayPlaces places = record();
    places.websites = tree({place({"github.com"}, marks({{20, 21, '1'}, {92, 93, '1'}}))});
    WiFiHistory wifi;
    wifi.intervals.push_back({1, WiFiPayload(WiFiPayload::State::connected, "Home"), at(5), at(23), 10});
    DayLanes lanes = build(places, at(30 * 24), {}, wifi);
    EXPECT_EQ(lanes.axis, (DayAxis{at(7), at(22), D}));
    EXPECT_EQ(lanes.wifi.size(), 1u);

    places.attention = tree({place({"Editor"}, marks({{20, 21, '1'}}))});  // 05:00
    places.changes = tree({place({"work", "a.c"}, marks({{90, 91, '1'}}))});  // 22:30
    lanes = build(places, at(30 * 24));
    EXPECT_EQ(lanes.axis, (DayAxis{at(4), at(24), D}));
}

TEST_F(DayLanesBuilderTest, TodaysAxisEndsNoLaterThanNowAllows) {
    DayPlaces places = record();
    places.attention = tree({place({"Editor"}, marks({{80, 96, '1'}}))});  // 20:00 to midnight
    EXPECT_EQ(build(places, at(21, 10)).axis.end, at(22));
    EXPECT_EQ(build(places, at(22, 40)).axis.end, at(24));
    EXPECT_EQ(build(places, at(30 * 24)).axis.end, at(24));
}

TEST_F(DayLanesBuilderTest, HeatRows) {
    testing::ScopedEnvironment home("HOME", "/home/u");
    DayPlaces places = record();
    places.changes = tree({place({"work", "src", "a.c"}, marks({{36, 37, '2'}, {39, 40, '3'}, {40, 41, '1'}}), 3, 1),
                           place({"work", "burst"}, marks({{44, 45, 'x'}}), 40, 0, PlaceRowKind::place, ChangeFlags::flood),
                           place({"work", "counted"}, "", 2), place({"work", "none"}, marks({{36, 37, '1'}}), 0, 0)});
    places.presence = {{at(10), at(11), PresenceState::active, std::nullopt}};
    const DayLanes lanes = build(places, at(30 * 24), {}, {}, {"~/work"});
    ASSERT_EQ(lanes.changes.size(), 3u);  // no row for a place without changes
    const DayLanes::HeatRow& file = lanes.changes[0];
    EXPECT_EQ(file.id, "changes|place|work\u001Fsrc\u001Fa.c");
    EXPECT_EQ(file.header.placeKind, PlaceKind::file);
    EXPECT_EQ(file.header.absolutePath, "/home/u/work/src/a.c");
    EXPECT_DOUBLE_EQ(file.header.share, 4.0 / 46.0);
    ASSERT_EQ(file.cells.size(), 15u);  // 07:00 to 22:00
    EXPECT_EQ(file.cells[2], (DayLanes::HeatCell{9, 3, true}));
    EXPECT_EQ(file.cells[3], (DayLanes::HeatCell{10, 1, false}));
    EXPECT_EQ(file.cells[0], (DayLanes::HeatCell{7, 0, true}));
    EXPECT_FALSE(file.isCountOnly());
    EXPECT_EQ(lanes.changes[1].header.placeKind, PlaceKind::burst);
    EXPECT_EQ(lanes.changes[1].header.absolutePath, std::nullopt);
    EXPECT_TRUE(lanes.changes[1].isCountOnly());  // a mark that is no digit counts 0
    EXPECT_TRUE(lanes.changes[2].isCountOnly());

    // Without an active span every cell and block is away.
    const std::vector<DayLanes::HeatRow> rows =
        DayLanesBuilder::heatRows(places.changes, D, {-1, 9, 10, 30}, {}, {});
    for (const DayLanes::HeatCell& cell : rows[0].cells) EXPECT_TRUE(cell.isAway);
    EXPECT_EQ(rows[0].cells[0].level, 0);
    EXPECT_EQ(rows[0].cells[3].level, 0);
    EXPECT_EQ(rows[0].header.absolutePath, std::nullopt);
}

TEST_F(DayLanesBuilderTest, MarksOutsideTodaysAxisLeaveACountOnlyRow) {
    DayPlaces places = record();
    places.changes = tree({place({"work", "late"}, marks({{92, 93, '3'}}), 5)});  // 23:00, after now
    const DayLanes lanes = build(places, at(12));
    EXPECT_EQ(lanes.axis.end, at(22));
    ASSERT_EQ(lanes.changes.size(), 1u);
    EXPECT_TRUE(lanes.changes[0].isCountOnly());
}

TEST_F(DayLanesBuilderTest, WiFiLanes) {
    using State = WiFiPayload::State;
    WiFiHistory wifi;
    wifi.intervals = {
        {1, WiFiPayload(State::connected, "Home"), D - 3600, D + 600, 20},
        {2, WiFiPayload(State::poweredOff, std::nullopt), at(8), at(12), 400},
        {3, WiFiPayload(State::connected, "Home"), at(8), at(9), 120},
        {4, WiFiPayload(State::connected, "Office"), at(10), at(10, 30), 60},
        {5, WiFiPayload(State::connected, "Home"), at(13), at(13), 1},
        {6, WiFiPayload(State::connected, std::nullopt), at(11), at(11, 30), 60},
        {7, WiFiPayload(State::connected, "Late"), D + 90000, D + 91000, 1},
    };
    const DayLanes lanes = *DayLanesBuilder::build(record(), instant(at(30 * 24)), {}, wifi, {}, true, calendar);
    const std::vector<DayLanes::Lane> rows =
        DayLanesBuilder::wifiLanes(wifi, {D, D + 86400}, {{at(8, 30), at(9, 30)}});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "wifi|connected|Home");
    EXPECT_EQ(rows[1].id, "wifi|connected|Office");
    EXPECT_EQ(rows[2].header.label, "Wi-Fi off");
    EXPECT_EQ(rows[2].id, "wifi|poweredOff|");
    EXPECT_EQ(rows[3].header.label, "Wi-Fi name unavailable");
    const DayLanes::Lane& home = rows[0];
    EXPECT_EQ(home.blocks, (std::vector<Block>{{0, D, D + 600, 3, true, 20},
                                               {1, at(8), at(9), 3, false, 120},
                                               {2, at(13), at(13), 3, true, 1}}));
    EXPECT_EQ(home.header.here, 3600);
    EXPECT_EQ(home.header.away, 600);
    EXPECT_EQ(home.header.placeKind, PlaceKind::network);
    EXPECT_TRUE(home.header.path.empty());
    EXPECT_DOUBLE_EQ(home.header.share, 4200.0 / (4200 + 14400 + 1800 + 1800));
    EXPECT_EQ(home.group, DayRowGroup::wifi);
    EXPECT_EQ(lanes.wifi.size(), 4u);
    EXPECT_TRUE(lanes.isEmpty());  // Wi-Fi alone draws nothing
    EXPECT_TRUE(DayLanesBuilder::wifiLanes({}, {D, D + 86400}, {}).empty());
}

TEST_F(DayLanesBuilderTest, ShortAndLongDaysInBerlin) {
    struct Case {
        const char* day;
        size_t slots;
        int64_t hours;
    };
    for (const Case& c : std::vector<Case>{{"2024-03-31", 92, 23}, {"2024-10-27", 100, 25}}) {
        SCOPED_TRACE(c.day);
        const LocalDay::Range range = *LocalDay::range(c.day, calendar);
        ASSERT_EQ(range.end - range.start, c.hours * 3600);
        DayPlaces places;
        places.date = c.day;
        // One slot more than the day has, as a damaged record might hold.
        places.attention = tree({place({"Editor"}, std::string(c.slots + 4, '1'))});
        places.changes = tree({place({"work", "a.c"}, std::string(c.slots, '2'))});
        const DayLanes lanes = *DayLanesBuilder::build(places, instant(range.end + 86400), {}, {}, {}, false, calendar);
        ASSERT_EQ(lanes.attention.size(), 1u);
        EXPECT_EQ(lanes.attention[0].blocks, (std::vector<Block>{{0, range.start, range.end, 1, true, {}}}));
        EXPECT_EQ(lanes.axis, (DayAxis{range.start, range.end, range.start}));
        ASSERT_EQ(lanes.changes.size(), 1u);
        ASSERT_EQ(lanes.changes[0].cells.size(), static_cast<size_t>(c.hours));
        EXPECT_EQ(lanes.changes[0].cells.back(), (DayLanes::HeatCell{static_cast<int>(c.hours - 1), 2, true}));
        EXPECT_FALSE(lanes.fromRawRows);
    }
}

}  // namespace
}  // namespace morrowlake
