#include "Core/Places/DayPlacesJob.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;

// Today is 2024-06-01 (yesterday 2024-05-31) in Europe/Berlin.
class DayPlacesJobTest : public ::testing::Test {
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
    DayPlacesJob job = makeJob(keepingUnmounted(noVolumes));

    static RootAvailability keepingUnmounted(std::shared_ptr<const MountTable> mounts) {
        RootAvailability::System system;
        system.mounts = std::move(mounts);
        return RootAvailability::keepingUnmounted(system);
    }
    DayPlacesJob makeJob(RootAvailability roots) {
        DayPlacesServices services;
        services.boundaries = [] { return ProjectBoundaries::none(); };
        services.mounts = noVolumes;
        services.locale = Locale{"en_US"};
        return DayPlacesJob(events, changes, agents, places, clock, calendar, PlaceRollup::Configuration::standard,
                            std::move(roots), services);
    }
    int64_t at(int year, int month, int day, int hour = 0, int minute = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute));
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    std::optional<int64_t> updatedAt(const std::string& key) {
        return database->read([&](Connection& db) {
            return db.value<int64_t>("SELECT updated_at FROM day_places WHERE date = ?", {key});
        });
    }
    static std::string key(int month, int day) {
        char text[16];
        std::snprintf(text, sizeof text, "2024-%02d-%02d", month, day);
        return text;
    }
    void activeHour(int month, int day, const char* title = "notes.md") {
        events->recordSession(SessionMarker::activeStart, "launch", instant(at(2024, month, day, 9)));
        events->recordWindowSample("Editor", "com.example.editor", title, std::nullopt, std::nullopt, std::nullopt,
                                   true, instant(at(2024, month, day, 9, 5)));
        events->recordSession(SessionMarker::activeEnd, "screen_locked", instant(at(2024, month, day, 10)));
    }
    void agentWork(int64_t start, std::optional<int64_t> end, int64_t last) {
        agents->record(AgentWork(std::nullopt, "claude", "/home/me/proj", "s1", start, end, last, 2));
    }
    // What the stores say the day's fingerprint is now.
    DayFingerprint merged(const std::string& day) {
        DayFingerprint print = events->fingerprintsByDay(EventKindFilter::activity, day, day)[day];
        print.merge(changes->fingerprintsByDay(day, day)[day]);
        print.merge(agents->fingerprintsByDay(day, day)[day]);
        return print;
    }
};

TEST_F(DayPlacesJobTest, WriteBuildsAndStoresOneDay) {
    EXPECT_EQ(job.write(key(5, 6)), std::nullopt);
    EXPECT_EQ(job.write("2024-02-30"), std::nullopt);
    EXPECT_EQ(job.write("not a day"), std::nullopt);
    EXPECT_EQ(places->count(), 0);

    activeHour(5, 6);
    changes->record("/home/me/proj", "src/a.c", at(2024, 5, 6, 9, 15), false, 3, 0, 0, ChangeFlags());
    agentWork(at(2024, 5, 6, 9, 30), at(2024, 5, 6, 9, 50), at(2024, 5, 6, 9, 50));
    const std::optional<DayPlaces> written = job.write(key(5, 6));
    ASSERT_TRUE(written);
    EXPECT_EQ(places->places(key(5, 6)), written);
    EXPECT_EQ(written->schema, 3);
    EXPECT_EQ(written->totals.activeSeconds, 3600);
    EXPECT_EQ(written->totals.agentCoverageSeconds, 1200);
    EXPECT_EQ(written->fingerprint, merged(key(5, 6)));
    // The gap after the session ended is the lock it ended with.
    EXPECT_EQ(written->presence[2], DayPlaces::Span(at(2024, 5, 6, 10), at(2024, 5, 7), PresenceState::locked,
                                                    "screen_locked"));
}

TEST_F(DayPlacesJobTest, EveryBuiltFingerprintEqualsTheStoresAndASecondBackfillHasNothingToDo) {
    // Hidden windows, directory rows, open and overnight agent work, context rows.
    activeHour(5, 20);
    events->recordWindowSample("Browser", "org.example.browser", "private", std::nullopt, std::nullopt,
                               HiddenReason::privateBrowsing, true, instant(at(2024, 5, 20, 9, 30)));
    events->insert(Event{{}, at(2024, 5, 20, 8), EventKind::wifi, "wifi", std::nullopt, R"({"ssid":"home"})",
                         at(2024, 5, 20, 9), 1});
    changes->record("/home/me/proj", "src", at(2024, 5, 21, 9, 15), true, 40, 3, 5, ChangeFlags::collapsed);
    changes->record("/home/me/proj", "src/b.c", at(2024, 5, 21, 9, 15), false, -2, 1, 0, ChangeFlags());
    agentWork(at(2024, 5, 22, 23), at(2024, 5, 23, 1), at(2024, 5, 23, 1));
    agentWork(at(2024, 6, 1, 8), std::nullopt, at(2024, 6, 1, 9));
    activeHour(6, 1);

    const Keys written = job.backfill();
    EXPECT_EQ(written, (Keys{key(5, 20), key(5, 21), key(5, 22), key(5, 23), key(6, 1)}));
    for (const std::string& day : written) {
        SCOPED_TRACE(day);
        EXPECT_EQ(places->places(day)->fingerprint, merged(day));
    }
    EXPECT_EQ(job.backfill(), Keys{});

    // A new sample moves the day's fingerprint; the span form looks at its days only.
    events->recordWindowSample("Editor", "com.example.editor", "notes.md", std::nullopt, std::nullopt, std::nullopt,
                               false, instant(at(2024, 5, 20, 9, 6)));
    changes->record("/home/me/proj", "src/c.c", at(2024, 5, 21, 11), false, 1, 0, 0, ChangeFlags());
    EXPECT_EQ(job.backfill(key(5, 21), key(5, 25)), Keys{key(5, 21)});
    EXPECT_EQ(job.backfill(key(5, 25), key(5, 21)), Keys{});
    EXPECT_EQ(job.backfill(), Keys{key(5, 20)});
    EXPECT_THROW(job.backfill(key(5, 21), "2024-05-32"), DayRecordError);

    // The form before a day leaves that day, today among the young ones, for later.
    changes->record("/home/me/proj", "src/d.c", at(2024, 5, 20, 11), false, 1, 0, 0, ChangeFlags());
    events->recordWindowSample("Editor", "com.example.editor", "today.md", std::nullopt, std::nullopt, std::nullopt,
                               false, instant(at(2024, 6, 1, 9, 6)));
    EXPECT_EQ(job.backfillBefore(key(5, 20)), Keys{});
    EXPECT_EQ(job.backfillBefore(key(6, 1)), Keys{key(5, 20)});
    EXPECT_NE(places->places(key(6, 1))->fingerprint, merged(key(6, 1)));
    EXPECT_EQ(job.backfill(), Keys{key(6, 1)});
    EXPECT_THROW(job.backfillBefore("2024-05-32"), DayRecordError);
}

TEST_F(DayPlacesJobTest, ACurrentRecordIsSkippedAnOlderOrUnprintedOneRewritten) {
    for (int day : {6, 7, 8}) activeHour(5, day);
    ASSERT_TRUE(job.write(key(5, 6)));
    DayPlaces older = *job.write(key(5, 7));
    older.schema = 2;
    places->store(older, key(5, 7));
    DayPlaces unprinted = *job.write(key(5, 8));
    unprinted.fingerprint.reset();
    places->store(unprinted, key(5, 8));
    const std::optional<int64_t> writtenAt = updatedAt(key(5, 6));
    clock->advance(std::chrono::seconds(60));

    EXPECT_EQ(job.backfill(), (Keys{key(5, 7), key(5, 8)}));
    EXPECT_EQ(updatedAt(key(5, 6)), writtenAt);
    EXPECT_EQ(places->places(key(5, 7))->schema, 3);
    EXPECT_TRUE(places->places(key(5, 8))->fingerprint);
}

TEST_F(DayPlacesJobTest, YoungDaysWithoutRowsLoseTheirRecordOlderDaysKeepIt) {
    activeHour(5, 20);
    activeHour(5, 31);
    EXPECT_EQ(job.backfill(), (Keys{key(5, 20), key(5, 31)}));
    // Today has neither rows nor a record: skipped without a line.
    EXPECT_FALSE(places->places(key(6, 1)));

    // History cleared on yesterday, and the old day's rows purged.
    events->deleteEvents(key(5, 31));
    events->deleteEvents(key(5, 20));
    testing::ScopedLogRecording recording;
    EXPECT_EQ(job.backfill(), Keys{});
    EXPECT_FALSE(places->places(key(5, 31)));
    EXPECT_TRUE(places->places(key(5, 20)));
    EXPECT_EQ(recording.sink->messages(), Keys{"2024-05-31 has no rows left; dropped its stale places record"});
}

TEST_F(DayPlacesJobTest, AnOlderDayWithOnlyAgentWorkKeepsItsRecordOrGetsOneFromTheWork) {
    // 29 May: built from its rows, then the events purged while the agent work stays.
    activeHour(5, 29);
    agentWork(at(2024, 5, 29, 9, 30), at(2024, 5, 29, 10), at(2024, 5, 29, 10));
    ASSERT_EQ(job.backfill(), Keys{key(5, 29)});
    const DayPlaces built = *places->places(key(5, 29));
    events->deleteEvents(key(5, 29));
    clock->advance(std::chrono::seconds(60));
    const std::optional<int64_t> writtenAt = updatedAt(key(5, 29));

    EXPECT_EQ(job.write(key(5, 29)), std::nullopt);
    EXPECT_EQ(job.backfill(), Keys{});
    EXPECT_EQ(places->places(key(5, 29)), built);
    EXPECT_EQ(updatedAt(key(5, 29)), writtenAt);

    // A context row of the day that does not read (and that no fingerprint counts): the
    // backfill still passes the day, so it reads none of its rows; write does read them.
    sql("INSERT INTO events (ts, kind, source, samples) VALUES (?, 'wifi', 'wifi', 'many')", {at(2024, 5, 29, 11)});
    EXPECT_EQ(job.backfill(), Keys{});
    EXPECT_THROW(job.write(key(5, 29)), DatabaseError);
    sql("DELETE FROM events WHERE samples = 'many'");

    // 28 May: agent work alone and no record yet.
    agentWork(at(2024, 5, 28, 14), at(2024, 5, 28, 15), at(2024, 5, 28, 15));
    EXPECT_EQ(job.backfill(), Keys{key(5, 28)});
    const std::optional<DayPlaces> fromWork = places->places(key(5, 28));
    ASSERT_TRUE(fromWork);
    EXPECT_EQ(fromWork->totals.agentCoverageSeconds, 3600);
    EXPECT_EQ(fromWork->fingerprint, merged(key(5, 28)));
    EXPECT_EQ(job.backfill(), Keys{});
}

// Changes to agent work that move no count and no greatest moment of its quarter hour: the
// record is written again, as its rows build it now.
TEST_F(DayPlacesJobTest, AnAgentEndCutBackOrExchangedInItsQuarterHourRewritesTheDay) {
    activeHour(5, 20);
    agents->record(AgentWork(std::nullopt, "claude", "/home/me/proj", "a", at(2024, 5, 20, 9, 5), at(2024, 5, 20, 9, 50),
                             at(2024, 5, 20, 9, 50), 1));
    agents->record(AgentWork(std::nullopt, "claude", "/home/me/lib", "b", at(2024, 5, 20, 9, 10), at(2024, 5, 20, 9, 40),
                             at(2024, 5, 20, 9, 40), 1));
    ASSERT_EQ(job.backfill(), Keys{key(5, 20)});
    auto ends = [&](int64_t a, int64_t b) {
        sql("UPDATE agent_work SET end_ts = CASE session_id WHEN 'a' THEN ?1 ELSE ?2 END, "
            "last_ts = CASE session_id WHEN 'a' THEN ?1 ELSE ?2 END",
            {a, b});
    };
    struct Write {
        const char* what;
        std::function<void()> write;
    };
    const Write writes[] = {
        {"an end cut back under another", [&] { ends(at(2024, 5, 20, 9, 50), at(2024, 5, 20, 9, 20)); }},
        {"two ends exchanged", [&] { ends(at(2024, 5, 20, 9, 20), at(2024, 5, 20, 9, 50)); }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.what);
        const DayPlaces before = *places->places(key(5, 20));
        write.write();
        EXPECT_EQ(job.backfill(), Keys{key(5, 20)});
        const std::optional<DayPlaces> rewritten = places->places(key(5, 20));
        ASSERT_TRUE(rewritten);
        EXPECT_NE(rewritten->agents, before.agents);
        EXPECT_EQ(rewritten->fingerprint, merged(key(5, 20)));
        EXPECT_EQ(rewritten, job.write(key(5, 20)));
        EXPECT_EQ(job.backfill(), Keys{});
    }
}

TEST_F(DayPlacesJobTest, AFailingDayIsLoggedAndSkippedThenTheFirstFailureThrown) {
    for (int day : {20, 21, 22, 23, 24}) activeHour(5, day);
    sql("CREATE TRIGGER refuse_third BEFORE INSERT ON day_places WHEN NEW.date = '2024-05-22' "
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
    for (int day : {20, 21, 23, 24}) EXPECT_TRUE(places->places(key(5, day))) << day;
    EXPECT_FALSE(places->places(key(5, 22)));
    EXPECT_EQ(recording.sink->messages(LogLevel::error), Keys{"Day places for 2024-05-22 not written: <private>"});
    EXPECT_EQ(recording.sink->messages(LogLevel::notice), Keys{"Rolled up places for 4 day(s) before the purge"});

    sql("DROP TRIGGER refuse_third");
    EXPECT_EQ(job.backfill(), Keys{key(5, 22)});
}

TEST_F(DayPlacesJobTest, RowsOfARootOnAnUnpluggedVolumeKeepCounting) {
    activeHour(5, 20);
    changes->record("/media/me/usb/proj", "src/a.c", at(2024, 5, 20, 9, 15), false, 6, 0, 0, ChangeFlags());
    const std::optional<DayPlaces> kept = job.write(key(5, 20));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->changes.here, 6);
    EXPECT_EQ(kept->totals.changes, 6);
    ASSERT_FALSE(kept->changes.named().empty());

    // The same rows once the volume counts as mounted (the root is then gone for good).
    auto mounted = std::make_shared<MountTable>(
        std::vector<MountTable::Mount>{{"/", "ext4"}, {"/media/me/usb", "vfat"}}, "/home/me");
    DayPlacesJob live = makeJob(keepingUnmounted(mounted));
    EXPECT_EQ(live.write(key(5, 20))->changes.here, 0);
}

TEST_F(DayPlacesJobTest, NothingToDoWithoutRowsOrRecords) {
    testing::ScopedLogRecording recording;
    EXPECT_EQ(job.backfill(), Keys{});
    events->insert(Event{{}, at(2024, 5, 6, 8), EventKind::power, "power", std::nullopt, "{}", {}, 1});
    EXPECT_EQ(job.backfill(), Keys{});
    EXPECT_EQ(places->count(), 0);
    EXPECT_TRUE(recording.sink->messages().empty());
}

TEST_F(DayPlacesJobTest, StoresInAnotherCalendarAreRefused) {
    auto elsewhere = std::make_shared<AgentWorkStore>(database, Calendar::inTimeZone("Asia/Kolkata"));
    EXPECT_THROW(DayPlacesJob(events, changes, elsewhere, places, clock, calendar), std::invalid_argument);
    EXPECT_THROW(DayPlacesJob(events, changes, agents, places, clock, Calendar::inTimeZone("UTC")), std::invalid_argument);
}

}  // namespace
}  // namespace morrowlake
