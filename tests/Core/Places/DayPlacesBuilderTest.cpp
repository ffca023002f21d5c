#include "Core/Places/DayPlacesBuilder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Events/WindowPayload.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using PlaceRowKind = DayPlaces::Place::Kind;
using Span = DayPlaces::Span;

// Europe/Berlin: 2024-03-31 has 23 hours, 2024-10-27 has 25.
class DayPlacesBuilderTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    int64_t nextID = 1;
    DayPlacesServices services = [] {
        DayPlacesServices s;
        s.boundaries = [] { return ProjectBoundaries::none(); };
        s.mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent-home");
        s.locale = Locale{"en_US"};
        return s;
    }();

    int64_t at(int year, int month, int day, int hour = 0, int minute = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute));
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

    Event session(int64_t ts, const char* key, std::optional<std::string> payload = R"({"reason":"launch"})") {
        return Event{nextID++, ts, EventKind::session, "session", std::string(key), std::move(payload), std::nullopt,
                     std::nullopt};
    }
    Event endWith(int64_t ts, const std::string& reason) {
        return session(ts, "active_end", nlohmann::json{{"reason", reason}}.dump());
    }
    Event window(int64_t ts, int64_t lastTs, const std::string& app, bool hidden = false,
                 std::optional<std::string> url = std::nullopt) {
        WindowPayload payload(app, "A title", std::nullopt, url,
                              hidden ? std::optional(HiddenReason::privateBrowsing) : std::nullopt);
        return Event{nextID++, ts, EventKind::window, "org.example." + app, std::nullopt, nlohmann::json(payload).dump(),
                     lastTs, 3};
    }
    static Event prompt(int64_t ts) {
        return Event{std::nullopt, ts, EventKind::prompt, "claude", std::nullopt, R"({"source":"claude"})",
                     std::nullopt, 1};
    }
    static AgentWork work(int64_t start, std::optional<int64_t> end, int64_t last, const char* dir = "/nowhere/proj") {
        return AgentWork(std::nullopt, "claude", dir, "s1", start, end, last, 1);
    }

    DayPlacesBuilder::Build build(std::string_view key, const std::vector<Event>& events, int64_t now,
                                  const std::vector<ChangeRow>& changes = {}, const std::vector<AgentWork>& agents = {},
                                  const std::optional<DayPlaces>& previous = std::nullopt) {
        return DayPlacesBuilder::buildWithTrees(key, events, changes, agents, instant(now),
                                                PlaceRollup::Configuration::standard, previous, 20, calendar,
                                                RootAvailability::all(), std::nullopt, services);
    }
};

TEST_F(DayPlacesBuilderTest, AKeyThatIsNoDateGivesTheEmptyRecordAndNoTrees) {
    const DayPlacesBuilder::Build result = build("not-a-day", {window(at(2024, 5, 6, 9), at(2024, 5, 6, 10), "Mail")},
                                                 at(2024, 6, 1));
    EXPECT_EQ(result.places, DayPlaces(3, "not-a-day", {}, {}, {}, {}, {}, {}, std::nullopt));
    EXPECT_FALSE(result.trees);
    EXPECT_FALSE(DayPlacesBuilder::trees("not-a-day", {}, {}, {}, instant(at(2024, 6, 1)), 20, calendar,
                                         RootAvailability::all(), std::nullopt, services));
}

TEST_F(DayPlacesBuilderTest, ADayWithoutRowsIsOneIdleSpanUpToTheCutOff) {
    const DayPlacesBuilder::Build past = build("2024-05-06", {}, at(2024, 6, 1));
    EXPECT_EQ(past.places.presence, (std::vector<Span>{{at(2024, 5, 6), at(2024, 5, 7), PresenceState::idle, std::nullopt}}));
    EXPECT_EQ(past.places.totals, DayPlaces::Totals());
    EXPECT_EQ(past.places.fingerprint, DayFingerprint{});
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
        EXPECT_TRUE(past.places.tree(kind).isEmpty());
        EXPECT_TRUE((*past.trees)[kind].isEmpty());
    }
    EXPECT_TRUE(build("2024-05-06", {}, at(2024, 5, 5, 12)).places.presence.empty());
}

TEST_F(DayPlacesBuilderTest, TodayEndsPresenceAndCoverageAtNowWhileMarksSpanTheDay) {
    const std::vector<Event> events = {
        session(at(2024, 5, 6, 9), "active_start"), window(at(2024, 5, 6, 9, 5), at(2024, 5, 6, 9, 40), "Editor"),
        window(at(2024, 5, 6, 9, 41), at(2024, 5, 6, 9, 50), "Safari", true), prompt(at(2024, 5, 6, 9, 20)),
        prompt(at(2024, 5, 6, 9, 30)), endWith(at(2024, 5, 6, 9, 55), "idle")};
    ChangeRow change;
    change.bucketTs = at(2024, 5, 6, 9, 15);
    change.root = "/work/proj";
    change.path = "src/a.c";
    change.here = 4;
    change.away = 1;
    const DayPlacesBuilder::Build result =
        build("2024-05-06", events, at(2024, 5, 6, 10), {change},
              {work(at(2024, 5, 6, 9), std::nullopt, at(2024, 5, 6, 9, 50))});
    const DayPlaces& places = result.places;

    ASSERT_FALSE(places.presence.empty());
    EXPECT_EQ(places.presence.front(), Span(at(2024, 5, 6), at(2024, 5, 6, 9), PresenceState::idle, std::nullopt));
    EXPECT_EQ(places.presence.back(), Span(at(2024, 5, 6, 9, 55), at(2024, 5, 6, 10), PresenceState::idle, "idle"));
    EXPECT_EQ(places.totals.agentCoverageSeconds, 3600);
    EXPECT_EQ(places.totals.prompts, 2);
    EXPECT_EQ(places.totals.changes, 5);
    EXPECT_EQ(places.totals.activeSeconds, 55 * 60);
    EXPECT_EQ(places.totals.hiddenSeconds, 9 * 60 + 20);
    EXPECT_EQ(places.totals.attentionSeconds, 35 * 60 + 20 + places.totals.hiddenSeconds);
    EXPECT_EQ(places.attention.here, places.totals.attentionSeconds);
    ASSERT_FALSE(places.attention.named().empty());
    for (const DayPlaces::Place& place : places.attention.named()) EXPECT_EQ(place.marks.size(), 96u);
    EXPECT_EQ(places.fingerprint, DayFingerprint::make(events, {change}, {work(at(2024, 5, 6, 9), std::nullopt,
                                                                                at(2024, 5, 6, 9, 50))}));
    // The returned trees carry no slot weights.
    EXPECT_TRUE(result.trees->attention.root().slots.empty());
    EXPECT_FALSE(result.trees->attention.isEmpty());
    EXPECT_FALSE(result.trees->changes.isEmpty());
}

TEST_F(DayPlacesBuilderTest, MarksHaveOneCharacterPerSlotOfTheLocalDay) {
    const std::vector<std::pair<const char*, size_t>> days = {{"2024-03-31", 92}, {"2024-05-06", 96}, {"2024-10-27", 100}};
    for (const auto& [key, length] : days) {
        SCOPED_TRACE(key);
        const int64_t start = unixSeconds(*LocalDay::date(key, calendar));
        const DayPlaces places =
            build(key, {session(start + 3600 * 12, "active_start"), window(start + 3600 * 12, start + 3600 * 13, "Mail")},
                  start + 3 * 86400)
                .places;
        ASSERT_EQ(places.attention.named().size(), 1u);
        EXPECT_EQ(places.attention.named()[0].marks.size(), length);
    }
}

TEST_F(DayPlacesBuilderTest, RowsAreMarkedAgainstTheTreeScaleFloodRowsAgainstTheirOwn) {
    PlaceTree tree(PlaceTreeKind::attention);
    tree.add({"Editor"}, PlaceWeight(900, 0, 0), PlaceTree::Slots{{0, 900}});
    tree.add({"Copy"}, PlaceWeight(50, 0, 0), PlaceTree::Slots{{1, 50}}, std::nullopt, ChangeFlags::bulkCopy);
    tree.add({"Mail"}, PlaceWeight(200, 0, 0), PlaceTree::Slots{{2, 200}});
    tree.add({"Lost"}, PlaceWeight(0, 10, 0), PlaceTree::Slots{{3, 10}});
    const DayPlaces::Tree stored = DayPlacesBuilder::tree(tree, PlaceRollup::Configuration::standard, {}, 4, Locale{"en_US"});
    std::map<std::string, std::string> marks;
    for (const DayPlaces::Place& place : stored.places) marks[place.path.empty() ? place.label : place.path[0]] = place.marks;
    EXPECT_EQ(marks["Editor"], "3000");
    EXPECT_EQ(marks["Copy"], "0300");
    EXPECT_EQ(marks["Mail"], "0010");
    EXPECT_EQ(stored.here, 1150);
    EXPECT_EQ(stored.away, 10);
    for (const DayPlaces::Place& place : stored.places) {
        if (place.isNamed()) continue;
        EXPECT_TRUE(place.path.empty());
        EXPECT_EQ(place.boundary, 0);
        EXPECT_EQ(place.marks, "");
    }
    ASSERT_TRUE(stored.background());

    EXPECT_EQ(DayPlacesBuilder::marks({{-1, 5}, {0, 2}, {1, 2.5}, {2, 5.5}, {3, 0}, {4, 9}}, 10, 4), "1230");
    EXPECT_EQ(DayPlacesBuilder::marks({{0, 0}}, 10, 4), "0000");
    EXPECT_EQ(DayPlacesBuilder::marks({}, 10, 4), "");
    EXPECT_EQ(DayPlacesBuilder::marks({{0, 3}}, 0, 4), "");
    EXPECT_EQ(DayPlacesBuilder::rounded(2.5), 3);
    EXPECT_EQ(DayPlacesBuilder::rounded(2.49), 2);
    EXPECT_EQ(DayPlacesBuilder::rounded(-0.6), 0);
    EXPECT_EQ(DayPlacesBuilder::rounded(std::nan("")), 0);
}

TEST_F(DayPlacesBuilderTest, GapsTakeTheStateOfTheEndThatOpensThem) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> payloads;  // active_end events at 12:00, in id order
        PresenceState state;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases = {
        {"locked", {R"({"reason":"screen_locked"})"}, PresenceState::locked, "screen_locked"},
        {"asleep", {R"({"reason":"will_sleep"})"}, PresenceState::asleep, "will_sleep"},
        {"idle", {R"({"reason":"idle"})"}, PresenceState::idle, "idle"},
        {"unreadable", {"not json"}, PresenceState::idle, std::nullopt},
        {"absent", {std::nullopt}, PresenceState::idle, std::nullopt},
        {"later decides", {R"({"reason":"will_sleep"})", R"({"reason":"screen_locked"})"}, PresenceState::locked, "screen_locked"},
        {"later unreadable", {R"({"reason":"will_sleep"})", "{}"}, PresenceState::idle, std::nullopt},
    };
    const int64_t noon = at(2024, 5, 6, 12);
    const std::vector<ActiveSpan> spans = {{noon + 1800, noon + 3600}, {at(2024, 5, 6, 6), noon}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Event> events;
        int64_t id = 5;
        for (const auto& payload : c.payloads) {
            events.push_back(Event{id++, noon, EventKind::session, "session", "active_end", payload, std::nullopt, std::nullopt});
        }
        std::reverse(events.begin(), events.end());  // sorted by (ts, id) all the same
        events.push_back(Event{1, noon, EventKind::session, "session", "active_start", R"({"reason":"will_sleep"})",
                               std::nullopt, std::nullopt});
        const std::vector<Span> presence =
            DayPlacesBuilder::presence(events, spans, {at(2024, 5, 6), at(2024, 5, 6, 14)});
        EXPECT_EQ(presence, (std::vector<Span>{{at(2024, 5, 6), at(2024, 5, 6, 6), PresenceState::idle, std::nullopt},
                                               {at(2024, 5, 6, 6), noon, PresenceState::active, std::nullopt},
                                               {noon, noon + 1800, c.state, c.reason},
                                               {noon + 1800, noon + 3600, PresenceState::active, std::nullopt},
                                               {noon + 3600, at(2024, 5, 6, 14), PresenceState::idle, std::nullopt}}));
    }
}

TEST_F(DayPlacesBuilderTest, AgentCoverageCountsOverlapsOnceAndOpenWorkUntilItsTimeOut) {
    const LocalDay::Range day{at(2024, 5, 6), at(2024, 5, 7)};
    const AgentWork open = work(at(2024, 5, 6, 9), std::nullopt, at(2024, 5, 6, 9, 10));
    EXPECT_EQ(DayPlacesBuilder::agentCoverage({open}, day, at(2024, 5, 6, 11)), 40 * 60);
    EXPECT_EQ(DayPlacesBuilder::agentCoverage({open}, day, at(2024, 5, 6, 9, 30)), 30 * 60);
    const std::vector<AgentWork> overlapping = {work(at(2024, 5, 6, 10, 30), at(2024, 5, 6, 11, 30), 0),
                                                work(at(2024, 5, 6, 10), at(2024, 5, 6, 11), 0)};
    EXPECT_EQ(DayPlacesBuilder::agentCoverage(overlapping, day, at(2024, 5, 7)), 5400);
    const AgentWork overnight = work(at(2024, 5, 5, 23), at(2024, 5, 6, 1), 0);
    EXPECT_EQ(DayPlacesBuilder::agentCoverage({overnight}, day, at(2024, 5, 7)), 3600);
    EXPECT_EQ(DayPlacesBuilder::agentCoverage({}, day, at(2024, 5, 7)), 0);
}

TEST_F(DayPlacesBuilderTest, TheFingerprintCountsAgentWorkOfEveryDayItTouches) {
    const AgentWork overnight = work(at(2024, 5, 6, 23), at(2024, 5, 7, 1), 0);
    const AgentWork dayBefore = work(at(2024, 5, 6, 20), at(2024, 5, 6, 22), 0);
    const DayPlaces places = build("2024-05-07", {}, at(2024, 6, 1), {}, {overnight, dayBefore}).places;
    EXPECT_EQ(places.fingerprint, (DayFingerprint{1, at(2024, 5, 7, 1), 1, 0, DayFingerprint::intervalChecksum(overnight)}));
    EXPECT_EQ(places.totals.agentCoverageSeconds, 3600);
}

TEST_F(DayPlacesBuilderTest, APlaceShownTheDayBeforeNeedsLessShareInItsOwnKindOnly) {
    // Mail holds 3% of the attention: below the show share, above it lowered by the hysteresis.
    const int64_t nine = at(2024, 5, 6, 9);
    const std::vector<Event> events = {session(nine, "active_start"), window(nine, nine + 950, "Editor"),
                                       window(nine + 1800, nine + 1810, "Mail"), endWith(at(2024, 5, 6, 10), "idle")};
    auto shows = [&](const std::optional<DayPlaces>& previous) {
        for (const DayPlaces::Place& place : build("2024-05-06", events, at(2024, 6, 1), {}, {}, previous).places.attention.places)
            if (place.path == std::vector<std::string>{"Mail"}) return true;
        return false;
    };
    DayPlaces mailShown;
    mailShown.attention = DayPlaces::Tree({DayPlaces::Place("Mail", {"Mail"}, PlaceRowKind::place, 10, 0, 0, 0, "", {}, {}, 0)}, 10, 0, 0);
    DayPlaces mailAsWebsite;
    mailAsWebsite.websites = mailShown.attention;
    DayPlaces mailAsRemainder;
    mailAsRemainder.attention = DayPlaces::Tree({DayPlaces::Place("Mail", {"Mail"}, PlaceRowKind::nodeOther, 10, 0, 0, 0, "", {}, {}, 0)}, 10, 0, 0);

    EXPECT_FALSE(shows(std::nullopt));
    EXPECT_TRUE(shows(mailShown));
    EXPECT_FALSE(shows(mailAsWebsite));
    EXPECT_FALSE(shows(mailAsRemainder));
}

TEST_F(DayPlacesBuilderTest, TreesReadByKindMergeAndDropSlots) {
    DayPlacesBuilder::Trees trees;
    trees[PlaceTreeKind::websites].add({"github.com"}, PlaceWeight(10, 0, 0), 3);
    DayPlacesBuilder::Trees other;
    other.websites.add({"github.com"}, PlaceWeight(5, 2, 0), 4);
    other.agents.add({"claude"}, PlaceWeight(0, 7, 7), 1);
    trees.merge(other);
    EXPECT_EQ(trees.websites.root().subtree, PlaceWeight(15, 2, 0));
    EXPECT_EQ(trees[PlaceTreeKind::agents].root().subtree.away, 7);
    EXPECT_EQ(trees.websites.root().slots.size(), 2u);
    const DayPlacesBuilder::Trees bare = trees.withoutSlots();
    EXPECT_TRUE(bare.websites.root().slots.empty());
    EXPECT_EQ(bare.websites.root().subtree, PlaceWeight(15, 2, 0));
    EXPECT_EQ(bare[PlaceTreeKind::agents].kind(), PlaceTreeKind::agents);

    // The trees alone carry no slots either.
    const int64_t nine = at(2024, 5, 6, 9);
    const std::optional<DayPlacesBuilder::Trees> alone =
        DayPlacesBuilder::trees("2024-05-06", {session(nine, "active_start"), window(nine, nine + 600, "Mail"), endWith(nine + 3600, "idle")}, {}, {},
                                instant(at(2024, 6, 1)), 20, calendar, RootAvailability::all(), std::nullopt, services);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->attention.root().subtree.here, 620);
    EXPECT_TRUE(alone->attention.root().slots.empty());
}

// A day still being written, rebuilt on the kept changes tree after each new bucket, gives
// the record of a build from scratch; an earlier bucket changed builds in full.
TEST_F(DayPlacesBuilderTest, TodayOnTheKeptChangesTreeEqualsABuildFromScratch) {
    const int64_t morning = at(2024, 3, 12, 9);
    const std::vector<Event> events{session(morning, "active_start"), window(morning + 30, morning + 600, "Editor")};
    auto change = [&](int quarter, const std::string& path, int64_t here) {
        ChangeRow row;
        row.bucketTs = morning + quarter * 900;
        row.root = "/work/code";
        row.path = path;
        row.here = here;
        return row;
    };
    std::vector<ChangeRow> rows{change(0, "app/a.c", 3), change(0, "lib/b.c", 2)};
    DayPlacesServices kept = services;
    kept.today = std::make_shared<TodayChangesKeeper>();
    struct Step {
        const char* name;
        std::function<void()> apply;
        bool incremental;
    };
    const std::vector<Step> steps{
        {"first", [] {}, false},
        {"new bucket", [&] { rows.push_back(change(1, "app/c.c", 4)); }, true},
        {"growing bucket", [&] { rows.push_back(change(1, "docs/d.md", 1)); }, true},
        {"another bucket", [&] { rows.push_back(change(3, "lib/b.c", 5)); }, true},
        {"earlier bucket changed", [&] { rows[0].here = 9; }, false},
        {"purged", [&] { rows.erase(rows.begin()); }, false},
    };
    for (const Step& step : steps) {
        step.apply();
        const int64_t now = rows.back().bucketTs + 300;
        const DayPlacesBuilder::Build fresh = build("2024-03-12", events, now, rows);
        const DayPlacesBuilder::Build incremental =
            DayPlacesBuilder::buildWithTrees("2024-03-12", events, rows, {}, instant(now), PlaceRollup::Configuration::standard,
                                             std::nullopt, 20, calendar, RootAvailability::all(), std::nullopt, kept);
        EXPECT_EQ(incremental.places.jsonString(), fresh.places.jsonString()) << step.name;
        ASSERT_TRUE(incremental.trees && fresh.trees);
        EXPECT_EQ(incremental.trees->changes.leaves(), fresh.trees->changes.leaves()) << step.name;
        EXPECT_EQ(kept.today->lastWasIncremental(), step.incremental) << step.name;
    }
}

class DayPlacesSettledTest : public DayPlacesBuilderTest {};

// Tick by tick, the trees built on what was kept equal those built from every row, and each
// part is kept exactly while what it rests on stayed as it was.
TEST_F(DayPlacesSettledTest, KeptTreesEqualTreesFromEveryRowAndHoldOnlyWhileTheirRowsDo) {
    using Reuse = DayPlacesSettled::Reuse;
    std::vector<Event> events{session(at(2024, 5, 6, 9), "active_start")};
    for (int minute = 0; minute < 30; ++minute) {
        const int64_t ts = at(2024, 5, 6, 9, minute);
        events.push_back(minute % 3 ? window(ts, ts + 40, "Mail")
                                    : window(ts, ts + 40, "Browser", false, "https://docs.example.org/guide"));
    }
    std::vector<AgentWork> agents{work(at(2024, 5, 6, 8), at(2024, 5, 6, 9, 10), at(2024, 5, 6, 9, 10)),
                                  work(at(2024, 5, 6, 9, 5), std::nullopt, at(2024, 5, 6, 9, 20), "/nowhere/other")};
    int64_t now = at(2024, 5, 6, 9, 31);
    std::optional<int64_t> heartbeat = now - 5;
    auto beat = [&] {
        now += 30;
        heartbeat = now - 5;
    };
    struct Tick {
        const char* name;
        std::function<void()> change;
        Reuse reuse;
    };
    const Tick ticks[] = {
        {"the first build", [] {}, {false, false}},
        {"the open span's end moved", beat, {true, true}},
        {"the heartbeat left behind", [&] { now += 300; }, {true, true}},
        {"the heartbeat back", beat, {true, true}},
        {"a new window in the tail", [&] { events.push_back(window(now - 10, now + 5, "Mail")); beat(); }, {true, true}},
        {"an old window hidden in place", [&] { events[3] = window(events[3].ts, *events[3].lastTs, "Mail", true); beat(); },
         {false, true}},
        {"the open agent's last activity moved", [&] { agents[1].lastTs = now; beat(); }, {true, false}},
        {"the open span cut by late rows",
         [&] {
             events.push_back(endWith(at(2024, 5, 6, 9, 10), "idle"));
             events.push_back(session(at(2024, 5, 6, 9, 12), "active_start"));
             beat();
         },
         {false, false}},
        {"the agent closed after what was kept", [&] { agents[1].endTs = now; beat(); }, {true, false}},
    };
    DayPlacesSettled settled;
    DayPlacesServices keeping = services;
    keeping.settled = &settled;
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.name);
        tick.change();
        const DayPlacesBuilder::Trees kept =
            DayPlacesBuilder::otherTrees("2024-05-06", events, agents, instant(now), 20, calendar, heartbeat, keeping);
        const DayPlacesBuilder::Trees whole =
            DayPlacesBuilder::otherTrees("2024-05-06", events, agents, instant(now), 20, calendar, heartbeat, services);
        EXPECT_EQ(settled.lastReuse(), tick.reuse);
        for (PlaceTreeKind kind : {PlaceTreeKind::attention, PlaceTreeKind::websites, PlaceTreeKind::agents})
            EXPECT_EQ(kept[kind], whole[kind]) << kind.rawValue();
        EXPECT_FALSE(whole.attention.isEmpty() || whole.websites.isEmpty() || whole.agents.isEmpty());
    }
}

}  // namespace
}  // namespace morrowlake
