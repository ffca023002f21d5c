#include "Core/Activity/DayResultStore.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Foundation/ByteCoding.hpp"
#include "Core/Places/MountTable.hpp"
#include "Core/Trackers/ActivityTimelineDay.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class DayResultStoreTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    DayPlacesBuilder::Services services = [] {
        DayPlacesBuilder::Services made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        made.mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent");
        return made;
    }();

    int64_t at(const std::string& day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    // An hour in an editor, with change rows under two roots.
    void addDay(const std::string& day, int hour) {
        const int64_t from = at(day, hour);
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
            "'{\"reason\":\"launch\"}')",
            {from});
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', "
            "'{\"reason\":\"idle\"}')",
            {from + 3600});
        for (int64_t ts = from; ts < from + 3600; ts += 60)
            sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', 'com.example.Editor', "
                "'{\"app\":\"Editor\",\"title\":\"Notes\"}', ?, 3)",
                {ts, ts + 59});
        for (int minute = 0; minute < 60; minute += 7)
            sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, ?, ?, 2)",
                {(from + minute * 60) / 900 * 900, minute % 2 ? "/home/user/work" : "/home/user/Ünïcode",
                 "src/f" + std::to_string(minute) + ".c"});
    }
    // What a load derives from the day's rows, as the store keeps it.
    DayResultStore::Stored derive(const std::string& day, int64_t now) {
        ActivityPeriodInput input =
            ActivityPeriodInput::read(*database, *RangeNavigation::make(day, day, calendar), instant(now),
                                      RootAvailability::all(), false, calendar);
        const ActivityPeriodInput::Day& rows = input.days.at(day);
        ProjectUnitResolver units(ProjectBoundaries::none(), services.mounts);
        DayResultStore::Stored stored;
        stored.result = DayResult::build(day, rows, LocalDay::dayKey(instant(now), calendar), instant(now), units,
                                         RootAvailability::all(), calendar, services);
        for (const ChangeRow& change : rows.changes) stored.roots.insert(change.root);
        stored.unavailable = {"/home/user/Ünïcode"};
        return stored;
    }
    std::map<std::string, std::string> storedKeys() {
        return database->read([](Connection& db) { return DayResultStore::keys(db, "", "9999"); });
    }
    std::map<std::string, DayStamp> stamps(const std::string& from, const std::string& to, int64_t now) {
        return DayStamp::read(*database, *RangeNavigation::make(from, to, calendar), instant(now), calendar);
    }
};

TEST_F(DayResultStoreTest, EncodedResultsDecodeToEqualResults) {
    addDay("2026-03-03", 9);
    const int64_t now = at("2026-03-05", 12);
    DayResultStore::Stored derived = derive("2026-03-03", now);
    ASSERT_TRUE(derived.result.slices);
    ASSERT_TRUE(derived.result.trees);
    ASSERT_FALSE(derived.result.trees->changes.isEmpty());
    ASSERT_TRUE(derived.result.record.places);

    struct Case {
        const char* name;
        std::function<void(DayResultStore::Stored&)> change;
    };
    const Case cases[] = {
        {"derived from rows", [](DayResultStore::Stored&) {}},
        // Places past what a stored places record may hold come back whole, never fitted.
        {"places larger than a fitted record",
         [](DayResultStore::Stored& s) {
             DayPlaces& places = *s.result.record.places;
             for (int i = 0; i < 400; ++i)
                 places.changes.places.push_back(DayPlaces::Place("folder " + std::to_string(i), {"f", std::to_string(i)},
                                                                  DayPlaces::Place::Kind::place, i, 0, 0, 0, "1", {}, {}, 0));
         }},
        {"slices with absent and empty optional texts",
         [](DayResultStore::Stored& s) {
             ActivitySlice slice;
             slice.source = ActivitySlice::Source::vpn;
             slice.start = -5;
             slice.end = 1LL << 40;
             slice.unit = "";
             slice.detail = "über";
             slice.changes = 123456789;
             s.result.slices->push_back(slice);
             slice.unit.reset();
             slice.detail.reset();
             slice.end = slice.start;
             s.result.slices->push_back(slice);
         }},
        {"no slices, trees, places or statistics",
         [](DayResultStore::Stored& s) {
             s.result.slices.reset();
             s.result.trees.reset();
             s.result.record = ActivityDayRecord{};
             s.roots.clear();
             s.unavailable.clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayResultStore::Stored stored = derived;
        c.change(stored);
        const std::string bytes = DayResultStore::encode(stored);
        EXPECT_TRUE(DayResultStore::decode(bytes) == stored);
        // Decoded packed, the slices are those a day packs from the slices, the rest as unpacked.
        DayResultStore::Stored packed = DayResultStore::decode(bytes, DayResultStore::SliceForm::packed);
        EXPECT_FALSE(packed.result.slices);
        ASSERT_EQ(packed.packed.has_value(), stored.result.slices.has_value());
        if (packed.packed) {
            const ActivityTimelineDay day(*packed.packed);
            EXPECT_TRUE(day == ActivityTimelineDay(*stored.result.slices));
            EXPECT_EQ(*day.slices(), *stored.result.slices);
        }
        packed.packed.reset();
        packed.result.slices = stored.result.slices;
        EXPECT_TRUE(packed == stored);
        // A record cut short, or with bytes after its end, is no record.
        for (size_t cut : {size_t(0), size_t(1), bytes.size() / 3, bytes.size() - 1}) {
            EXPECT_ANY_THROW(DayResultStore::decode(std::string_view(bytes).substr(0, cut))) << cut;
            EXPECT_ANY_THROW(DayResultStore::decode(std::string_view(bytes).substr(0, cut), DayResultStore::SliceForm::packed))
                << cut;
        }
        EXPECT_THROW(DayResultStore::decode(bytes + "x"), ByteCodingError);
        EXPECT_THROW(DayResultStore::decode(bytes + "x", DayResultStore::SliceForm::packed), ByteCodingError);
    }
    // A record of another form is refused before anything is read.
    std::string other = DayResultStore::encode(derived);
    other[0] = '\2';
    EXPECT_THROW(DayResultStore::decode(other), ByteCodingError);
}

TEST_F(DayResultStoreTest, PackedSlicesHoldEachTextOnceInTheOrderFirstMet) {
    // A text table that repeats a text, holds one no slice names and lists texts in another
    // order than the slices meet them: packed, the slices are still those packing them gives.
    const std::vector<std::string> texts{"b", "a", "b", "unused", "/x/y", ""};
    struct Row {
        ActivitySlice::Source source;
        int64_t start, length, changes;
        uint64_t app, bundleID, website, path, project, unit, detail;  // unit and detail: 0 none, else index + 1
    };
    const std::vector<Row> rows{
        {ActivitySlice::Source::focus, 10, 5, 0, 1, 0, 2, 4, 5, 0, 3},
        {ActivitySlice::Source::changes, 20, 0, 3, 5, 5, 5, 4, 2, 5, 0},
        {ActivitySlice::Source::agent, 30, 9, 0, 4, 5, 1, 0, 5, 6, 6},
    };
    ByteWriter out;
    out.unsignedValue(1);  // the form's version
    out.boolean(true);
    out.unsignedValue(texts.size());
    for (const std::string& text : texts) out.text(text);
    out.unsignedValue(rows.size());
    for (const Row& row : rows) {
        out.unsignedValue(static_cast<uint64_t>(row.source));
        out.signedValue(row.start);
        out.signedValue(row.length);
        for (uint64_t text : {row.app, row.bundleID, row.website, row.path, row.project}) out.unsignedValue(text);
        out.unsignedValue(row.unit);
        out.signedValue(row.changes);
        out.unsignedValue(row.detail);
    }
    for (int none = 0; none < 5; ++none) out.boolean(false);  // places, statistics, minutes, live, trees
    out.unsignedValue(0);
    out.unsignedValue(0);
    const std::string bytes = std::move(out).bytes();

    const DayResultStore::Stored unpacked = DayResultStore::decode(bytes);
    ASSERT_TRUE(unpacked.result.slices);
    ASSERT_EQ(unpacked.result.slices->size(), rows.size());
    EXPECT_EQ((*unpacked.result.slices)[2].unit, "");
    EXPECT_EQ((*unpacked.result.slices)[2].detail, "");
    const DayResultStore::Stored packed = DayResultStore::decode(bytes, DayResultStore::SliceForm::packed);
    ASSERT_TRUE(packed.packed);
    EXPECT_EQ(packed.packed->texts, (std::vector<std::string>{"a", "b", "/x/y", ""}));
    const ActivityTimelineDay day(*packed.packed);
    EXPECT_TRUE(day == ActivityTimelineDay(*unpacked.result.slices));
    EXPECT_EQ(*day.slices(), *unpacked.result.slices);
}

TEST_F(DayResultStoreTest, TheKeyMovesWithEverythingTheDerivationReads) {
    addDay("2026-03-03", 9);
    const int64_t now = at("2026-03-05", 12);
    const DayStamp stamp = stamps("2026-03-03", "2026-03-03", now).at("2026-03-03");
    const std::optional<std::string> key = DayResultStore::key(stamp);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->starts_with(DayResultStore::keyPrefix));
    EXPECT_FALSE(DayResultStore::key(DayStamp{}));

    struct Case {
        const char* name;
        std::function<void(DayStamp&)> change;
    };
    const Case cases[] = {
        {"an activity event", [](DayStamp& s) { ++s.version->activity.events; }},
        {"a context event", [](DayStamp& s) { ++s.version->contextID; }},
        {"a change row", [](DayStamp& s) { ++s.version->changes.samples; }},
        {"the agent work", [](DayStamp& s) { ++s.agents; }},
        {"the heartbeat", [](DayStamp& s) { s.heartbeat = 42; }},
    };
    for (const Case& c : cases) {
        DayStamp changed = stamp;
        c.change(changed);
        EXPECT_NE(DayResultStore::key(changed), key) << c.name;
    }
    // The stored texts are results, not inputs.
    DayStamp stored = stamp;
    stored.archive = 7;
    stored.places = 8;
    EXPECT_EQ(DayResultStore::key(stored), key);
}

// What a fold of today starts from, as a build of today from its rows leaves it.
TEST_F(DayResultStoreTest, TodaysEncodedDerivationDecodesToAnEqualOne) {
    const std::string today = "2026-03-05";
    addDay(today, 9);
    const DayResultStore::Stored built = derive(today, at(today, 12));
    ASSERT_TRUE(built.result.kept && built.result.kept->record.rows && built.result.slices && built.result.trees);
    const DayResult::Kept& kept = *built.result.kept;
    ASSERT_GT(kept.changeSlices, 0u);
    DayResultStore::Today derived;
    derived.changes = kept.record;
    derived.changeSlices.assign(built.result.slices->begin() + static_cast<std::ptrdiff_t>(kept.firstChangeSlice),
                                built.result.slices->begin() + static_cast<std::ptrdiff_t>(kept.firstChangeSlice + kept.changeSlices));
    derived.changesTree = built.result.trees->changes;
    derived.roots = built.roots;
    derived.unavailable = built.unavailable;
    ASSERT_FALSE(derived.changes.stats.folders.empty());
    ASSERT_FALSE(derived.changes.places.tree.places.empty());

    struct Case {
        const char* name;
        std::function<void(DayResultStore::Today&)> change;
    };
    const Case cases[] = {
        {"derived from rows", [](DayResultStore::Today&) {}},
        {"no change rows",
         [](DayResultStore::Today& t) {
             t = DayResultStore::Today{};
         }},
        {"folders and counts past small numbers",
         [](DayResultStore::Today& t) {
             t.changes.stats.folders[{"/home/user/Ünïcode", ""}] = int64_t(1) << 50;
             t.changes.stats.fileChanges = -1;
             t.changes.places.total = int64_t(1) << 40;
         }},
        {"the attributions of its files, sharing their units",
         [](DayResultStore::Today& t) {
             auto key = [](std::string root, const std::string& path, char kind) {
                 return root.append(1, '\0').append(path).append(1, kind);
             };
             t.files[key("/home/user/work", "src/a.c", 'f')] = {"/home/user/work/src/a.c", "/home/user/work", "work"};
             t.files[key("/home/user/work", "src/b.c", 'f')] = {"/home/user/work/src/b.c", "/home/user/work", "work"};
             t.files[key("/home/user/work", "src", 'd')] = {"/home/user/work/src", "/home/user/work", "work"};
             t.files[key("/home/user/Ünïcode", "loose.txt", 'f')] = {"/home/user/Ünïcode/loose.txt", "", ""};
             t.files["a key without a root"] = {"/", "/", ""};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayResultStore::Today today = derived;
        c.change(today);
        const std::string bytes = DayResultStore::encodeToday(today);
        EXPECT_TRUE(DayResultStore::decodeToday(bytes) == today);
        for (size_t cut : {size_t(0), size_t(1), bytes.size() / 2, bytes.size() - 1})
            EXPECT_ANY_THROW(DayResultStore::decodeToday(std::string_view(bytes).substr(0, cut))) << cut;
        EXPECT_THROW(DayResultStore::decodeToday(bytes + "x"), ByteCodingError);
    }
    // The form before (without the attributions) and any later one do not decode.
    for (char version : {'\1', '\3'}) {
        std::string other = DayResultStore::encodeToday(derived);
        other[0] = version;
        EXPECT_THROW(DayResultStore::decodeToday(other), ByteCodingError);
    }
}

// Today's derivation rests on its change rows alone: its key moves with them and the day.
TEST_F(DayResultStoreTest, TodaysKeyMovesWithTheDayAndItsChangeRows) {
    const std::string today = "2026-03-05";
    addDay(today, 9);
    const DayStamp stamp = stamps(today, today, at(today, 12)).at(today);
    const std::string key = DayResultStore::todayKey(today, stamp);
    EXPECT_TRUE(key.starts_with(DayResultStore::todayPrefix));
    EXPECT_NE(key, DayResultStore::key(stamp));
    EXPECT_NE(DayResultStore::todayKey("2026-03-06", stamp), key);
    struct Case {
        const char* name;
        std::function<void(DayStamp&)> change;
        bool moves;
    };
    const Case cases[] = {
        {"a change row's samples", [](DayStamp& s) { ++s.version->changes.samples; }, true},
        {"a change row's id", [](DayStamp& s) { ++s.version->changesID; }, true},
        {"the latest change bucket", [](DayStamp& s) { s.version->changes.maxTs += 900; }, true},
        {"no rows at all", [](DayStamp& s) { s.version.reset(); }, true},
        {"an activity event", [](DayStamp& s) { ++s.version->activity.events; }, false},
        {"a context event", [](DayStamp& s) { ++s.version->contextID; }, false},
        {"the agent work", [](DayStamp& s) { ++s.agents; }, false},
        {"the heartbeat", [](DayStamp& s) { s.heartbeat = 42; }, false},
    };
    for (const Case& c : cases) {
        DayStamp changed = stamp;
        c.change(changed);
        EXPECT_EQ(DayResultStore::todayKey(today, changed) != key, c.moves) << c.name;
    }
}

TEST_F(DayResultStoreTest, TheBackfillStoresSettledDaysOnceAndDropsDaysWithoutRows) {
    addDay("2026-03-02", 9);
    addDay("2026-03-03", 9);
    addDay("2026-03-04", 23);  // its span ends at midnight
    addDay("2026-03-05", 8);   // today
    auto backfill = [&](int64_t now) {
        return DayResultStore::backfill(*database, instant(now), RootAvailability::all(), calendar, services);
    };
    using Days = std::vector<std::string>;
    // Just after midnight yesterday still moves with the clock.
    EXPECT_EQ(backfill(at("2026-03-05", 0, 1)), (Days{"2026-03-02", "2026-03-03"}));
    const int64_t now = at("2026-03-05", 12);
    EXPECT_EQ(backfill(now), Days{"2026-03-04"});
    EXPECT_TRUE(backfill(now).empty());

    // What is stored is what the rows give, under the day's current key.
    const std::map<std::string, DayStamp> current = stamps("2026-03-02", "2026-03-04", now);
    database->read([&](Connection& db) {
        for (const auto& [day, record] : DayResultStore::read(db, "2026-03-02", "2026-03-04")) {
            EXPECT_EQ(record.key, DayResultStore::key(current.at(day))) << day;
            DayResultStore::Stored want = derive(day, now);
            want.unavailable.clear();
            EXPECT_TRUE(DayResultStore::decode(record.bytes) == want) << day;
        }
    });

    // A late change row makes its day's record stale: that day alone is derived again.
    sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/home/user/work', 'late.c', 1)",
        {at("2026-03-03", 20) / 900 * 900});
    EXPECT_EQ(backfill(now), Days{"2026-03-03"});

    // Once a day's raw rows are gone its archive stands for it; its record goes.
    sql("DELETE FROM events WHERE ts < ?", {at("2026-03-03", 0)});
    sql("DELETE FROM changes WHERE bucket_ts < ?", {at("2026-03-03", 0)});
    EXPECT_TRUE(backfill(now).empty());
    Days kept;
    for (const auto& [day, key] : storedKeys()) kept.push_back(day);
    EXPECT_EQ(kept, (Days{"2026-03-03", "2026-03-04"}));
}

// Agent work written after the days were stored, by this process or another, makes the
// records of the days it reaches stale and no others; each is stored again as its rows give it.
TEST_F(DayResultStoreTest, AgentWorkMakesTheRecordsOfTheDaysItReachesStale) {
    testing::TemporaryDirectory folder;
    database = Database::open(folder / "two.sqlite", std::nullopt);
    std::shared_ptr<Database> other = Database::open(folder / "two.sqlite", std::nullopt);
    for (const char* day : {"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"}) addDay(day, 9);
    const int64_t now = at("2026-03-07", 12);
    auto backfill = [&] {
        return DayResultStore::backfill(*database, instant(now), RootAvailability::all(), calendar, services);
    };
    auto insert = [&](Database& into, const char* session, int64_t start, int64_t end) {
        into.write([&](Connection& db) {
            db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                       "VALUES ('claude', '/home/user/work', ?, ?, ?, ?, 1)",
                       {session, start, end, end});
        });
    };
    using Days = std::vector<std::string>;
    ASSERT_EQ(backfill().size(), 4u);
    struct Write {
        const char* what;
        std::function<void()> write;
        Days stale;
    };
    const Write writes[] = {
        {"an interval inside a day", [&] { insert(*database, "in", at("2026-03-02", 9, 10), at("2026-03-02", 9, 40)); },
         {"2026-03-02"}},
        {"an interval across midnight", [&] { insert(*database, "night", at("2026-03-03", 23, 30), at("2026-03-04", 0, 40)); },
         {"2026-03-03", "2026-03-04"}},
        {"its end moved a day on",
         [&] { sql("UPDATE agent_work SET end_ts = end_ts + 86400, last_ts = last_ts + 86400 WHERE session_id = 'night'"); },
         {"2026-03-03", "2026-03-04", "2026-03-05"}},
        {"another process's interval", [&] { insert(*other, "other", at("2026-03-05", 9, 5), at("2026-03-05", 9, 20)); },
         {"2026-03-05"}},
        {"an interval removed", [&] { sql("DELETE FROM agent_work WHERE session_id = 'in'"); }, {"2026-03-02"}},
        {"a record of the older key's form",
         [&] { sql("UPDATE day_results SET derived_key = 'r1:' || substr(derived_key, 4) WHERE date = '2026-03-04'"); },
         {"2026-03-04"}},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.what);
        write.write();
        EXPECT_EQ(backfill(), write.stale);
        EXPECT_TRUE(backfill().empty());
        const std::map<std::string, DayStamp> current = stamps("2026-03-02", "2026-03-05", now);
        database->read([&](Connection& db) {
            for (const auto& [day, record] : DayResultStore::read(db, "2026-03-02", "2026-03-05")) {
                EXPECT_EQ(record.key, DayResultStore::key(current.at(day))) << day;
                DayResultStore::Stored want = derive(day, now);
                want.unavailable.clear();
                EXPECT_TRUE(DayResultStore::decode(record.bytes) == want) << day;
            }
        });
    }
}

}  // namespace
}  // namespace morrowlake
