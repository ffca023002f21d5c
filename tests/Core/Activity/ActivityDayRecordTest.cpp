#include "Core/Activity/ActivityDayRecord.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Places/MountTable.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class ActivityDayRecordTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    DayPlacesBuilder::Services services = [] {
        DayPlacesBuilder::Services made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        return made;
    }();

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void addSpan(int64_t start, int64_t end) {
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', '{\"reason\":\"launch\"}')", {start});
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', '{\"reason\":\"idle\"}')", {end});
    }
    static std::string placesWithActiveSeconds(int64_t seconds) {
        DayPlaces places;
        places.date = "2025-06-02";
        places.totals.activeSeconds = seconds;
        return places.jsonString();
    }
    static std::string statsWithMinutes(int64_t minutes) {
        DayStats stats;
        stats.activeMinutes = minutes;
        return stats.jsonString();
    }
    ActivityDayRecord::Built build(const char* day, const ActivityPeriodInput::Day& input, int64_t now) {
        return ActivityDayRecord::buildWithTrees(day, input, instant(now), RootAvailability::all(), calendar, services);
    }
};

TEST_F(ActivityDayRecordTest, TodayWithRawRowsIsBuiltLive) {
    addSpan(at("2025-06-03", 9), at("2025-06-03", 10, 30));
    const int64_t now = at("2025-06-03", 12);
    const ActivityPeriodInput input = ActivityPeriodInput::read(*database, *RangeNavigation::make("2025-06-03", "2025-06-03", calendar),
                                                                instant(now), RootAvailability::all(), false, calendar);
    const ActivityDayRecord::Built built = build("2025-06-03", input.days.at("2025-06-03"), now);
    EXPECT_TRUE(built.record.isLive);
    EXPECT_TRUE(built.trees);
    ASSERT_TRUE(built.record.stats);
    EXPECT_EQ(built.record.stats->activeMinutes, 90);
    EXPECT_EQ(built.record.activeMinutes, 90);
    ASSERT_TRUE(built.record.places);
    EXPECT_EQ(built.record.places->totals.activeSeconds, 5400);
}

TEST_F(ActivityDayRecordTest, StoredRecordsGiveTheLargestOfTheirActiveMinutes) {
    struct Case {
        const char* name;
        std::optional<std::string> places;
        std::optional<DaySummary> summary;
        std::optional<int64_t> minutes;
        bool hasStats;
        bool hasPlaces;
    };
    DaySummary full;
    full.activeMinutes = 95;
    full.statsJSON = statsWithMinutes(90);
    DaySummary bare;
    bare.activeMinutes = 12;
    DaySummary broken;
    broken.activeMinutes = 3;
    broken.statsJSON = "{not json";
    const std::vector<Case> cases = {
        {"places 5,760 s, row 95, stats 90", placesWithActiveSeconds(5760), full, 96, true, true},
        {"row without statistics", std::nullopt, bare, 12, false, false},
        {"places that do not decode", std::string("{broken"), broken, 3, false, false},
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPeriodInput::Day day;
        day.places = c.places;
        day.summary = c.summary;
        const ActivityDayRecord::Built built = build("2025-06-02", day, at("2025-07-01", 0));
        EXPECT_FALSE(built.record.isLive);
        EXPECT_FALSE(built.trees);
        EXPECT_EQ(built.record.activeMinutes, c.minutes);
        EXPECT_EQ(built.record.stats.has_value(), c.hasStats);
        EXPECT_EQ(built.record.places.has_value(), c.hasPlaces);
    }
}

TEST_F(ActivityDayRecordTest, AFutureDayWithEventsIsAssembledFromStoredRecords) {
    ActivityPeriodInput::Day day;
    day.events.push_back(Event());
    const ActivityDayRecord::Built built = build("2025-06-05", day, at("2025-06-03", 12));
    EXPECT_FALSE(built.record.isLive);
    EXPECT_FALSE(built.record.places);
    EXPECT_FALSE(built.record.stats);
    EXPECT_FALSE(built.record.activeMinutes);
}

TEST_F(ActivityDayRecordTest, TheRangeLoadKeepsOnlyDaysWithSomethingToShow) {
    // An agent interval from the evening before reaches into 06-03, which has nothing stored.
    sql("INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (1, 'codex', '/w', ?, ?, ?)",
        {at("2025-06-02", 23), at("2025-06-03", 1), at("2025-06-03", 1)});
    sql("INSERT INTO day_places (date, places_json) VALUES ('2025-06-02', ?)", {placesWithActiveSeconds(5760)});
    sql("INSERT INTO days (date, status, active_minutes) VALUES ('2025-06-01', 'done', 7)");
    const std::map<std::string, ActivityDayRecord> records = ActivityDayRecord::load(
        *database, "2025-05-31", "2025-06-04", instant(at("2025-07-01", 0)), RootAvailability::all(), calendar);
    std::vector<std::string> keys;
    for (const auto& [key, record] : records) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"2025-06-01", "2025-06-02", "2025-06-03"}));
    EXPECT_FALSE(records.at("2025-06-02").isLive);  // agents only, places stored
    EXPECT_EQ(records.at("2025-06-02").activeMinutes, 96);
    EXPECT_TRUE(records.at("2025-06-03").isLive);
    EXPECT_EQ(records.at("2025-06-01").activeMinutes, 7);
}

// A day with enough change rows builds its changes tree beside the rest of its record: over
// real folders (a package marker, an agent's working folder, documents in focus), finished
// (read at its end, the next day and with one root excluded) and as today, the record, its
// four trees and what it keeps of its change rows equal the parts built one after another.
TEST_F(ActivityDayRecordTest, AHeavyDayEqualsItsPartsBuiltInTurn) {
    morrowlake::testing::TemporaryDirectory folder;
    const std::string code = (folder / "code").string();
    const std::string other = (folder / "other").string();
    for (const char* made : {"code/app/src", "code/lib/deep", "code/docs", "other/notes"})
        std::filesystem::create_directories(folder / made);
    morrowlake::testing::writeFile(folder / "code/lib/Cargo.toml", "");
    DayPlacesBuilder::Services probing;
    probing.boundaries = [] { return ProjectBoundaries(&ProjectBoundaries::readMarkers); };
    probing.mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent");
    probing.locale = Locale{"en_US"};

    const char* day = "2025-06-02";
    addSpan(at(day, 8), at(day, 18));
    for (int hour = 8; hour < 18; ++hour) {
        const std::string document = code + (hour % 2 ? "/lib/deep/x.rs" : "/app/src/main.c");
        sql("INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, 'window', 'window', "
            "'org.example.editor', ?, ?, 30)",
            {at(day, hour), "{\"app\":\"Editor\",\"title\":\"t\",\"document\":\"" + document + "\"}",
             at(day, hour, 40)});
    }
    sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'prompt', 'claude', ?, '{}')",
        {at(day, 11), code + "/lib"});
    sql("INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (1, 'claude', ?, ?, ?, ?)",
        {code + "/lib", at(day, 11), at(day, 13), at(day, 13)});
    const char* folders[] = {"app/src", "lib/deep", "docs", "lib"};
    for (int n = 0; n < 1200; ++n) {
        const bool elsewhere = n % 5 == 0;
        sql("INSERT INTO changes (bucket_ts, root, path, here, away) VALUES (?, ?, ?, ?, ?)",
            {(at(day, 8) + n * 30) / 900 * 900, elsewhere ? other : code,
             elsewhere ? "notes/n" + std::to_string(n % 40) + ".md"
                       : std::string(folders[n % 4]) + "/f" + std::to_string(n % 97) + ".txt",
             int64_t(1 + n % 3), int64_t(n % 2)});
    }

    // Today too: its changes tree through a keeper of its own as the period store keeps one,
    // and its agents' working folders through a memo, as today's build remembers them.
    const struct {
        const char* name;
        int64_t now;
        RootAvailability roots;
        bool today;
    } cases[] = {
        {"at its end", LocalDay::range(day, calendar)->end, RootAvailability::all(), false},
        {"the next day", at("2025-06-03", 12), RootAvailability::all(), false},
        {"a root excluded", at("2025-06-03", 12), RootAvailability::excluding({other}), false},
        {"today in the evening", at(day, 20), RootAvailability::all(), true},
        {"today with a root excluded", at(day, 20), RootAvailability::excluding({other}), true},
    };
    for (const auto& c : cases) {
        const ActivityPeriodInput input = ActivityPeriodInput::read(*database, *RangeNavigation::make(day, day, calendar),
                                                                    instant(c.now), c.roots, false, calendar);
        const ActivityPeriodInput::Day& rows = input.days.at(day);
        ASSERT_EQ(rows.changes.size(), 1200u) << c.name;
        EXPECT_TRUE(ActivityDayRecord::buildsInParts(day, rows, instant(c.now), calendar)) << c.name;
        auto servicesOf = [&] {
            DayPlacesBuilder::Services made = probing;
            if (c.today) {
                made.today = std::make_shared<TodayChangesKeeper>();
                auto workdirs = std::make_shared<PlacePathMapper::WorkdirMemo>();
                made.mapper = [workdirs] {
                    PlacePathMapper mapper = PlacePathMapper::standard();
                    mapper.rememberWorkdirs(workdirs);
                    return mapper;
                };
            }
            return made;
        };
        const ActivityDayRecord::Built built =
            ActivityDayRecord::buildWithTrees(day, rows, instant(c.now), c.roots, calendar, servicesOf());

        const DayPlacesBuilder::Services alone = servicesOf();
        std::optional<DayPlacesBuilder::ChangesBuild> part =
            DayPlacesBuilder::changes(day, rows.events, rows.changes, instant(c.now), PlaceRollup::Configuration::standard,
                                      std::nullopt, calendar, c.roots, alone);
        ASSERT_TRUE(part) << c.name;
        const ActivityDayRecord::Built inTurn = ActivityDayRecord::buildWithTrees(
            day, rows, ActivityDayRecord::Changes{true, part->changes, DayStatsBuilder::changeTotals(rows.changes)},
            std::move(part->tree), instant(c.now), calendar, alone);

        ASSERT_TRUE(built.trees && inTurn.trees && built.changes) << c.name;
        EXPECT_EQ(built.record, inTurn.record) << c.name;
        EXPECT_EQ(built.changes, inTurn.changes) << c.name;
        for (PlaceTreeKind kind : PlaceTreeKind::allCases())
            EXPECT_TRUE((*built.trees)[kind] == (*inTurn.trees)[kind]) << c.name << " " << kind.rawValue();
        // Every part has something of its own: a fault in any of them would show.
        const PlaceTree::Node* codeRoot = nullptr;
        for (const auto& [label, node] : built.trees->changes.root().children)
            if (node.children.contains("lib")) codeRoot = &node;
        ASSERT_TRUE(codeRoot) << c.name;
        EXPECT_TRUE(codeRoot->children.at("lib").isBoundary) << c.name;
        EXPECT_EQ(built.trees->changes.root().children.size(), c.roots.includes(other) ? 2u : 1u) << c.name;
        EXPECT_FALSE(built.trees->attention.isEmpty()) << c.name;
        EXPECT_FALSE(built.trees->agents.isEmpty()) << c.name;
        ASSERT_TRUE(built.record.stats && built.record.places) << c.name;
        EXPECT_EQ(built.record.stats->activeMinutes, 600) << c.name;
        EXPECT_EQ(built.record.places->totals.prompts, 1) << c.name;
        EXPECT_GT(built.changes->stats.folders.size(), 1u) << c.name;
    }
}

TEST_F(ActivityDayRecordTest, FromAfterToReadsNothing) {
    database->write([](Connection& db) { db.executeScript("DROP TABLE events; DROP TABLE days;"); });
    EXPECT_TRUE(ActivityDayRecord::load(*database, "2025-06-04", "2025-06-01", instant(at("2025-07-01", 0)),
                                        RootAvailability::all(), calendar)
                    .empty());
    EXPECT_TRUE(ActivityDayRecord::load(*database, "2025-06-x", "2025-06-01", instant(at("2025-07-01", 0)),
                                        RootAvailability::all(), calendar)
                    .empty());
}

}  // namespace
}  // namespace morrowlake
