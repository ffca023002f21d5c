#include "Core/Places/PlacesLoader.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/PlaceTreeBuilder.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;
using PlaceRowKind = DayPlaces::Place::Kind;
using Path = std::vector<std::string>;

// Today is 2024-06-01, 12:00 in Europe/Berlin.
class PlacesLoaderTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(at(2024, 6, 1, 12))));
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, calendar);
    std::shared_ptr<ChangeStore> changes = std::make_shared<ChangeStore>(database, calendar);
    std::shared_ptr<AgentWorkStore> agents = std::make_shared<AgentWorkStore>(database, calendar);
    std::shared_ptr<DayPlacesStore> places = std::make_shared<DayPlacesStore>(database, clock);
    std::shared_ptr<const MountTable> noVolumes =
        std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/home/me");
    const Locale locale{"en_US"};
    PlacesLoader loader{events,   changes,  agents, places, clock, calendar, PlaceRollup::Configuration::standard,
                        RootAvailability::all(), services()};

    DayPlacesServices services() const {
        DayPlacesServices made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        made.mounts = noVolumes;
        made.locale = locale;
        return made;
    }
    int64_t at(int year, int month, int day, int hour = 0, int minute = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute));
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    static std::string key(int month, int day) {
        char text[16];
        std::snprintf(text, sizeof text, "2024-%02d-%02d", month, day);
        return text;
    }
    void change(const std::string& root, const std::string& path, int64_t ts, int64_t here, int64_t away = 0,
                ChangeFlags flags = ChangeFlags()) {
        changes->record(root, path, ts, false, here, away, 0, flags);
    }
    void session(SessionMarker marker, int64_t ts, const char* reason = "launch") {
        events->recordSession(marker, reason, instant(ts));
    }
    void window(const std::string& app, int64_t ts, int64_t lastTs, std::optional<std::string> url = std::nullopt) {
        nlohmann::json payload{{"app", app}, {"title", app + " window"}};
        if (url) payload["url"] = *url;
        events->insert(Event{std::nullopt, ts, EventKind::window, "org.example." + app, std::nullopt, payload.dump(),
                             lastTs, 1});
    }
    void work(const std::string& workdir, int64_t start, std::optional<int64_t> end, int64_t last) {
        agents->record(AgentWork(std::nullopt, "claude", workdir, "s1", start, end, last, 1));
    }
    static DayPlaces::Tree tree(const std::string& label, int64_t here) {
        return DayPlaces::Tree({DayPlaces::Place(label, {label}, PlaceRowKind::place, here, 0, 0, 0, "", {}, ChangeFlags(), 0)},
                               here, 0, 0);
    }
    void storeRecord(const std::string& day, const std::string& label, int64_t here) {
        DayPlaces record(DayPlaces::currentSchema, day, tree(label, here), tree(label, here), {}, {}, {}, {},
                         DayFingerprint{1, 1, 1, 0});
        places->store(record, day);
    }
    static Keys pathsOf(const PlacesRange& range) {
        Keys paths;
        for (const RolledPlaces::Row& row : range.places.rows) {
            std::string joined;
            for (const std::string& part : row.path) joined += (joined.empty() ? "" : "/") + part;
            paths.push_back(joined);
        }
        return paths;
    }

    // The roll-up of the whole range read at once, as one build over all its rows gives it.
    PlaceRollup::Explanation wholeRange(PlaceTreeKind kind, const std::string& first, const std::string& last) {
        const LocalDay::Range span = *LocalDay::strictRange(first, last, calendar);
        const std::vector<Event> all = events->events(first, last);
        const int64_t now = unixSeconds(clock->now());
        std::vector<PlaceTreeBuilder::Span> spans;
        for (const ActiveSpan& active : DayStatsBuilder::spans(all, span, now, events->sessionHeartbeat()))
            spans.push_back({active.start, active.end});
        PlaceTree built(kind);
        switch (kind.value) {
        case PlaceTreeKind::changes:
            built = PlaceTreeBuilder::changes(changes->changes(first, last), all, std::nullopt, std::nullopt,
                                              RootAvailability::all(), PlacePathMapper::standard(),
                                              ProjectBoundaries::none(), noVolumes);
            break;
        case PlaceTreeKind::attention:
        case PlaceTreeKind::websites:
            built = PlaceTreeBuilder::attention(all, spans, 20, std::nullopt, std::nullopt,
                                                kind == PlaceTreeKind::websites, noVolumes);
            break;
        case PlaceTreeKind::agents:
            built = PlaceTreeBuilder::agents(agents->work(first, last), spans, PlaceTreeBuilder::Range{span.start, span.end},
                                             now, std::nullopt, std::nullopt, PlacePathMapper::standard(), noVolumes);
            break;
        }
        return PlaceRollup::walk(built, PlaceRollup::Configuration::standard, {}, locale);
    }
};

TEST_F(PlacesLoaderTest, DayKeysRunFromTheFirstDayToTheLastAcrossMonthsAndClockChanges) {
    EXPECT_EQ(PlacesLoader::dayKeys("2024-03-30", "2024-04-01", calendar),
              (Keys{"2024-03-30", "2024-03-31", "2024-04-01"}));
    EXPECT_EQ(PlacesLoader::dayKeys("2023-12-31", "2024-01-01", calendar), (Keys{"2023-12-31", "2024-01-01"}));
    EXPECT_EQ(PlacesLoader::dayKeys("2024-05-10", "2024-05-10", calendar), Keys{"2024-05-10"});
    EXPECT_EQ(PlacesLoader::dayKeys("2024-05-10", "2024-05-09", calendar), Keys{});
    // Keys are read strictly: 30 February is no day, never 1 March.
    EXPECT_EQ(PlacesLoader::dayKeys("2024-02-28", "2024-02-30", calendar), Keys{});
    EXPECT_EQ(PlacesLoader::dayKeys("2024-2-28", "2024-03-01", calendar), Keys{});
    EXPECT_EQ(PlacesLoader::dayKeys("2024-02-28", "2024-03-01", calendar).size(), 3u);
}

TEST_F(PlacesLoaderTest, AnUnreadableOrReversedRangeIsEmptyAndATooLongOneIsRefused) {
    change("/home/me/proj", "a.c", at(2024, 5, 10, 9), 5);
    storeRecord(key(5, 10), "alpha", 30);
    for (const auto& [first, last] : std::vector<std::pair<std::string, std::string>>{
             {key(5, 11), key(5, 10)}, {"2024-02-30", key(5, 10)}, {key(5, 10), "2024-05-32"}, {"May 10", key(5, 10)}}) {
        SCOPED_TRACE(first + " " + last);
        const PlacesRange range = loader.range(PlaceTreeKind::changes, first, last);
        EXPECT_EQ(range.firstDay, first);
        EXPECT_EQ(range.lastDay, last);
        EXPECT_EQ(range.places, (RolledPlaces{PlaceTreeKind::changes, {}, PlaceWeight::zero}));
        EXPECT_FALSE(range.fromRawRows);
        EXPECT_EQ(range.missingDays, Keys{});
        EXPECT_TRUE(range.decisions.empty());
    }
    // 3,661 days are refused before any read; 3,660 are read.
    EXPECT_THROW(loader.range(PlaceTreeKind::changes, "1990-01-01", "2024-05-10"), PlacesLoaderError);
    ASSERT_EQ(*LocalDay::dayCount("2014-05-03", "2024-05-10", calendar) + 1, 3661);
    EXPECT_THROW(loader.range(PlaceTreeKind::changes, "2014-05-03", "2024-05-10"), PlacesLoaderError);
    const PlacesRange longest = loader.range(PlaceTreeKind::changes, "2014-05-04", "2024-05-10");
    EXPECT_TRUE(longest.fromRawRows);
    EXPECT_EQ(longest.places.total.here, 5);
}

TEST_F(PlacesLoaderTest, RawRowsThatReachTheFirstDayAreRolledEvenWithStoredRecords) {
    change("/home/me/proj", "a.c", at(2024, 5, 10, 9), 5);
    change("/home/me/proj", "b.c", at(2024, 5, 12, 9), 2);
    storeRecord(key(5, 10), "alpha", 30);
    storeRecord(key(5, 12), "beta", 10);
    const PlacesRange range = loader.range(PlaceTreeKind::changes, key(5, 10), key(5, 12));
    EXPECT_TRUE(range.fromRawRows);
    EXPECT_EQ(range.places.total.here, 7);
    EXPECT_EQ(range.missingDays, Keys{});
    EXPECT_FALSE(range.decisions.empty());
}

TEST_F(PlacesLoaderTest, RawRowsStartingAfterAStoredDayLeaveTheRangeToTheRecordsAlone) {
    storeRecord(key(5, 10), "alpha", 30);
    storeRecord(key(5, 11), "beta", 10);
    change("/home/me/proj", "a.c", at(2024, 5, 11, 9), 5);
    change("/home/me/proj", "b.c", at(2024, 5, 12, 9), 2);
    const PlacesRange range = loader.range(PlaceTreeKind::changes, key(5, 10), key(5, 12));
    EXPECT_FALSE(range.fromRawRows);
    EXPECT_EQ(range.places.total.here, 40);
    EXPECT_EQ(pathsOf(range), (Keys{"alpha", "beta"}));
    // The day has raw rows but no record: listed, never mixed in.
    EXPECT_EQ(range.missingDays, Keys{key(5, 12)});

    // Today is missing likewise although its rows are there.
    change("/home/me/proj", "c.c", at(2024, 6, 1, 9), 2);
    EXPECT_EQ(loader.range(PlaceTreeKind::changes, key(5, 10), key(6, 1)).missingDays.back(), key(6, 1));
}

TEST_F(PlacesLoaderTest, AStoredDayWhoseRowsArePurgedKeepsTheRangeOnTheRecords) {
    // Agent work kept longer reaches back before the range; 11 May's rows are gone.
    work("/home/me/proj", at(2024, 5, 1, 9), at(2024, 5, 1, 10), at(2024, 5, 1, 10));
    change("/home/me/proj", "a.c", at(2024, 5, 10, 9), 5);
    change("/home/me/proj", "b.c", at(2024, 5, 12, 9), 2);
    storeRecord(key(5, 10), "alpha", 30);
    storeRecord(key(5, 11), "beta", 10);
    const PlacesRange range = loader.range(PlaceTreeKind::changes, key(5, 10), key(5, 12));
    EXPECT_FALSE(range.fromRawRows);
    EXPECT_EQ(range.places.total.here, 40);
    EXPECT_EQ(range.missingDays, Keys{key(5, 12)});

    // With rows on every stored day the raw rows serve.
    change("/home/me/proj", "c.c", at(2024, 5, 11, 9), 1);
    EXPECT_TRUE(loader.range(PlaceTreeKind::changes, key(5, 10), key(5, 12)).fromRawRows);
}

TEST_F(PlacesLoaderTest, AStoredDayWithPresenceAloneNeedsNoRowsOfItsOwn) {
    // Just after midnight today's record holds only the idle stretch since then.
    change("/home/me/proj", "a.c", at(2024, 5, 10, 9), 5);
    storeRecord(key(5, 10), "alpha", 30);
    const int64_t midnight = unixSeconds(*LocalDay::date(key(5, 11), calendar));
    DayPlaces today(DayPlaces::currentSchema, key(5, 11), {}, {}, {}, {},
                    {DayPlaces::Span(midnight, midnight + 1800, PresenceState::idle, std::nullopt)}, {},
                    DayFingerprint{0, 0, 0, 0});
    places->store(today, key(5, 11));
    const PlacesRange range = loader.range(PlaceTreeKind::changes, key(5, 10), key(5, 11));
    EXPECT_TRUE(range.fromRawRows);
    EXPECT_EQ(range.places.total.here, 5);
}

TEST_F(PlacesLoaderTest, WithoutRecordsAKindWithoutRawRowsIsTheEmptyStoredRollup) {
    change("/home/me/proj", "a.c", at(2024, 5, 10, 9), 5);
    session(SessionMarker::activeStart, at(2024, 5, 10, 9));
    session(SessionMarker::activeEnd, at(2024, 5, 10, 10));
    for (PlaceTreeKind kind : {PlaceTreeKind::attention, PlaceTreeKind::websites, PlaceTreeKind::agents}) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        const PlacesRange range = loader.range(kind, key(5, 10), key(5, 11));
        EXPECT_FALSE(range.fromRawRows);
        EXPECT_TRUE(range.places.rows.empty());
        EXPECT_EQ(range.places.kind, kind);
        EXPECT_EQ(range.missingDays, (Keys{key(5, 10), key(5, 11)}));
    }
    EXPECT_TRUE(loader.range(PlaceTreeKind::changes, key(5, 10), key(5, 11)).fromRawRows);
}

TEST_F(PlacesLoaderTest, DayByDayEqualsTheWholeRangeBuild) {
    // 10 to 12 May: a session, a window run and agent work across midnight; a second root
    // only on the 11th renames the first one's label for the whole range.
    session(SessionMarker::activeStart, at(2024, 5, 10, 22));
    window("Editor", at(2024, 5, 10, 22, 5), at(2024, 5, 11, 0, 40));
    window("Browser", at(2024, 5, 10, 23), at(2024, 5, 10, 23, 30), "https://github.com/acme/site/pulls");
    session(SessionMarker::activeEnd, at(2024, 5, 11, 1), "idle");
    work("/home/me/code/proj", at(2024, 5, 10, 23, 30), at(2024, 5, 11, 0, 45), at(2024, 5, 11, 0, 45));
    change("/home/me/code/proj", "src/a.c", at(2024, 5, 10, 22), 4, 1);
    change("/home/me/code/proj", "src/b.c", at(2024, 5, 10, 23, 45), 2, 0, ChangeFlags::flood);
    change("/srv/code/proj", "lib/x.c", at(2024, 5, 11, 10), 6);
    change("/home/me/code/proj", "docs/c.md", at(2024, 5, 11, 11), 1);
    session(SessionMarker::activeStart, at(2024, 5, 12, 9));
    window("Editor", at(2024, 5, 12, 9, 1), at(2024, 5, 12, 9, 50));
    window("Browser", at(2024, 5, 12, 9, 20), at(2024, 5, 12, 9, 40), "https://docs.example.com/guide");
    session(SessionMarker::activeEnd, at(2024, 5, 12, 10), "screen_locked");
    work("/srv/code/proj", at(2024, 5, 12, 9), std::nullopt, at(2024, 5, 12, 9, 30));
    change("/home/me/code/proj", "src/a.c", at(2024, 5, 12, 9, 30), 3);
    // An old file event of the range, counted after the change rows.
    events->insert(Event{std::nullopt, at(2024, 5, 11, 12), EventKind::file, "file", std::string("notes"),
                         R"({"root":"/home/me/docs"})", std::nullopt, 2});
    CollectorStateStore(database).setInt(at(2024, 5, 12, 9, 59), CollectorStateKeys::sessionHeartbeat);

    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        const PlacesRange range = loader.range(kind, key(5, 10), key(5, 12));
        const PlaceRollup::Explanation reference = wholeRange(kind, key(5, 10), key(5, 12));
        ASSERT_TRUE(range.fromRawRows);
        EXPECT_FALSE(range.places.rows.empty());
        EXPECT_EQ(range.places, reference.places);
        EXPECT_EQ(range.decisions, reference.decisions);
    }
    // Both roots are labelled against each other, the one of the 10th too.
    const Keys paths = pathsOf(loader.range(PlaceTreeKind::changes, key(5, 10), key(5, 12)));
    for (const char* path : {"me/code/proj/src/a.c", "srv/code/proj/lib/x.c"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << ::testing::PrintToString(paths);
}

TEST_F(PlacesLoaderTest, ADayComesFromItsRecordElseFromItsRowsUnstored) {
    EXPECT_EQ(loader.day(key(5, 10)), std::nullopt);
    EXPECT_EQ(loader.day("2024-02-30"), std::nullopt);

    change("/home/me/proj", "a.c", at(2024, 5, 10, 9), 5);
    const std::optional<DayPlaces> built = loader.day(key(5, 10));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->date, key(5, 10));
    EXPECT_EQ(built->changes.here, 5);
    EXPECT_EQ(places->count(), 0);

    // A stored record is returned as it is, even after the rows changed.
    storeRecord(key(5, 10), "alpha", 30);
    change("/home/me/proj", "b.c", at(2024, 5, 10, 10), 9);
    EXPECT_EQ(loader.day(key(5, 10))->changes.here, 30);
}

TEST_F(PlacesLoaderTest, TodayWithALiveHeartbeatRunsToNow) {
    session(SessionMarker::activeStart, at(2024, 6, 1, 9));
    window("Editor", at(2024, 6, 1, 9, 1), at(2024, 6, 1, 11, 59));
    EXPECT_EQ(loader.day(key(6, 1))->totals.activeSeconds, 60);
    CollectorStateStore(database).setInt(at(2024, 6, 1, 11, 59), CollectorStateKeys::sessionHeartbeat);
    EXPECT_EQ(loader.day(key(6, 1))->totals.activeSeconds, 3 * 3600);
}

TEST_F(PlacesLoaderTest, MergeAddsStoredRowsByTheirKind) {
    const ChangeFlags none;
    auto place = [](std::string label, Path path, PlaceRowKind kind, int64_t here, int64_t away, int64_t agent,
                    ChangeFlags flags = ChangeFlags(), int64_t boundary = 0) {
        return DayPlaces::Place(label, path, kind, here, away, agent, 0, "", {}, flags, boundary);
    };
    DayPlaces::Tree stored({place("src · app", {"src", "app"}, PlaceRowKind::place, 10, 2, 4),
                            place("Zero", {"zero"}, PlaceRowKind::place, 0, 0, 9),
                            place("Other · 3 places", {}, PlaceRowKind::other, 6, 4, 7),
                            place("Background", {}, PlaceRowKind::background, 5, 7, 3),
                            place("Rest", {"src", "app"}, PlaceRowKind::nodeOther, 3, 0, 0, ChangeFlags::collapsed),
                            place("Solo", {}, PlaceRowKind::place, 2, 0, 0),
                            place("main", {"repo", "pkg", "main"}, PlaceRowKind::cluster, 1, 0, 0, none, 1),
                            place("lib", {"lib", "core"}, PlaceRowKind::place, 1, 0, 0, none, 2),
                            place("top", {"top", "a"}, PlaceRowKind::place, 1, 0, 0, none, 0)},
                           999, 999, 999);
    PlaceTree tree(PlaceTreeKind::attention);
    PlacesLoader::merge(stored, tree);

    EXPECT_EQ(tree.node({"src", "app"})->own, PlaceWeight(10, 2, 4, 2));
    EXPECT_EQ(tree.node({"src", "app"})->ownRank, 12);  // here + agentAway
    EXPECT_EQ(tree.node({"zero"}), nullptr);
    EXPECT_EQ(tree.node({"Other"})->own, PlaceWeight(6, 4, 7, 4));
    EXPECT_EQ(tree.node({"Other"})->ownRank, 0);
    EXPECT_EQ(tree.node({"Background"})->own, PlaceWeight(0, 12, 0, 0));
    EXPECT_EQ(tree.node({"src", "app", "Other"})->own, PlaceWeight(3, 0, 0, 0));
    EXPECT_EQ(tree.node({"src", "app", "Other"})->ownRank, 0);
    EXPECT_EQ(tree.node({"src", "app", "Other"})->ownFlags, ChangeFlags::collapsed);
    EXPECT_TRUE(tree.node({"Solo"}));
    EXPECT_TRUE(tree.node({"repo", "pkg"})->isBoundary);
    EXPECT_FALSE(tree.node({"repo", "pkg", "main"})->isBoundary);
    EXPECT_FALSE(tree.node({"lib"})->isBoundary);
    EXPECT_FALSE(tree.node({"lib", "core"})->isBoundary);
    EXPECT_FALSE(tree.node({"top"})->isBoundary);
    // The stored totals play no part: only the rows count.
    EXPECT_EQ(tree.root().subtree.here, 10 + 6 + 3 + 2 + 1 + 1 + 1);
}

TEST_F(PlacesLoaderTest, StoredFloodRowsOfAChangesTreeRankByASquareRootUpTo100) {
    DayPlaces::Tree stored({DayPlaces::Place("a", {"a"}, PlaceRowKind::place, 400, 0, 0, 0, "", {}, ChangeFlags::flood, 0),
                            DayPlaces::Place("b", {"b"}, PlaceRowKind::place, 40000, 0, 0, 0, "", {}, ChangeFlags::bulkCopy, 0),
                            DayPlaces::Place("c", {"c"}, PlaceRowKind::place, 400, 0, 0, 0, "", {}, ChangeFlags(), 0)},
                           0, 0, 0);
    PlaceTree changesTree(PlaceTreeKind::changes);
    PlacesLoader::merge(stored, changesTree);
    EXPECT_EQ(changesTree.node({"a"})->ownRank, 20);
    EXPECT_EQ(changesTree.node({"b"})->ownRank, 100);
    EXPECT_EQ(changesTree.node({"c"})->ownRank, 400);
    PlaceTree websites(PlaceTreeKind::websites);
    PlacesLoader::merge(stored, websites);
    EXPECT_EQ(websites.node({"a"})->ownRank, 400);
}

TEST_F(PlacesLoaderTest, StoresOfAnotherCalendarAreRefused) {
    auto utc = std::make_shared<EventStore>(database, clock, Calendar::inTimeZone("UTC"));
    EXPECT_THROW(PlacesLoader(utc, changes, agents, places, clock, calendar), std::invalid_argument);
}

}  // namespace
}  // namespace morrowlake
