#include "Core/Activity/ActivityHistoryStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventSource.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/HistoryRemovalRange.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class ActivityHistoryStoreTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<EventStore> events =
        std::make_shared<EventStore>(database, std::make_shared<FixedClock>(instant(0)), calendar);
    ActivityHistoryStore store{database, events, calendar};

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    Instant noon(const char* day) const { return instant(at(day, 12)); }

    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    // A session start and a focused window half an hour long; other kinds a bare row.
    void addEvent(int64_t ts, const char* kind = "window", const char* app = "editor") {
        if (std::string(kind) == "window") {
            events->insert(Event{{}, ts, EventKind::session, EventSource::session, "active_start",
                                 R"({"reason":"launch"})", ts, 1});
            events->insert(Event{{}, ts + 60, EventKind::window, "window", std::string("com.example.") + app,
                                 R"({"title":"main.c"})", ts + 1800, 30});
            return;
        }
        sql("INSERT INTO events (ts, kind, source, payload) VALUES (?, ?, 'app', ?)",
            {ts, std::string(kind), std::string("{\"app\":\"") + app + "\",\"title\":\"t\"}"});
    }
    void addAgent(int64_t id, int64_t start, std::optional<int64_t> end) {
        sql("INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (?, 'claude', '/w', ?, ?, NULL)",
            {id, start, end ? DatabaseValue(*end) : DatabaseValue()});
    }
    std::map<std::string, std::pair<std::string, std::optional<std::string>>> archived() {
        return database->read([&](Connection& db) {
            std::map<std::string, std::pair<std::string, std::optional<std::string>>> rows;
            for (const Row& row : db.rows("SELECT date, records_json, fingerprint FROM activity_days")) {
                rows[row.get<std::string>(0)] = {row.get<std::string>(1), row.optional<std::string>(2)};
            }
            return rows;
        });
    }
    static ActivitySlice focus(const char* app, int64_t start, int64_t end) {
        ActivitySlice slice;
        slice.start = start;
        slice.end = end;
        slice.app = app;
        return slice;
    }
    RangeNavigation range(const char* from, const char* to) { return *RangeNavigation::make(from, to, calendar); }
    static std::function<bool()> counting(int& calls, int stopAt = 0) {
        return [&calls, stopAt] { return ++calls != stopAt; };
    }
    static bool offers(const std::vector<TrackerEntry>& catalog, const std::string& id) {
        return std::any_of(catalog.begin(), catalog.end(), [&](const TrackerEntry& entry) { return entry.id() == id; });
    }
    static bool hasApp(const std::vector<ActivitySlice>& slices, const std::string& app) {
        for (const ActivitySlice& slice : slices) {
            if (slice.app == app) return true;
        }
        return false;
    }
};

TEST_F(ActivityHistoryStoreTest, AnEmptyDatabaseHasNoHistoryAndOnlyAnEmptyToday) {
    EXPECT_EQ(store.earliestDay(), std::nullopt);
    const auto loaded = store.load(range("2025-06-01", "2025-06-05"), noon("2025-06-03"));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(loaded.at("2025-06-03").empty());
    EXPECT_TRUE(store.catalogContexts(noon("2025-06-03")).empty());
    EXPECT_TRUE(store.catalog(noon("2025-06-03")).empty());
    int calls = 0;
    store.backfill(noon("2025-06-03"), counting(calls));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(archived().empty());
}

TEST_F(ActivityHistoryStoreTest, APastDayIsArchivedOnceAndAnUnchangedDayIsNotWrittenAgain) {
    addEvent(at("2025-06-02", 10));
    addEvent(at("2025-06-02", 10, 5));
    addEvent(at("2025-06-03", 9));  // today: never archived
    int calls = 0;
    store.backfill(noon("2025-06-03"), counting(calls));
    EXPECT_EQ(calls, 1);
    auto rows = archived();
    ASSERT_EQ(rows.size(), 1u);
    const auto& [json, fingerprint] = rows.at("2025-06-02");
    EXPECT_FALSE(ActivityArchive::decode(json).empty());
    ASSERT_TRUE(fingerprint);
    EXPECT_TRUE(fingerprint->starts_with("a2:{\"e\":4,\"h\":0,"));

    // A marker in place of the archive shows whether the day is written again.
    sql("UPDATE activity_days SET records_json = '[]'");
    calls = 0;
    store.backfill(noon("2025-06-03"), counting(calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(archived().at("2025-06-02").first, "[]");
}

TEST_F(ActivityHistoryStoreTest, ANewEventRewritesTheArchiveButAWiFiEventAloneDoesNot) {
    addEvent(at("2025-06-02", 10));
    store.backfill(noon("2025-06-04"), {});
    sql("UPDATE activity_days SET records_json = '[]'");

    addEvent(at("2025-06-02", 11), "wifi");
    store.backfill(noon("2025-06-04"), {});
    EXPECT_EQ(archived().at("2025-06-02").first, "[]");

    addEvent(at("2025-06-02", 14), "window", "browser");
    store.backfill(noon("2025-06-04"), {});
    EXPECT_FALSE(ActivityArchive::decode(archived().at("2025-06-02").first).empty());
}

TEST_F(ActivityHistoryStoreTest, ADayReachedOnlyByAnAgentIntervalIsArchivedAndStaysRaw) {
    addAgent(1, at("2025-06-01", 22), at("2025-06-02", 2));
    const std::string today = "2025-06-05";
    EXPECT_TRUE(store.rawDayKeys(today).contains("2025-06-02"));
    store.backfill(noon("2025-06-05"), {});
    const auto rows = archived();
    ASSERT_TRUE(rows.contains("2025-06-02"));
    ASSERT_TRUE(rows.at("2025-06-02").second);
    EXPECT_TRUE(rows.at("2025-06-02").second->starts_with("a2:{\"e\":"));
    EXPECT_FALSE(ActivityArchive::decode(rows.at("2025-06-02").first).empty());
    // The agent store counts the day, so it stays raw: a growing interval is seen again.
    EXPECT_TRUE(store.rawDayKeys(today).contains("2025-06-02"));
}

TEST_F(ActivityHistoryStoreTest, AnUncountedDayIsFingerprintedAsAllZeros) {
    EXPECT_EQ(ActivityHistoryStore::encodeFingerprint({}), "a2:{\"e\":0,\"h\":0,\"s\":0,\"t\":0}");
}

TEST_F(ActivityHistoryStoreTest, AnArchivedAgentDayWhoseIntervalGrowsIsArchivedAgain) {
    addAgent(1, at("2025-06-02", 9), at("2025-06-02", 10));
    store.backfill(noon("2025-06-05"), {});
    const std::string before = archived().at("2025-06-02").first;
    sql("UPDATE agent_work SET end_ts = ? WHERE id = 1", {at("2025-06-02", 15)});
    EXPECT_TRUE(store.rawDayKeys("2025-06-05").contains("2025-06-02"));
    store.backfill(noon("2025-06-05"), {});
    const std::string after = archived().at("2025-06-02").first;
    EXPECT_NE(after, before);
    int64_t latest = 0;
    for (const ActivitySlice& slice : ActivityArchive::decode(after)) latest = std::max(latest, slice.end);
    EXPECT_EQ(latest, at("2025-06-02", 15));
}

// The stamp comes from the counters, not the intervals: every change to the agent work that
// reaches a day moves that day's stamp, whichever process wrote it, and no other day's.
TEST_F(ActivityHistoryStoreTest, TheStampOfADayMovesWithEveryChangeToTheAgentWorkReachingIt) {
    testing::TemporaryDirectory folder;
    const auto file = folder / "stamps.sqlite";
    std::shared_ptr<Database> owner = Database::open(file, std::nullopt);
    std::shared_ptr<Database> other = Database::open(file, std::nullopt);
    ActivityHistoryStore stamping(owner, std::make_shared<EventStore>(owner, std::make_shared<FixedClock>(instant(0)), calendar),
                                  calendar);
    auto write = [&](Database& db, const std::string& statement, const DatabaseArguments& arguments = {}) {
        db.write([&](Connection& c) { c.execute(statement, arguments); });
    };
    auto interval = [&](Database& db, int64_t id, int64_t start, std::optional<int64_t> end) {
        write(db, "INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (?, 'claude', '/w', ?, ?, ?)",
              {id, start, end ? DatabaseValue(*end) : DatabaseValue(), end.value_or(start + 600)});
    };
    const std::vector<std::string> days{"2025-06-01", "2025-06-02", "2025-06-03", "2025-06-04"};
    const Instant now = noon("2025-06-05");
    interval(*owner, 1, at("2025-06-02", 9, 5), at("2025-06-02", 9, 50));
    interval(*owner, 2, at("2025-06-02", 9, 10), at("2025-06-02", 9, 20));  // the quarter hour of 1
    interval(*owner, 3, at("2025-06-04", 8), std::nullopt);
    struct Change {
        const char* what;
        std::function<void()> write;
        std::set<std::string> moved;
    };
    const Change changes[] = {
        {"an interval added", [&] { interval(*owner, 4, at("2025-06-01", 14), at("2025-06-01", 15)); }, {"2025-06-01"}},
        {"one across midnight", [&] { interval(*owner, 5, at("2025-06-02", 23, 50), at("2025-06-03", 0, 30)); },
         {"2025-06-02", "2025-06-03"}},
        {"an end cut back under another of its quarter hour",
         [&] { write(*owner, "UPDATE agent_work SET end_ts = ?, last_ts = ? WHERE id = 2", {at("2025-06-02", 9, 15), at("2025-06-02", 9, 15)}); },
         {"2025-06-02"}},
        {"an open interval's folder changed", [&] { write(*owner, "UPDATE agent_work SET workdir = '/v' WHERE id = 3"); },
         {"2025-06-04"}},
        {"an interval written by another process", [&] { interval(*other, 6, at("2025-06-03", 10), at("2025-06-03", 11)); },
         {"2025-06-03"}},
        {"an end moved by another process",
         [&] { write(*other, "UPDATE agent_work SET end_ts = ?, last_ts = ? WHERE id = 6", {at("2025-06-03", 12), at("2025-06-03", 12)}); },
         {"2025-06-03"}},
        {"an interval removed", [&] { write(*owner, "DELETE FROM agent_work WHERE id = 1"); }, {"2025-06-02"}},
    };
    auto previous = stamping.currentStamps(days, now);
    ASSERT_EQ(previous.size(), days.size());
    for (const auto& [day, stamp] : previous) EXPECT_TRUE(stamp.starts_with(ActivityHistoryStore::stampPrefix)) << day;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.write();
        const auto stamps = stamping.currentStamps(days, now);
        for (const std::string& day : days) EXPECT_EQ(stamps.at(day) != previous.at(day), change.moved.contains(day)) << day;
        previous = stamps;
    }
}

TEST_F(ActivityHistoryStoreTest, LoadSkipsFutureDaysAndDaysWithNeitherRawRowsNorArchive) {
    addEvent(at("2025-06-02", 10));
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2025-06-01', ?)",
        {ActivityArchive::encode({focus("Old", at("2025-06-01", 8), at("2025-06-01", 9))})});
    const auto loaded = store.load(range("2025-05-31", "2025-06-06"), noon("2025-06-03"));
    std::vector<std::string> keys;
    for (const auto& [key, slices] : loaded) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"2025-06-01", "2025-06-02", "2025-06-03"}));
    EXPECT_TRUE(hasApp(loaded.at("2025-06-01"), "Old"));
    EXPECT_FALSE(loaded.at("2025-06-02").empty());
    EXPECT_TRUE(loaded.at("2025-06-03").empty());
}

TEST_F(ActivityHistoryStoreTest, ACorruptArchiveRowIsLeftOutOfLoadAndCatalog) {
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2025-06-01', 'not json')");
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2025-06-02', ?)",
        {ActivityArchive::encode({focus("Kept", at("2025-06-02", 8), at("2025-06-02", 9))})});
    const auto loaded = store.load(range("2025-06-01", "2025-06-02"), noon("2025-06-05"));
    EXPECT_FALSE(loaded.contains("2025-06-01"));
    EXPECT_TRUE(hasApp(loaded.at("2025-06-02"), "Kept"));
    const auto contexts = store.catalogContexts(noon("2025-06-05"));
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0].app, "Kept");
    EXPECT_EQ(contexts[0].start, 0);
    EXPECT_EQ(store.catalog(noon("2025-06-05")), std::vector<TrackerEntry>{TrackerEntry(TrackerEntry::Kind::app, "Kept", "Kept")});
}

TEST_F(ActivityHistoryStoreTest, TheCatalogOffersTheEntriesOfArchivedAndRawDays) {
    ActivitySlice old = focus("Old", at("2025-06-01", 8), at("2025-06-01", 9));
    old.website = "docs.example.com";
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2025-06-01', ?)", {ActivityArchive::encode({old})});
    const int64_t ts = at("2025-06-02", 10);
    events->insert(Event{{}, ts, EventKind::session, EventSource::session, "active_start", R"({"reason":"launch"})", ts, 1});
    events->insert(Event{{}, ts + 3600, EventKind::session, EventSource::session, "active_end", R"({"reason":"idle"})",
                         ts + 3600, 1});
    events->insert(Event{{}, ts + 60, EventKind::window, "com.example.editor", "main.c",
                         R"({"app":"Editor","title":"main.c"})", ts + 1800, 30});
    const Instant now = noon("2025-06-03");
    const std::vector<TrackerEntry> catalog = store.catalog(now);
    EXPECT_EQ(catalog, TrackerEntry::catalog(store.catalogContexts(now)));
    std::vector<std::string> ids;
    for (const TrackerEntry& entry : catalog) ids.push_back(entry.id());
    for (const char* id : {"app|Old", "app|com.example.editor", "website|docs.example.com", "presence|active"}) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
    EXPECT_TRUE(std::is_sorted(catalog.begin(), catalog.end(), [](const TrackerEntry& a, const TrackerEntry& b) {
        return std::tuple(rawValue(a.kind), a.label, a.value) < std::tuple(rawValue(b.kind), b.label, b.value);
    }));
    EXPECT_THROW(store.catalog(now, [] { return true; }), CancellationError);
}

// The catalogue over kept days answers as one that slices every raw day again, whatever changed.
TEST_F(ActivityHistoryStoreTest, TheCatalogKeepsFinishedDaysUntilTheirCountersMove) {
    auto derived = std::make_shared<DerivedDays>();
    auto keeping = [&] { return ActivityHistoryStore(database, events, calendar, derived); };
    auto idsOf = [](const std::vector<TrackerEntry>& catalog) {
        std::vector<std::string> ids;
        for (const TrackerEntry& entry : catalog) ids.push_back(entry.id());
        return ids;
    };
    auto contains = [&](const std::vector<TrackerEntry>& catalog, const std::string& id) {
        const std::vector<std::string> ids = idsOf(catalog);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // An hour of a named application's window.
    auto work = [&](int64_t ts, const std::string& app) {
        events->insert(Event{{}, ts, EventKind::session, EventSource::session, "active_start", R"({"reason":"launch"})", ts, 1});
        events->insert(Event{{}, ts + 3600, EventKind::session, EventSource::session, "active_end", R"({"reason":"idle"})",
                             ts + 3600, 1});
        events->insert(Event{{}, ts + 60, EventKind::window, "com.example." + app, "main.c",
                             "{\"app\":\"" + app + "\",\"title\":\"main.c\"}", ts + 1800, 30});
    };
    work(at("2025-06-02", 10), "editor");
    work(at("2025-06-03", 8), "terminal");
    const Instant now = noon("2025-06-03");
    const std::vector<TrackerEntry> first = keeping().catalog(now);
    EXPECT_EQ(first, store.catalog(now));
    EXPECT_EQ(keeping().catalog(now), first);

    struct Step {
        const char* what;
        std::function<void()> change;
        const char* appears;
    };
    const Step steps[] = {
        {"a late window on a finished day", [&] { work(at("2025-06-02", 15), "mail"); },
         "app|com.example.mail"},
        {"an agent interval reaching it", [&] { addAgent(7, at("2025-06-02", 16), at("2025-06-02", 17)); }, nullptr},
        {"today's rows", [&] { work(at("2025-06-03", 10), "browser"); }, "app|com.example.browser"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const std::vector<TrackerEntry> kept = keeping().catalog(now);
        EXPECT_EQ(idsOf(kept), idsOf(store.catalog(now)));
        if (step.appears) {
            EXPECT_TRUE(contains(kept, step.appears));
        }
        EXPECT_NE(idsOf(kept), idsOf(first));
    }
    // A purged day falls back to its archive, or out.
    sql("DELETE FROM events WHERE ts >= ? AND ts < ?", {at("2025-06-02", 0), at("2025-06-03", 0)});
    sql("DELETE FROM agent_work");
    EXPECT_EQ(idsOf(keeping().catalog(now)), idsOf(store.catalog(now)));
    EXPECT_FALSE(contains(keeping().catalog(now), "app|com.example.mail"));
}

// A finished day an owner sliced is archived with its stamp; every later reader, a process
// that may only read included, answers as slicing the rows does, whatever changed since, and
// writes nothing.
TEST_F(ActivityHistoryStoreTest, EveryReaderAnswersAsSlicingTheRowsWhateverChangedSinceTheArchive) {
    testing::TemporaryDirectory folder;
    auto window = [&](Database& db, int64_t ts, const std::string& app) {
        db.write([&](Connection& c) {
            c.execute("INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, 'session', "
                      "'session', 'active_start', '{\"reason\":\"launch\"}', ?, 1)",
                      {ts, ts});
            c.execute("INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, 'window', "
                      "'window', ?, ?, ?, 30)",
                      {ts + 60, "com.example." + app, "{\"app\":\"" + app + "\",\"title\":\"main.c\"}", ts + 1800});
        });
    };
    auto archives = [](Database& db) {
        return db.read([](Connection& c) {
            std::vector<std::vector<std::optional<std::string>>> rows;
            for (const Row& row : c.rows("SELECT date, records_json, fingerprint, stamp FROM activity_days ORDER BY date"))
                rows.push_back({row.optional<std::string>(0), row.optional<std::string>(1), row.optional<std::string>(2),
                                row.optional<std::string>(3)});
            return rows;
        });
    };
    auto stamped = [](Database& db, const std::string& day) {
        return db.read([&](Connection& c) {
            return c.value<std::string>("SELECT stamp FROM activity_days WHERE date = ?", {day}).has_value();
        });
    };
    std::shared_ptr<Database> owner, other;
    struct History {
        const char* name;
        std::function<int64_t()> change;  // gives the readers' moment
        bool secondHandle = false;
    };
    const int64_t later = at("2025-06-05", 12);
    const History histories[] = {
        {"a day changed after it was stored", [&] {
             window(*owner, at("2025-06-02", 15), "mail");
             return later;
         }},
        {"a purged day", [&] {
             owner->write([&](Connection& c) {
                 c.execute("DELETE FROM events WHERE ts >= ? AND ts < ?", {at("2025-06-02", 0), at("2025-06-03", 0)});
             });
             return later;
         }},
        {"a stale record from another build", [&] {
             owner->write([&](Connection& c) {
                 c.execute("UPDATE activity_days SET stamp = 's0:' || substr(stamp, 4), records_json = ? WHERE date = ?",
                           {ActivityArchive::encode({focus("Tampered", at("2025-06-02", 8), at("2025-06-02", 9))}),
                            "2025-06-02"});
             });
             return later;
         }},
        {"a day written by two processes", [&] {
             window(*other, at("2025-06-03", 16), "terminal");
             return later;
         },
         true},
        {"today growing across a bucket boundary", [&] {
             window(*owner, at("2025-06-05", 11, 14), "browser");
             window(*owner, at("2025-06-05", 11, 16), "notes");
             return later + 600;
         }},
        {"today growing across midnight", [&] {
             window(*owner, at("2025-06-05", 23, 50), "late");
             // Just after midnight the day may still grow with the clock: not stamped yet.
             ActivityHistoryStore(owner, std::make_shared<EventStore>(owner, std::make_shared<FixedClock>(instant(0)), calendar),
                                  calendar, std::make_shared<DerivedDays>(owner, std::make_shared<FixedClock>(instant(0))))
                 .catalog(instant(at("2025-06-06", 0, 1)));
             EXPECT_FALSE(stamped(*owner, "2025-06-05"));
             window(*owner, at("2025-06-06", 0, 2), "early");
             return at("2025-06-06", 0, 10);
         }},
    };
    int number = 0;
    for (const History& history : histories) {
        SCOPED_TRACE(history.name);
        const auto file = folder / ("history-" + std::to_string(++number) + ".sqlite");
        owner = Database::open(file, std::nullopt);
        other = history.secondHandle ? Database::open(file, std::nullopt) : nullptr;
        window(*owner, at("2025-06-02", 10), "editor");
        window(*owner, at("2025-06-03", 8), "terminal");
        window(*owner, at("2025-06-05", 9), "editor");
        auto ownerEvents = std::make_shared<EventStore>(owner, std::make_shared<FixedClock>(instant(later)), calendar);
        ActivityHistoryStore owning(owner, ownerEvents, calendar,
                                    std::make_shared<DerivedDays>(owner, std::make_shared<FixedClock>(instant(later))));
        owning.catalog(instant(later));
        ASSERT_TRUE(stamped(*owner, "2025-06-02"));
        ASSERT_TRUE(stamped(*owner, "2025-06-03"));
        EXPECT_FALSE(stamped(*owner, "2025-06-05"));  // today
        const int64_t moment = history.change();

        auto reader = Database::openReadOnly(file, std::nullopt);
        ActivityHistoryStore reading(reader, std::make_shared<EventStore>(reader, std::make_shared<FixedClock>(instant(moment)), calendar),
                                     calendar, std::make_shared<DerivedDays>());
        const auto before = archives(*owner);
        const RangeNavigation all = range("2025-06-01", "2025-06-07");
        const auto loaded = reading.load(all, instant(moment));
        const auto catalog = reading.catalog(instant(moment));
        EXPECT_EQ(archives(*owner), before);

        // The derivation from the rows: the same history with no stamp to trust.
        owner->write([](Connection& c) { c.execute("UPDATE activity_days SET stamp = NULL"); });
        ActivityHistoryStore slicing(owner, ownerEvents, calendar);
        EXPECT_EQ(loaded, slicing.load(all, instant(moment)));
        EXPECT_EQ(catalog, slicing.catalog(instant(moment)));
        other.reset();
        owner.reset();
    }
}

// Under its current stamp the archive is what a finished raw day is read from: nothing is sliced.
TEST_F(ActivityHistoryStoreTest, AFinishedDayIsReadFromItsStampedArchiveAndSlicedOnceItsStampMoves) {
    addEvent(at("2025-06-02", 10));
    const Instant now = noon("2025-06-05");
    auto owning = [&] {
        return ActivityHistoryStore(database, events, calendar,
                                    std::make_shared<DerivedDays>(database, std::make_shared<FixedClock>(now)));
    };
    owning().load(range("2025-06-02", "2025-06-02"), now);
    ASSERT_TRUE(database->read([](Connection& c) { return c.value<std::string>("SELECT stamp FROM activity_days"); }));
    sql("UPDATE activity_days SET records_json = ?",
        {ActivityArchive::encode({focus("Marker", at("2025-06-02", 8), at("2025-06-02", 9))})});
    EXPECT_TRUE(hasApp(store.load(range("2025-06-02", "2025-06-02"), now).at("2025-06-02"), "Marker"));
    EXPECT_TRUE(offers(store.catalog(now), "app|Marker"));

    addEvent(at("2025-06-02", 14), "wifi");
    EXPECT_FALSE(hasApp(store.load(range("2025-06-02", "2025-06-02"), now).at("2025-06-02"), "Marker"));
    EXPECT_FALSE(offers(store.catalog(now), "app|Marker"));
    // The owner stores it again; a store that may not write leaves it.
    owning().catalog(now);
    EXPECT_FALSE(hasApp(ActivityArchive::decode(archived().at("2025-06-02").first), "Marker"));
}

// The archived days' contexts are kept for the next catalogue while their rows stand, and read
// again once one is written, added or removed.
TEST_F(ActivityHistoryStoreTest, TheCatalogKeepsTheArchivedContextsUntilAnArchiveChanges) {
    auto derived = std::make_shared<DerivedDays>();
    auto keeping = [&] { return ActivityHistoryStore(database, events, calendar, derived).catalog(noon("2025-06-05")); };
    auto archive = [&](const char* day, const char* app) {
        sql("INSERT OR REPLACE INTO activity_days (date, records_json) VALUES (?, ?)",
            {std::string(day), ActivityArchive::encode({focus(app, at(day, 8), at(day, 9))})});
    };
    archive("2025-06-01", "Old");
    EXPECT_TRUE(offers(keeping(), "app|Old"));
    EXPECT_EQ(keeping(), store.catalog(noon("2025-06-05")));
    archive("2025-06-01", "Renamed");
    EXPECT_FALSE(offers(keeping(), "app|Old"));
    EXPECT_TRUE(offers(keeping(), "app|Renamed"));
    archive("2025-06-02", "Second");
    EXPECT_TRUE(offers(keeping(), "app|Second"));
    sql("DELETE FROM activity_days WHERE date = '2025-06-01'");
    EXPECT_FALSE(offers(keeping(), "app|Renamed"));
    EXPECT_EQ(keeping(), store.catalog(noon("2025-06-05")));
}

// A new process starts its catalogue from the record the owner stored while every archive it
// was made from stands; it adds the days archived since, and makes it whole again once a day
// changed or went. A process that may not write reads the record and leaves it.
TEST_F(ActivityHistoryStoreTest, ANewProcessStartsFromTheStoredCatalogueWhileItsArchivesStand) {
    const Instant now = noon("2025-06-05");
    auto newProcess = [&](bool owner) {
        auto derived = owner ? std::make_shared<DerivedDays>(database, std::make_shared<FixedClock>(now))
                             : std::make_shared<DerivedDays>();
        return ActivityHistoryStore(database, events, calendar, derived).catalog(now);
    };
    auto archive = [&](const char* day, const char* app) {
        sql("INSERT OR REPLACE INTO activity_days (date, records_json) VALUES (?, ?)",
            {std::string(day), ActivityArchive::encode({focus(app, at(day, 8), at(day, 9))})});
    };
    auto record = [&] {
        return database->read([](Connection& c) { return c.value<std::string>("SELECT contexts_json FROM activity_catalog"); });
    };
    // A context only the record holds shows that a reader started from it.
    auto plant = [&] {
        sql("UPDATE activity_catalog SET contexts_json = ?",
            {ActivityArchive::contextSetPrefix + ActivityArchive::contextKey(focus("Planted", 0, 0))});
    };
    archive("2025-06-01", "First");
    archive("2025-06-02", "Second");
    EXPECT_FALSE(newProcess(false).empty());
    EXPECT_FALSE(record()) << "a reader that may not write stored the record";
    EXPECT_EQ(newProcess(true), store.catalog(now));
    ASSERT_TRUE(record());

    plant();
    EXPECT_TRUE(offers(newProcess(false), "app|Planted"));
    EXPECT_TRUE(offers(newProcess(true), "app|Planted"));

    // A day archived since is added to the record's contexts.
    archive("2025-06-03", "Third");
    const std::vector<TrackerEntry> added = newProcess(true);
    EXPECT_TRUE(offers(added, "app|Planted"));
    EXPECT_TRUE(offers(added, "app|Third"));
    EXPECT_TRUE(offers(newProcess(false), "app|Third"));

    // A changed archive, a removed one, a record this build cannot read: made whole again.
    struct Change {
        const char* name;
        std::function<void()> make;
        const char* gone;
    };
    const std::vector<Change> changes{
        {"an archive rewritten", [&] { archive("2025-06-01", "Renamed"); }, "app|First"},
        {"an archive removed", [&] { sql("DELETE FROM activity_days WHERE date = '2025-06-02'"); }, "app|Second"},
        {"a record of another build", [&] { sql("UPDATE activity_catalog SET days_json = '[1, 2]'"); }, nullptr},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        plant();
        change.make();
        const std::vector<TrackerEntry> rebuilt = newProcess(true);
        EXPECT_FALSE(offers(rebuilt, "app|Planted"));
        if (change.gone) {
            EXPECT_FALSE(offers(rebuilt, change.gone));
        }
        EXPECT_EQ(rebuilt, store.catalog(now));
        EXPECT_EQ(newProcess(false), rebuilt);
    }
}

// A new process's catalogue, read from the record the owner stored, is the one made from the
// archives themselves, whatever the history holds; a record that no longer stands or does not
// read, an older build's among them, is made again and stored in this build's form.
TEST_F(ActivityHistoryStoreTest, TheCatalogueFromTheStoredRecordIsTheOneMadeFromTheArchives) {
    const Instant now = noon("2025-06-05");
    const std::string prefix = ActivityArchive::contextSetPrefix;
    auto newProcess = [&](bool owner) {
        auto derived = owner ? std::make_shared<DerivedDays>(database, std::make_shared<FixedClock>(now))
                             : std::make_shared<DerivedDays>();
        return ActivityHistoryStore(database, events, calendar, derived).catalog(now);
    };
    auto archive = [&](const char* day, const std::vector<ActivitySlice>& slices) {
        sql("INSERT OR REPLACE INTO activity_days (date, records_json) VALUES (?, ?)",
            {std::string(day), ActivityArchive::encode(slices)});
    };
    auto record = [&] {
        return database->read([](Connection& c) { return c.value<std::string>("SELECT contexts_json FROM activity_catalog"); })
            .value_or("");
    };
    auto plain = [&] {
        archive("2025-06-01", {focus("First", at("2025-06-01", 8), at("2025-06-01", 9))});
        archive("2025-06-02", {focus("Second", at("2025-06-02", 8), at("2025-06-02", 9))});
    };
    // What trackers match: one bundle under two names, sites, folders and projects with a unit,
    // an empty one and none, agents, networks, presence; texts with digits and colons, and
    // composed non-ASCII. A raw day beside them is archived on the owner's first reading.
    auto matched = [&] {
        auto made = [&](ActivitySlice::Source source, const char* app, const char* day) {
            ActivitySlice slice = focus(app, at(day, 8), at(day, 9));
            slice.source = source;
            return slice;
        };
        ActivitySlice editor = made(ActivitySlice::Source::focus, "Editor", "2025-06-01");
        editor.bundleID = "com.example.editor";
        editor.website = "docs.example.com";
        ActivitySlice renamed = editor;
        renamed.app = "Editor Pro";
        renamed.start = renamed.end = at("2025-06-02", 8);
        ActivitySlice change = made(ActivitySlice::Source::changes, "", "2025-06-01");
        change.end = change.start;
        change.changes = 3;
        change.path = "/home/me/code/p1/src/a:12.c";
        change.unit = "/home/me/code/p1";
        change.project = "p1";
        ActivitySlice loose = change;
        loose.path = "/home/me/notes";
        loose.unit.reset();
        loose.project.clear();
        ActivitySlice terminal = made(ActivitySlice::Source::focus, "Terminal", "2025-06-02");
        terminal.path = "/home/me/x";
        terminal.unit = "";
        terminal.project = "x";
        ActivitySlice agent = made(ActivitySlice::Source::agent, "Claude", "2025-06-02");
        agent.path = "/w";
        agent.detail = "session 1";
        archive("2025-06-01", {editor, change, loose, made(ActivitySlice::Source::wifi, "Caf\xC3\xA9 12:30", "2025-06-01"),
                               made(ActivitySlice::Source::presence, ActivitySlice::presenceApp, "2025-06-01")});
        archive("2025-06-02", {renamed, terminal, agent, made(ActivitySlice::Source::passive, "", "2025-06-02"),
                               made(ActivitySlice::Source::vpn, "Office", "2025-06-02")});
        addEvent(at("2025-06-03", 10));
    };
    struct History {
        const char* name;
        std::function<void()> make;
        std::function<void()> after;  // once the record is stored
        const char* gone;
    };
    const std::vector<History> histories{
        {"plain days", plain, nullptr, nullptr},
        {"a day with tracker matches", matched, nullptr, nullptr},
        {"a rewritten archive", plain,
         [&] { archive("2025-06-01", {focus("Renamed", at("2025-06-01", 8), at("2025-06-01", 9))}); }, "app|First"},
        // Its days stand; its contexts, in the older build's form, hold one no archive has.
        {"a record of the older format", plain,
         [&] {
             sql("UPDATE activity_catalog SET contexts_json = ?",
                 {ActivityArchive::encode({focus("First", 0, 0), focus("Second", 0, 0), focus("Planted", 0, 0)})});
         },
         "app|Planted"},
        {"a record cut short", matched, [&] { sql("UPDATE activity_catalog SET contexts_json = ?", {record().substr(0, 40)}); },
         nullptr},
    };
    for (const History& history : histories) {
        SCOPED_TRACE(history.name);
        for (const char* table : {"activity_days", "activity_catalog", "events"}) sql(std::string("DELETE FROM ") + table);
        history.make();
        EXPECT_EQ(newProcess(true), store.catalog(now));
        ASSERT_TRUE(record().starts_with(prefix));
        if (history.after) history.after();
        const std::vector<TrackerEntry> made = store.catalog(now);
        if (history.gone) {
            EXPECT_FALSE(offers(made, history.gone));
        }
        EXPECT_EQ(newProcess(false), made);
        EXPECT_EQ(newProcess(true), made);
        EXPECT_TRUE(record().starts_with(prefix));
        EXPECT_EQ(newProcess(false), made);
        EXPECT_EQ(newProcess(true), made);
    }
}

// Clearing any range of history drops the record: it holds the contexts of the days erased.
TEST_F(ActivityHistoryStoreTest, ClearingHistoryDropsTheStoredCatalogue) {
    const Instant now = noon("2025-06-05");
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2025-06-01', ?)",
        {ActivityArchive::encode({focus("Private", at("2025-06-01", 8), at("2025-06-01", 9))})});
    for (HistoryRemovalRange range : {HistoryRemovalRange::oneHour, HistoryRemovalRange::all}) {
        ActivityHistoryStore(database, events, calendar, std::make_shared<DerivedDays>(database, std::make_shared<FixedClock>(now)))
            .catalog(now);
        ASSERT_TRUE(database->read([](Connection& c) { return c.value<int64_t>("SELECT COUNT(*) FROM activity_catalog"); }) == 1);
        events->clearHistory(range, now);
        EXPECT_EQ(database->read([](Connection& c) { return c.value<int64_t>("SELECT COUNT(*) FROM activity_catalog"); }), 0);
    }
}

TEST_F(ActivityHistoryStoreTest, StoppingAtTheThirdDayKeepsTheFirstTwoAndThrows) {
    for (const char* day : {"2025-06-01", "2025-06-02", "2025-06-03", "2025-06-04"}) addEvent(at(day, 10));
    int calls = 0;
    EXPECT_THROW(store.backfill(noon("2025-06-05"), counting(calls, 3)), CancellationError);
    const auto rows = archived();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.contains("2025-06-01"));
    EXPECT_TRUE(rows.contains("2025-06-02"));
    // Cancelling the load before its first rebuilt day also throws.
    EXPECT_THROW(store.load(range("2025-06-01", "2025-06-04"), noon("2025-06-05"), [] { return true; }),
                 CancellationError);
}

TEST_F(ActivityHistoryStoreTest, TheEarliestDayUsesTheStoreCalendarNotTheProcessZone) {
    testing::ScopedTimeZone utc("UTC");
    // 23:30 UTC on 31 December is already 1 January in Berlin.
    const int64_t ts = at("2026-01-01", 0, 30);
    addEvent(ts);
    EXPECT_EQ(store.earliestDay(), std::optional<std::string>("2026-01-01"));
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2025-12-20', '[]')");
    EXPECT_EQ(store.earliestDay(), std::optional<std::string>("2025-12-20"));
}

}  // namespace
}  // namespace morrowlake
