#include "Access/AccessLogStore.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "Access/AccessJSON.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::ScopedLogRecording;
using testing::TemporaryDirectory;

class AccessLogStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'700'000'000)));
    AccessLogStore store{*database, clock};

    int64_t minimumID() const {
        return database->read(
            [](Connection& db) { return db.value<int64_t>("SELECT MIN(id) FROM access_log").value_or(0); });
    }
};

TEST_F(AccessLogStoreTest, RecordsStoreTheCleanedValues) {
    struct Case {
        std::string client;
        std::string action;
        std::optional<std::string> detail;
        std::optional<int64_t> rows;
        std::string storedAction;
        std::optional<std::string> storedDetail;
    };
    const std::string long301 = std::string(300, 'd') + "X";
    const std::string action81 = std::string(80, 'a') + "Z";
    const std::string client = std::string(500, 'c');
    const std::vector<Case> cases = {
        {"mcp", "morrowlake_overview", std::nullopt, std::nullopt, "morrowlake_overview", std::nullopt},
        {"http", "listDays", "from=a\nto=b", 3, "listDays", "from=a to=b"},
        // Every control character becomes a space: C0 (tab, CR, ESC), DEL and C1 (U+0085, U+009B).
        {"http", "x", std::string("a\tb\rc\x1b[31md\x7f" "e\xc2\x85" "f\xc2\x9bg"), 0, "x", "a b c [31md e f g"},
        {"http", "x", "café ⁠é", std::nullopt, "x", "café ⁠é"},  // U+00E9 and U+2060 stay
        {"http", action81, long301, 1, std::string(80, 'a'), std::string(300, 'd')},
        {client, "x", "", std::nullopt, "x", ""},
        // Characters as the user perceives them: 299 letters and one flag of two code points fit.
        {"http", "x", std::string(299, 'e') + "🇩🇪" + "more", std::nullopt, "x", std::string(299, 'e') + "🇩🇪"},
    };
    int64_t ts = 1'700'000'000;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.detail.value_or("(none)"));
        store.record(row.client, row.action, row.detail, row.rows);
        const AccessLogEntry entry = store.recent(1).at(0);
        EXPECT_EQ(entry.client, row.client);
        EXPECT_EQ(entry.action, row.storedAction);
        EXPECT_EQ(entry.detail, row.storedDetail);
        EXPECT_EQ(entry.rows, row.rows);
        EXPECT_EQ(entry.ts, ts);
        clock->advance(std::chrono::seconds(1));
        ++ts;
    }
}

TEST_F(AccessLogStoreTest, TheStampIsTheWholeSecondTowardZero) {
    clock->set(Instant(std::chrono::milliseconds(1'700'000'000'900)));
    store.record("mcp", "a", std::nullopt, std::nullopt);
    EXPECT_EQ(store.recent(1).at(0).ts, 1'700'000'000);
    EXPECT_EQ(store.recent(1).at(0).date(), Instant(std::chrono::seconds(1'700'000'000)));
}

TEST_F(AccessLogStoreTest, TheTableKeepsTheNewestFiveHundred) {
    for (int i = 0; i < 501; ++i) store.record("mcp", "a", std::to_string(i), i);
    EXPECT_EQ(store.count(), 500);
    EXPECT_EQ(minimumID(), 2);  // the first row went
    EXPECT_EQ(store.recent(1000).size(), 500u);
    EXPECT_EQ(store.recent(1000).back().detail, "1");
}

TEST_F(AccessLogStoreTest, RecentOrdersByTimeThenIDAndAlwaysGivesOne) {
    EXPECT_TRUE(store.recent(0).empty());
    store.record("a", "first", std::nullopt, std::nullopt);
    store.record("b", "second", std::nullopt, std::nullopt);  // same second
    clock->set(Instant(std::chrono::seconds(1'600'000'000)));
    store.record("c", "older", std::nullopt, std::nullopt);  // a clock set back sorts by ts
    std::vector<std::string> actions;
    for (const AccessLogEntry& entry : store.recent(10)) actions.push_back(entry.action);
    EXPECT_EQ(actions, (std::vector<std::string>{"second", "first", "older"}));
    for (int64_t limit : {0, -3, 1}) {
        ASSERT_EQ(store.recent(limit).size(), 1u);
        EXPECT_EQ(store.recent(limit)[0].action, "second");
    }
    EXPECT_EQ(AccessLogStore::recent(*database, 2).size(), 2u);
}

TEST_F(AccessLogStoreTest, ClearCountsWhatWentAndIDsKeepGrowing) {
    for (int i = 0; i < 3; ++i) store.record("mcp", "a", std::nullopt, std::nullopt);
    EXPECT_EQ(store.clear(), 3);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.clear(), 0);
    store.record("mcp", "b", std::nullopt, std::nullopt);
    EXPECT_EQ(store.recent(1).at(0).id, 4);
}

TEST_F(AccessLogStoreTest, WithoutTheTableRecordOnlyLogsCountFailsRecentIsEmpty) {
    database->write([](Connection& db) { db.execute("DROP TABLE access_log"); });
    ScopedLogRecording log;
    store.record("mcp", "a", "detail", 1);
    ASSERT_EQ(log.sink->records().size(), 1u);
    const LogRecord record = log.sink->records()[0];
    EXPECT_EQ(record.category, "access");
    EXPECT_EQ(record.level, LogLevel::error);
    EXPECT_EQ(record.format, "Could not write the access log: %{private}s");
    EXPECT_EQ(record.message, "Could not write the access log: <private>");
    EXPECT_THROW(store.count(), DatabaseError);
    EXPECT_TRUE(store.recent(5).empty());
    EXPECT_TRUE(AccessLogStore::recent(*database, 5).empty());
}

TEST_F(AccessLogStoreTest, AFailedTrimRollsTheInsertBack) {
    // A trigger that refuses deletes makes the second statement fail.
    database->write([](Connection& db) {
        db.execute("CREATE TRIGGER refuse BEFORE DELETE ON access_log BEGIN SELECT RAISE(ABORT, 'no'); END");
    });
    for (int i = 0; i < 500; ++i) store.record("mcp", "a", std::nullopt, std::nullopt);
    ScopedLogRecording log;
    store.record("mcp", "b", std::nullopt, std::nullopt);
    EXPECT_EQ(log.sink->records().size(), 1u);
    EXPECT_EQ(store.count(), 500);
    EXPECT_EQ(store.recent(1).at(0).action, "a");
}

TEST_F(AccessLogStoreTest, EntriesRoundTripThroughJSON) {
    const AccessLogEntry full{7, 1'700'000'000, "mcp", "morrowlake_search", "q=x", 2};
    const AccessLogEntry bare{8, 1, "http", "mcp", std::nullopt, std::nullopt};
    EXPECT_EQ(AccessJSON::dump(full.json(), false),
              R"({"action":"morrowlake_search","client":"mcp","detail":"q=x","id":7,"rows":2,"ts":1700000000})");
    EXPECT_EQ(AccessJSON::dump(bare.json(), false), R"({"action":"mcp","client":"http","id":8,"ts":1})");
    EXPECT_EQ(AccessLogEntry::fromJSON(full.json()), full);
    EXPECT_EQ(AccessLogEntry::fromJSON(bare.json()), bare);
    EXPECT_THROW(AccessLogEntry::fromJSON(nlohmann::json::parse(R"({"id":1,"ts":1,"client":"x"})")),
                 AccessJSON::DecodingError);
}

class AccessLogStoreFileTest : public ::testing::Test {
protected:
    TemporaryDirectory folder;
    std::filesystem::path url = folder / "morrowlake.sqlite";
    DatabaseKey key = DatabaseKey::random();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'700'000'000)));
};

TEST_F(AccessLogStoreFileTest, OpeningNeverCreatesAFileAndRefusesAWrongKey) {
    EXPECT_THROW(AccessLogStore store(url, key, clock), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(url));

    Database::open(url, key);
    try {
        AccessLogStore store(url, DatabaseKey::random(), clock);
        ADD_FAILURE() << "opened with a wrong key";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_NOTADB) << error.what();
    }
    AccessLogStore opened(url, key, clock);
    opened.record("mcp", "a", std::nullopt, std::nullopt);
    EXPECT_EQ(opened.count(), 1);

    const std::filesystem::path plaintext = folder / "plain.sqlite";
    Database::open(plaintext, std::nullopt);
    AccessLogStore unkeyed(plaintext, std::nullopt, clock);
    unkeyed.record("mcp", "a", std::nullopt, std::nullopt);
    EXPECT_EQ(unkeyed.count(), 1);
}

TEST_F(AccessLogStoreFileTest, ThePoolAndASingleConnectionWritingAtOnceKeepFiveHundred) {
    auto application = Database::open(url, key);
    AccessLogStore app(*application, clock);
    AccessLogStore tool(url, key, clock);
    std::thread first([&] {
        for (int i = 0; i < 400; ++i) app.record("http", "a", std::nullopt, std::nullopt);
    });
    std::thread second([&] {
        for (int i = 0; i < 400; ++i) tool.record("mcp", "b", std::nullopt, std::nullopt);
    });
    first.join();
    second.join();
    EXPECT_EQ(app.count(), 500);
    EXPECT_EQ(tool.count(), 500);
    const int64_t maximum = application->read(
        [](Connection& db) { return db.value<int64_t>("SELECT MAX(id) FROM access_log").value_or(0); });
    EXPECT_EQ(maximum, 800);  // no write was lost to a busy database
}

}  // namespace
}  // namespace morrowlake
