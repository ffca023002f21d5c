#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Core/Days/DayStats.hpp"
#include "Support/AccessFixtures.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

const std::string noStatsNote = "No statistics are available for this day; this does not establish zero activity.";
const std::string dayLiveNote = "Statistics computed from the current raw rows.";
const std::string purgedNote =
    "No raw events remain for this day — they are purged after the raw-retention window (14 days by default, "
    "configurable). The statistics and places stay.";
const std::string digestJSON =
    R"({"day_note":"n","threads":[{"thread_id":"t-1","name":"Secret thread","summary":"s","intensity":2,)"
    R"("evidence":["e"],"status":"paused"}]})";

// A saved day whose statistics name an application and a folder.
DayStats savedStats() {
    DayStats stats;
    stats.activeMinutes = 90;
    stats.activeMinutesByHour[9] = 50;
    stats.activeMinutesByHour[14] = 50;
    stats.sessions = 2;
    stats.topApps = {{"Secret Editor", "org.secret.editor", 60}, {"Terminal", "", 30}};
    stats.topDirectories = {{"secret-project/src", 12}};
    stats.promptCounts = {{"claude", 3}};
    stats.fileChanges = 12;
    return stats;
}

class AccessQueriesDayTest : public ::testing::Test {
protected:
    AccessFixture fixture;

    AccessDayDetail day(const ExternalAccessSettings& consent, std::string_view date,
                        std::optional<int64_t> limit = std::nullopt) const {
        return fixture.queries(consent).day(date, limit);
    }
    void windows(int count, int64_t from) {
        fixture.database->write([&](Connection& db) {
            for (int i = 0; i < count; ++i) {
                db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) "
                           "VALUES (?, 'window', 'x11', ?, ?, 3)",
                           {from + 60 * i, R"({"app":"Secret Editor","title":"secret-project/notes.md"})",
                            from + 60 * i + 40});
            }
        });
    }
};

TEST_F(AccessQueriesDayTest, ADayWithNothingStoredIsMissing) {
    AccessDayDetail detail = day(AccessFixture::on(), "2024-03-01");
    EXPECT_EQ(detail, AccessDayDetail(2, "2024-03-01", "missing", std::nullopt, std::nullopt, std::nullopt, {},
                                      std::nullopt, std::vector<AccessEvent>{}, 0, false, {noStatsNote}, {}));
    EXPECT_EQ(AccessJSON::string(detail),
              R"({"date":"2024-03-01","event_count":0,"events":[],"events_truncated":false,"notes":[")" + noStatsNote +
                  R"("],"omitted":[],"schema_version":2,"status":"missing","threads":[]})");
}

// The four mixes of the day's scopes on one stored day with saved statistics and no events.
TEST_F(AccessQueriesDayTest, EachPartStaysBehindItsScope) {
    fixture.storeDay({.date = "2024-03-01", .status = "done", .dayNote = "n", .activeMinutes = 80, .model = "m1",
                      .digestJSON = digestJSON, .statsJSON = savedStats().jsonString()});
    const AccessDayDetail all = day(AccessFixture::on(), "2024-03-01");
    EXPECT_EQ(all.status, "done");
    EXPECT_EQ(all.model, "m1");
    EXPECT_EQ(all.dayNote, "n");
    ASSERT_EQ(all.threads.size(), 1u);
    EXPECT_EQ(all.threads[0].status, "paused");
    EXPECT_EQ(all.activeMinutes, 90);  // the larger of the row's and the saved statistics'
    ASSERT_TRUE(all.stats);
    EXPECT_EQ(*all.stats, AccessDayStats("2024-03-01", savedStats(), false));
    EXPECT_EQ(all.stats->peakHour, 9);
    EXPECT_EQ(all.eventCount, 0);
    EXPECT_EQ(all.notes, std::vector<std::string>{purgedNote});
    EXPECT_TRUE(all.omitted.empty());

    ExternalAccessSettings none = AccessFixture::on();
    none.digests = none.stats = none.rawEvents = false;
    const AccessDayDetail withheld = day(none, "2024-03-01");
    EXPECT_EQ(withheld, AccessDayDetail(2, "2024-03-01", "done", "m1", std::nullopt, std::nullopt, {}, std::nullopt,
                                        std::nullopt, std::nullopt, false, {}, {"digests", "stats", "raw_events"}));

    const AccessDayDetail noDigests = day(AccessFixture::without(AccessScope::digests), "2024-03-01");
    EXPECT_FALSE(noDigests.dayNote);
    EXPECT_TRUE(noDigests.threads.empty());
    EXPECT_TRUE(noDigests.stats);
    EXPECT_EQ(noDigests.omitted, std::vector<std::string>{"digests"});

    const AccessDayDetail noStats = day(AccessFixture::without(AccessScope::stats), "2024-03-01");
    EXPECT_FALSE(noStats.activeMinutes);
    EXPECT_FALSE(noStats.stats);
    EXPECT_EQ(noStats.dayNote, "n");
    EXPECT_EQ(noStats.notes, std::vector<std::string>{purgedNote});
    EXPECT_EQ(noStats.omitted, std::vector<std::string>{"stats"});

    const AccessDayDetail noRaw = day(AccessFixture::without(AccessScope::rawEvents), "2024-03-01");
    EXPECT_FALSE(noRaw.events);
    EXPECT_FALSE(noRaw.eventCount);
    EXPECT_TRUE(noRaw.notes.empty());
    EXPECT_EQ(noRaw.omitted, std::vector<std::string>{"raw_events"});
}

TEST_F(AccessQueriesDayTest, ARowWithoutStatisticsOrDigestGivesTheNotesInOrder) {
    fixture.storeDay({.date = "2024-03-02", .activeMinutes = 42, .digestJSON = "{not json"});
    const AccessDayDetail detail = day(AccessFixture::on(), "2024-03-02");
    EXPECT_EQ(detail.status, "pending");
    EXPECT_TRUE(detail.threads.empty());
    EXPECT_EQ(detail.activeMinutes, 42);
    EXPECT_FALSE(detail.stats);
    EXPECT_EQ(detail.notes, (std::vector<std::string>{noStatsNote, purgedNote}));
}

TEST_F(AccessQueriesDayTest, EventsAreCountedWholeAndListedUpToTheLimit) {
    windows(250, fixture.at(2024, 4, 4, 9));
    fixture.insert(EventKind::wifi, "wifi", fixture.at(2024, 4, 4, 10), "home", R"({"ssid":"home"})");
    fixture.insert(EventKind::window, "x11", fixture.at(2024, 4, 5), std::nullopt, R"({"app":"A","title":"t"})");
    struct Case {
        std::optional<int64_t> limit;
        size_t listed;
        bool truncated;
    };
    for (const Case& row : std::vector<Case>{{std::nullopt, 200, true}, {0, 1, true}, {-4, 1, true},
                                             {250, 250, false}, {2000, 250, false}}) {
        SCOPED_TRACE(row.limit ? std::to_string(*row.limit) : "absent");
        const AccessDayDetail detail = day(AccessFixture::on(), "2024-04-04", row.limit);
        ASSERT_TRUE(detail.events);
        EXPECT_EQ(detail.events->size(), row.listed);
        EXPECT_EQ(detail.eventCount, 250);
        EXPECT_EQ(detail.eventsTruncated, row.truncated);
        EXPECT_EQ(detail.events->front().ts, fixture.at(2024, 4, 4, 9));
        EXPECT_EQ(detail.events->back().ts, fixture.at(2024, 4, 4, 9) + 60 * static_cast<int64_t>(row.listed - 1));
    }
    // Raw rows make the statistics live; the day had no row, so no purge note.
    const AccessDayDetail detail = day(AccessFixture::on(), "2024-04-04");
    ASSERT_TRUE(detail.stats);
    EXPECT_TRUE(detail.stats->isLive);
    EXPECT_EQ(detail.notes, std::vector<std::string>{dayLiveNote});
    EXPECT_EQ(detail.status, "missing");

    const std::vector<Event> all = fixture.queries(AccessFixture::on()).dayEvents("2024-04-04");
    ASSERT_EQ(all.size(), 250u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; }));
    EXPECT_TRUE(fixture.queries(AccessFixture::on()).dayEvents("2024-02-30x").empty());
}

TEST_F(AccessQueriesDayTest, ABadDateIsRefusedAfterTheConsent) {
    EXPECT_THROW(day(AccessFixture::on(), "2024-02-30"), AccessError);
    try {
        day(AccessFixture::off(), "2024-02-30");
        FAIL();
    } catch (const AccessError& error) {
        EXPECT_EQ(error.kind(), AccessError::Kind::disabled);
    }
}

// Without place names the statistics keep their numbers; with raw events withheld too, no
// name or path of the fixture reaches the answer.
TEST_F(AccessQueriesDayTest, WithheldPlaceNamesLeaveNoNameInTheAnswer) {
    windows(30, fixture.at(2024, 4, 5, 9));
    fixture.storeDay({.date = "2024-03-01", .statsJSON = savedStats().jsonString()});
    ExternalAccessSettings consent = AccessFixture::without(AccessScope::places);
    consent.rawEvents = false;
    consent.digests = false;
    for (const char* date : {"2024-03-01", "2024-04-05"}) {
        SCOPED_TRACE(date);
        const AccessDayDetail detail = day(consent, date);
        ASSERT_TRUE(detail.stats);
        EXPECT_EQ(detail.omitted, (std::vector<std::string>{"place_names", "digests", "raw_events"}));
        const std::string json = AccessJSON::string(detail);
        for (const char* name : {"Secret", "secret", "org.", "Terminal", "notes.md"}) {
            EXPECT_EQ(json.find(name), std::string::npos) << name << " in " << json;
        }
    }
    const AccessDayDetail saved = day(consent, "2024-03-01");
    EXPECT_EQ(saved.stats->topApps,
              (std::vector<AccessAppStat>{{"app 1", "", 60}, {"app 2", "", 30}}));
    EXPECT_EQ(saved.stats->topDirectories, (std::vector<AccessDirectoryStat>{{"folder 1", 12}}));
    EXPECT_EQ(saved.stats->fileChanges, 12);
}

}  // namespace
}  // namespace morrowlake
