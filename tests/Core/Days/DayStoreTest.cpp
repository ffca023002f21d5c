#include "Core/Days/DayStore.hpp"

#include <gtest/gtest.h>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Days/DayRecordError.hpp"

namespace morrowlake {
namespace {

class DayStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'700'000'000)));
    DayStore store{database, clock};

    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void advance(int64_t seconds) { clock->advance(std::chrono::seconds(seconds)); }
    DayRecord row(const std::string& key) { return *store.day(key); }

    static DayStats statsWith(int64_t minutes) {
        DayStats stats;
        stats.activeMinutes = minutes;
        stats.fingerprint = DayFingerprint{1, 2, 3, 0};
        return stats;
    }
    static DayDigest digest(const std::string& note) {
        return DayDigest{{ThreadEntry{"t", "Docs", "Wrote", 2, {"q"}, ThreadStatus::active}}, note};
    }
};

TEST_F(DayStoreTest, RowsAreDecodedByColumn) {
    sql("INSERT INTO days (date, status, attempts, active_minutes) VALUES ('2024-05-01', 'archived', 2, NULL)");
    sql("INSERT INTO days (date, status, model, active_minutes, stats_json) VALUES ('2024-05-02', 'done', 'm', 30, '{}')");
    sql("INSERT INTO days (date, status) VALUES ('2024-05-03', 'failed')");

    // An unknown status word reads as pending everywhere and is listed under none.
    EXPECT_EQ(row("2024-05-01").status, DayStatus::pending);
    EXPECT_EQ(store.days("2024-05-01", "2024-05-01").front().status, DayStatus::pending);
    EXPECT_EQ(store.summaries("2024-05-01", "2024-05-01").front().status, DayStatus::pending);
    EXPECT_EQ(store.statuses({"2024-05-01"}).at("2024-05-01"), DayStatus::pending);
    for (DayStatus status : DayStatus::allCases()) {
        const std::vector<std::string> keys = store.dayKeys(status);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "2024-05-01"), 0) << status.rawValue();
    }
    EXPECT_EQ(store.dayKeys(DayStatus::done), std::vector<std::string>{"2024-05-02"});
    EXPECT_EQ(store.dayKeys(DayStatus::failed), std::vector<std::string>{"2024-05-03"});

    // A summary has 0 where the record has no active minutes.
    EXPECT_FALSE(row("2024-05-01").activeMinutes);
    EXPECT_EQ(store.summaries("2024-05-01", "2024-05-01").front().activeMinutes, 0);
    EXPECT_EQ(row("2024-05-01").attempts, 2);
    EXPECT_EQ(store.summaries("2024-05-02", "2024-05-02").front(),
              (DaySummary{"2024-05-02", DayStatus::done, 30, "m", "{}"}));
    EXPECT_EQ(store.summaries("2024-05-02", "2024-05-02").front().stats()->schema, 1);
    EXPECT_FALSE(store.day("2024-06-01"));
}

TEST_F(DayStoreTest, RangesAndRecentDays) {
    for (const char* key : {"2024-05-03", "2024-05-01", "2024-05-02"}) store.ensureRow(key, DayStatus::pending);
    auto dates = [](const std::vector<DayRecord>& records) {
        std::vector<std::string> keys;
        for (const DayRecord& record : records) keys.push_back(record.id());
        return keys;
    };
    EXPECT_EQ(dates(store.days("2024-05-01", "2024-05-02")), (std::vector<std::string>{"2024-05-01", "2024-05-02"}));
    EXPECT_EQ(dates(store.days("2024-05-02", "2024-05-02")), std::vector<std::string>{"2024-05-02"});
    EXPECT_TRUE(store.days("2024-05-03", "2024-05-01").empty());
    EXPECT_EQ(dates(store.recentDays(2)), (std::vector<std::string>{"2024-05-03", "2024-05-02"}));
    EXPECT_TRUE(store.recentDays(0).empty());
    EXPECT_EQ(store.recentDays(-1).size(), 3u);
}

TEST_F(DayStoreTest, StatusesOfTheGivenDays) {
    EXPECT_TRUE(store.statuses({}).empty());
    store.markDone("2024-05-01", DayDigest::empty(), "m", std::nullopt, std::nullopt);
    EXPECT_EQ(store.statuses({"2024-05-01", "2024-05-02"}),
              (std::map<std::string, DayStatus>{{"2024-05-01", DayStatus::done}, {"2024-05-02", DayStatus::pending}}));
}

TEST_F(DayStoreTest, StatisticsAreWrittenAloneAndReadWhenTheyDecode) {
    // On a new row: pending, no attempts, created when updated.
    store.setStats(statsWith(42), "2024-05-01");
    DayRecord fresh = row("2024-05-01");
    EXPECT_EQ(fresh.status, DayStatus::pending);
    EXPECT_EQ(fresh.attempts, 0);
    EXPECT_EQ(fresh.createdAt, 1'700'000'000);
    EXPECT_EQ(fresh.updatedAt, fresh.createdAt);
    EXPECT_EQ(store.stats("2024-05-01"), statsWith(42));
    EXPECT_EQ(fresh.stats(), statsWith(42));

    // On a finished row only the statistics and the update time change.
    sql("UPDATE days SET status = 'done', attempts = 3, day_note = 'n', model = 'm' WHERE date = '2024-05-01'");
    const DayRecord before = row("2024-05-01");
    advance(60);
    store.setStats(statsWith(50), "2024-05-01");
    DayRecord after = row("2024-05-01");
    EXPECT_EQ(after.status, DayStatus::done);
    EXPECT_EQ(after.attempts, 3);
    EXPECT_EQ(after.updatedAt, 1'700'000'060);
    after.statsJSON = before.statsJSON;
    after.updatedAt = before.updatedAt;
    EXPECT_EQ(after, before);

    // Text that does not decode: listed as present, read as none.
    sql("INSERT INTO days (date, status, stats_json) VALUES ('2024-05-02', 'pending', '{\"apps\":3}')");
    store.setStats(statsWith(7), "2024-05-03");
    EXPECT_EQ(store.dayKeysWithStats(), (std::set<std::string>{"2024-05-01", "2024-05-02", "2024-05-03"}));
    EXPECT_FALSE(store.stats("2024-05-02"));
    EXPECT_FALSE(row("2024-05-02").stats());
    EXPECT_FALSE(store.stats("2024-06-01"));
    const std::map<std::string, DayStats> range = store.stats("2024-05-01", "2024-05-03");
    EXPECT_EQ(range, (std::map<std::string, DayStats>{{"2024-05-01", statsWith(50)}, {"2024-05-03", statsWith(7)}}));
}

TEST_F(DayStoreTest, TheDigestLifeCycle) {
    // Attempts count from a new row; markDone keeps the count, markFailed too.
    EXPECT_EQ(store.recordAttempt("2024-05-01"), 1);
    EXPECT_EQ(store.recordAttempt("2024-05-01"), 2);
    store.markDone("2024-05-01", digest("first"), "model-a", 300, 1'714'550'000);
    DayRecord done = row("2024-05-01");
    EXPECT_EQ(done.status, DayStatus::done);
    EXPECT_EQ(done.attempts, 2);
    EXPECT_EQ(done.dayNote, "first");
    EXPECT_EQ(done.digest(), digest("first"));
    EXPECT_EQ(done.activeMinutes, 300);
    EXPECT_EQ(done.eventsMaxTs, 1'714'550'000);

    // Absent values are written as NULL over stored ones.
    store.markDone("2024-05-01", digest("second"), "model-b", std::nullopt, std::nullopt);
    done = row("2024-05-01");
    EXPECT_FALSE(done.activeMinutes);
    EXPECT_FALSE(done.eventsMaxTs);
    EXPECT_EQ(done.model, "model-b");

    // A new row from markDone or markFailed starts at one attempt.
    store.markDone("2024-05-02", DayDigest::empty(), "m", 10, std::nullopt);
    EXPECT_EQ(row("2024-05-02").attempts, 1);
    store.markFailed("2024-05-03", std::nullopt);
    EXPECT_EQ(row("2024-05-03").attempts, 1);
    EXPECT_EQ(row("2024-05-03").status, DayStatus::failed);

    // markFailed keeps the stored model unless it is given one.
    store.markFailed("2024-05-01", std::nullopt);
    EXPECT_EQ(row("2024-05-01").model, "model-b");
    EXPECT_EQ(row("2024-05-01").status, DayStatus::failed);
    EXPECT_EQ(row("2024-05-01").attempts, 2);
    store.markFailed("2024-05-01", std::string("model-c"));
    EXPECT_EQ(row("2024-05-01").model, "model-c");

    // storeDigest changes the note and digest, never the status.
    store.storeDigest(digest("merged"), "2024-05-01");
    EXPECT_EQ(row("2024-05-01").status, DayStatus::failed);
    EXPECT_EQ(row("2024-05-01").dayNote, "merged");
    store.storeDigest(digest("new"), "2024-05-04");
    EXPECT_EQ(row("2024-05-04").status, DayStatus::pending);
    EXPECT_EQ(row("2024-05-04").attempts, 0);

    // A digest text that does not decode reads as none.
    sql("UPDATE days SET digest_json = '{\"threads\":[]}' WHERE date = '2024-05-04'");
    EXPECT_FALSE(row("2024-05-04").digest());
}

TEST_F(DayStoreTest, EnsureRowAndActiveMinutes) {
    store.ensureRow("2024-05-01", DayStatus::failed);
    const DayRecord made = row("2024-05-01");
    EXPECT_EQ(made.status, DayStatus::failed);
    EXPECT_EQ(made.attempts, 0);
    advance(100);
    store.ensureRow("2024-05-01", DayStatus::done);
    EXPECT_EQ(row("2024-05-01"), made);  // nothing changes, not even updated_at

    store.setActiveMinutes(300, "2024-05-01");
    EXPECT_EQ(row("2024-05-01").activeMinutes, 300);
    EXPECT_EQ(row("2024-05-01").status, DayStatus::failed);
    EXPECT_EQ(row("2024-05-01").updatedAt, 1'700'000'100);
    EXPECT_EQ(row("2024-05-01").createdAt, 1'700'000'000);
}

TEST_F(DayStoreTest, ClockReadingsAreWholeSecondsTowardZero) {
    clock->set(Instant(std::chrono::milliseconds(1'700'000'000'999)));
    store.setActiveMinutes(1, "2024-05-01");
    EXPECT_EQ(row("2024-05-01").createdAt, 1'700'000'000);
    clock->set(Instant(std::chrono::milliseconds(-1'500)));
    store.setActiveMinutes(2, "2024-05-01");
    EXPECT_EQ(row("2024-05-01").updatedAt, -1);
}

TEST_F(DayStoreTest, WritersRefuseWhatIsNotADayKey) {
    const char* bad[] = {"2024-02-30", "2023-02-29", "2024-13-01", "2024-5-1", "2024-05-01 ", "0000-01-01", "", "yesterday"};
    for (const char* key : bad) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(DayStore::isDayKey(key));
        EXPECT_THROW(store.setStats(statsWith(1), key), DayRecordError);
        EXPECT_THROW(store.ensureRow(key, DayStatus::pending), DayRecordError);
        EXPECT_THROW(store.storeDigest(DayDigest::empty(), key), DayRecordError);
        EXPECT_THROW(store.markDone(key, DayDigest::empty(), "m", 1, 1), DayRecordError);
        EXPECT_THROW(store.markFailed(key, std::nullopt), DayRecordError);
        EXPECT_THROW(store.recordAttempt(key), DayRecordError);
        EXPECT_THROW(store.setActiveMinutes(1, key), DayRecordError);
    }
    EXPECT_TRUE(store.recentDays(-1).empty());
    for (const char* key : {"2024-02-29", "2000-02-29", "9999-12-31", "0001-01-01"}) EXPECT_TRUE(DayStore::isDayKey(key)) << key;
    EXPECT_FALSE(DayStore::isDayKey("1900-02-29"));
}

TEST_F(DayStoreTest, AFailedWriteLeavesTheRowAsItWas) {
    store.setActiveMinutes(5, "2024-05-01");
    const DayRecord before = row("2024-05-01");
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON days BEGIN SELECT RAISE(ABORT, 'refused'); END");
    advance(10);
    EXPECT_THROW(store.recordAttempt("2024-05-01"), DatabaseError);
    EXPECT_THROW(store.setStats(statsWith(1), "2024-05-01"), DatabaseError);
    EXPECT_EQ(row("2024-05-01"), before);
}

}  // namespace
}  // namespace morrowlake
