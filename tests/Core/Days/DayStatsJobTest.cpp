#include "Core/Days/DayStatsJob.hpp"

#include <gtest/gtest.h>

#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/DayRecordPrinting.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;

class DayStatsJobTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(at(2024, 6, 1))));
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, calendar);
    std::shared_ptr<ChangeStore> changes = std::make_shared<ChangeStore>(database, calendar);
    std::shared_ptr<DayStore> days = std::make_shared<DayStore>(database, clock);
    DayStatsJob job{events, changes, days, clock, calendar};

    int64_t at(int year, int month, int day, int hour = 0, int minute = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute));
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    std::optional<int64_t> updatedAt(const std::string& key) {
        std::optional<DayRecord> row = days->day(key);
        return row ? row->updatedAt : std::nullopt;
    }
    void activeHour(int day) {
        events->recordSession(SessionMarker::activeStart, "launch", instant(at(2024, 5, day, 9)));
        events->recordWindowSample("Editor", "com.example.editor", "notes.md", std::nullopt, std::nullopt,
                                   std::nullopt, true, instant(at(2024, 5, day, 9, 5)));
        events->recordSession(SessionMarker::activeEnd, "idle", instant(at(2024, 5, day, 10)));
    }
    void changeAt(int day, const char* path) {
        changes->record("/home/me/proj", path, at(2024, 5, day, 9, 15), false, 2, 1, 0, ChangeFlags());
    }

    // Six days: 6 May context only, 7 May change rows only, 8 May stored without a
    // fingerprint, 9 May stored text that does not decode, 10 May current, 11 May stale.
    void fillSixDays() {
        events->insert(Event{{}, at(2024, 5, 6, 8), EventKind::wifi, "wifi", std::nullopt, R"({"ssid":"home"})",
                             at(2024, 5, 6, 9), 1});
        changeAt(7, "src/a.c");
        for (int day : {8, 9, 10, 11}) activeHour(day);
        changeAt(10, "src/b.c");

        DayStats unprinted;
        unprinted.activeMinutes = 1;
        days->setStats(unprinted, "2024-05-08");
        sql("INSERT INTO days (date, status, stats_json) VALUES ('2024-05-09', 'pending', '{\"active_minutes\":0.5}')");
        ASSERT_TRUE(job.write("2024-05-10"));
        DayStats stale = *job.write("2024-05-11");
        stale.fingerprint->samples += 1;
        days->setStats(stale, "2024-05-11");
    }
};

TEST_F(DayStatsJobTest, WriteBuildsOneDayFromItsRows) {
    EXPECT_FALSE(job.write("2024-05-06"));
    EXPECT_TRUE(days->recentDays(-1).empty());

    activeHour(6);
    changeAt(6, "src/a.c");
    sql("INSERT INTO collector_state (key, value) VALUES ('session.heartbeat', '1')");
    const std::optional<DayStats> stats = job.write("2024-05-06");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->activeMinutes, 60);
    EXPECT_EQ(stats->fileChanges, 3);
    EXPECT_EQ(stats->topDirectories, (std::vector<DayStats::DirectoryStat>{{"proj/src", 3}}));
    EXPECT_EQ(days->stats("2024-05-06"), stats);
    EXPECT_EQ(days->day("2024-05-06")->status, DayStatus::pending);

    // Context rows alone make a record without activity.
    events->insert(Event{{}, at(2024, 5, 7, 8), EventKind::vpn, "vpn", std::nullopt, R"({"name":"w"})", {}, 1});
    const std::optional<DayStats> context = job.write("2024-05-07");
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->isEmpty());
    EXPECT_EQ(context->fingerprint, DayFingerprint{});

    EXPECT_THROW(job.write("2024-02-30"), DayRecordError);
}

TEST_F(DayStatsJobTest, BackfillRewritesMissingStaleAndUndecodableDays) {
    fillSixDays();
    const std::optional<int64_t> currentWrittenAt = updatedAt("2024-05-10");
    clock->advance(std::chrono::seconds(60));

    EXPECT_EQ(job.backfill(), (Keys{"2024-05-07", "2024-05-08", "2024-05-09", "2024-05-11"}));
    EXPECT_FALSE(days->day("2024-05-06"));  // context only: never visited
    EXPECT_EQ(updatedAt("2024-05-10"), currentWrittenAt);
    for (const char* key : {"2024-05-07", "2024-05-08", "2024-05-09", "2024-05-11"}) {
        SCOPED_TRACE(key);
        std::optional<DayStats> stored = days->stats(key);
        ASSERT_TRUE(stored && stored->fingerprint);
        DayFingerprint expected = events->fingerprintsByDay(EventKindFilter::activity, key, key)[key];
        expected.merge(changes->fingerprintsByDay(key, key)[key]);
        EXPECT_EQ(*stored->fingerprint, expected);
    }
    EXPECT_EQ(days->stats("2024-05-07")->fileChanges, 3);

    EXPECT_EQ(job.backfill(), Keys{});
    // A new sample on a stored day moves its fingerprint.
    events->recordWindowSample("Editor", "com.example.editor", "notes.md", std::nullopt, std::nullopt, std::nullopt,
                               false, instant(at(2024, 5, 10, 9, 6)));
    EXPECT_EQ(job.backfill(), Keys{"2024-05-10"});
    // The span form looks at its days only.
    changeAt(8, "src/c.c");
    changeAt(11, "src/c.c");
    EXPECT_EQ(job.backfill("2024-05-09", "2024-05-11"), Keys{"2024-05-11"});
    EXPECT_EQ(job.backfill("2024-05-11", "2024-05-08"), Keys{});
    EXPECT_EQ(job.backfill(), Keys{"2024-05-08"});
    EXPECT_THROW(job.backfill("2024-05-08", "2024-05-32"), DayRecordError);

    // The form before a day leaves that day and the later ones for later.
    for (int day : {8, 10, 11}) changeAt(day, "src/d.c");
    EXPECT_EQ(job.backfillBefore("2024-05-07"), Keys{});
    EXPECT_EQ(job.backfillBefore("2024-05-11"), (Keys{"2024-05-08", "2024-05-10"}));
    EXPECT_EQ(job.backfillBefore("2024-06-30"), Keys{"2024-05-11"});
    EXPECT_THROW(job.backfillBefore("2024-05-32"), DayRecordError);
}

TEST_F(DayStatsJobTest, AFailingDayIsLoggedSkippedAndThrownAfterTheRest) {
    fillSixDays();
    sql("CREATE TRIGGER refuse_insert BEFORE INSERT ON days WHEN NEW.date = '2024-05-07' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON days WHEN OLD.date = '2024-05-08' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    testing::ScopedLogRecording recording;
    EXPECT_THROW(
        {
            try {
                job.backfill();
            } catch (const DatabaseError& error) {
                EXPECT_NE(std::string(error.what()).find("refused"), std::string::npos);
                throw;
            }
        },
        DatabaseError);
    // The days after the failing ones were written all the same.
    EXPECT_TRUE(days->stats("2024-05-09"));
    EXPECT_TRUE(days->stats("2024-05-11")->fingerprint);
    EXPECT_FALSE(days->day("2024-05-07"));
    EXPECT_FALSE(days->stats("2024-05-08")->fingerprint);
    const std::vector<std::string> errors = recording.sink->messages(LogLevel::error);
    EXPECT_EQ(errors, (Keys{"Day statistics for 2024-05-07 not written: <private>",
                            "Day statistics for 2024-05-08 not written: <private>"}));
    EXPECT_EQ(recording.sink->messages(LogLevel::notice),
              Keys{"Wrote day statistics for 2 day(s) before the purge"});

    sql("DROP TRIGGER refuse_insert");
    sql("DROP TRIGGER refuse_update");
    EXPECT_EQ(job.backfill(), (Keys{"2024-05-07", "2024-05-08"}));
}

TEST_F(DayStatsJobTest, AFailedChangeReadFailsTheDayAndWritesNothing) {
    activeHour(6);
    changeAt(6, "src/a.c");
    sql("ALTER TABLE changes RENAME TO changes_away");
    EXPECT_THROW(job.write("2024-05-06"), DatabaseError);
    EXPECT_FALSE(days->day("2024-05-06"));
    EXPECT_THROW(job.backfill(), DatabaseError);
    EXPECT_FALSE(days->day("2024-05-06"));

    // An unreadable heartbeat only counts as none.
    sql("ALTER TABLE changes_away RENAME TO changes");
    sql("ALTER TABLE collector_state RENAME TO state_away");
    EXPECT_TRUE(job.write("2024-05-06"));
}

TEST_F(DayStatsJobTest, WithoutAChangeStoreChangeRowsDoNotCount) {
    activeHour(6);
    changeAt(6, "src/a.c");
    changeAt(7, "src/a.c");
    DayStatsJob eventsOnly(events, nullptr, days, clock, calendar);
    EXPECT_EQ(eventsOnly.backfill(), Keys{"2024-05-06"});
    EXPECT_EQ(days->stats("2024-05-06")->fileChanges, 0);
    EXPECT_EQ(eventsOnly.backfill(), Keys{});
    // The full job sees the change rows as new.
    EXPECT_EQ(job.backfill(), (Keys{"2024-05-06", "2024-05-07"}));
}

TEST_F(DayStatsJobTest, StoresInAnotherCalendarAreRefused) {
    auto elsewhere = std::make_shared<ChangeStore>(database, Calendar::inTimeZone("Asia/Kolkata"));
    EXPECT_THROW(DayStatsJob(events, elsewhere, days, clock, calendar), std::invalid_argument);
    EXPECT_THROW(DayStatsJob(events, changes, days, clock, Calendar::inTimeZone("UTC")), std::invalid_argument);
}

TEST_F(DayStatsJobTest, NothingToDoWithoutRows) {
    EXPECT_EQ(job.backfill(), Keys{});
    events->insert(Event{{}, at(2024, 5, 6, 8), EventKind::power, "power", std::nullopt, "{}", {}, 1});
    EXPECT_EQ(job.backfill(), Keys{});
    EXPECT_TRUE(days->recentDays(-1).empty());
}

}  // namespace
}  // namespace morrowlake
