#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Access/AccessJSON.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

class AccessQueriesEventsTest : public ::testing::Test {
protected:
    AccessEventsResponse page(std::optional<int64_t> limit, const std::optional<std::string>& cursor,
                              const std::optional<std::string>& kind = std::nullopt,
                              const std::optional<std::string>& source = std::nullopt,
                              const std::optional<std::string>& from = std::nullopt,
                              const std::optional<std::string>& to = std::nullopt) {
        return queries.events(kind, source, from, to, limit, cursor);
    }

    // Every page from the first on; the ids in the order returned.
    std::vector<int64_t> walk(int64_t limit, const std::optional<std::string>& kind = std::nullopt,
                              const std::optional<std::string>& source = std::nullopt) {
        std::vector<int64_t> ids;
        std::optional<std::string> cursor;
        for (int guard = 0; guard < 1000; ++guard) {
            AccessEventsResponse response = page(limit, cursor, kind, source);
            EXPECT_LE(static_cast<int64_t>(response.events.size()), limit);
            EXPECT_EQ(response.truncated, response.nextCursor.has_value());
            for (const AccessEvent& event : response.events) ids.push_back(event.id);
            if (!response.truncated) return ids;
            EXPECT_EQ(static_cast<int64_t>(response.events.size()), limit);
            EXPECT_EQ(*response.nextCursor,
                      std::to_string(response.events.back().ts) + "." + std::to_string(response.events.back().id));
            cursor = response.nextCursor;
        }
        ADD_FAILURE() << "the pages never ended";
        return ids;
    }

    static std::vector<int64_t> ids(const AccessEventsResponse& response) {
        std::vector<int64_t> result;
        for (const AccessEvent& event : response.events) result.push_back(event.id);
        return result;
    }

    AccessFixture fixture;
    AccessQueries queries = fixture.queries(AccessFixture::on());
};

TEST_F(AccessQueriesEventsTest, RowsSharingATimestampArePagedByIDWithoutRepeatOrGap) {
    const int64_t ts = fixture.at(2024, 4, 5, 9);
    const int64_t a = fixture.insert(EventKind::session, "presence", ts);
    const int64_t b = fixture.insert(EventKind::prompt, "claude", ts);
    const int64_t c = fixture.insert(EventKind::window, "editor", ts);

    AccessEventsResponse first = page(2, std::nullopt);
    EXPECT_EQ(ids(first), (std::vector<int64_t>{a, b}));
    EXPECT_TRUE(first.truncated);
    EXPECT_EQ(first.nextCursor, std::to_string(ts) + "." + std::to_string(b));

    AccessEventsResponse second = page(2, first.nextCursor);
    EXPECT_EQ(ids(second), std::vector<int64_t>{c});
    EXPECT_FALSE(second.truncated);
    EXPECT_FALSE(second.nextCursor);

    // Exactly a page's worth is not cut; one row more is.
    AccessEventsResponse whole = page(3, std::nullopt);
    EXPECT_EQ(ids(whole), (std::vector<int64_t>{a, b, c}));
    EXPECT_FALSE(whole.truncated);
    EXPECT_FALSE(whole.nextCursor);
}

TEST_F(AccessQueriesEventsTest, WalkingEveryPageYieldsEachRowOnceAtAnyLimit) {
    // 41 activity rows in runs of equal timestamps, and context rows between them.
    std::vector<int64_t> all, windows;
    const int64_t start = fixture.at(2024, 3, 24, 8);
    for (int i = 0; i < 41; ++i) {
        const int64_t ts = start + 600 * (i / 4);
        const EventKind kind = i % 3 == 0 ? EventKind::window : EventKind::session;
        const int64_t id = fixture.insert(kind, i % 2 == 0 ? "a" : "b", ts);
        all.push_back(id);
        if (kind == EventKind::window) windows.push_back(id);
        if (i % 5 == 0) fixture.insert(EventKind::vpn, "vpn", ts);
    }
    for (int64_t limit : {1, 2, 3, 4, 5, 40, 41, 42}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(walk(limit), all);
        EXPECT_EQ(walk(limit, "window"), windows);
        std::vector<int64_t> fromA = walk(limit, std::nullopt, "a");
        EXPECT_EQ(fromA.size(), 21u);
        EXPECT_EQ(std::set<int64_t>(fromA.begin(), fromA.end()).size(), fromA.size());
    }
}

TEST_F(AccessQueriesEventsTest, ARowStoredBetweenPagesBeforeTheCursorIsNotReturned) {
    const int64_t t = fixture.at(2024, 4, 5, 9);
    const int64_t first = fixture.insert(EventKind::session, "presence", t);
    const int64_t second = fixture.insert(EventKind::session, "presence", t + 10);
    const int64_t third = fixture.insert(EventKind::session, "presence", t + 20);

    AccessEventsResponse one = page(2, std::nullopt);
    EXPECT_EQ(ids(one), (std::vector<int64_t>{first, second}));
    // Stored after the first page: one older than the cursor (never returned), one at the
    // cursor's second with a larger id and one later (both sort after the cursor).
    fixture.insert(EventKind::session, "presence", t + 5);
    const int64_t tie = fixture.insert(EventKind::session, "presence", t + 10);
    const int64_t later = fixture.insert(EventKind::session, "presence", t + 30);

    AccessEventsResponse two = page(2, one.nextCursor);
    EXPECT_EQ(ids(two), (std::vector<int64_t>{tie, third}));
    AccessEventsResponse three = page(2, two.nextCursor);
    EXPECT_EQ(ids(three), std::vector<int64_t>{later});
    EXPECT_FALSE(three.truncated);
}

TEST_F(AccessQueriesEventsTest, DaysEndAtLocalMidnightAcrossClockChanges) {
    struct Day {
        const char* key;
        int year, month, day;
    };
    for (const Day& d : {Day{"2024-03-31", 2024, 3, 31}, Day{"2024-10-27", 2024, 10, 27}}) {
        SCOPED_TRACE(d.key);
        const int64_t dayStart = fixture.at(d.year, d.month, d.day);
        const int64_t nextStart = fixture.at(d.year, d.month, d.day + 1);
        fixture.insert(EventKind::session, "presence", dayStart - 1);
        const int64_t inFirst = fixture.insert(EventKind::session, "presence", dayStart);
        const int64_t inLast = fixture.insert(EventKind::session, "presence", nextStart - 1);
        fixture.insert(EventKind::session, "presence", nextStart);
        AccessEventsResponse response = page(std::nullopt, std::nullopt, std::nullopt, std::nullopt, d.key, d.key);
        EXPECT_EQ(ids(response), (std::vector<int64_t>{inFirst, inLast}));
    }
    EXPECT_EQ(fixture.at(2024, 4, 1) - fixture.at(2024, 3, 31), 23 * 3600);
    EXPECT_EQ(fixture.at(2024, 10, 28) - fixture.at(2024, 10, 27), 25 * 3600);
}

// The compact bytes of one page, as an outside tool receives them.
TEST_F(AccessQueriesEventsTest, GoldenCompactJSONOfAFixturePage) {
    const int64_t t = fixture.at(2024, 4, 5, 9);  // 1712300400
    ASSERT_EQ(t, 1712300400);
    fixture.insert(EventKind::window, "org.mozilla.firefox", t, "org.mozilla.firefox|Firefox",
                   R"({"app":"Firefox","title":"","document":"https://me:pw@docs.example.com/guide/intro?token=abc#s2","url":"https://docs.example.com/guide/intro?token=abc","hidden":"site"})",
                   t + 50, 6);
    fixture.insert(EventKind::prompt, "claude", t + 60, "/home/me/src/morrowlake", R"({"session_id":"0b7c-41"})");
    fixture.insert(EventKind::file, "files", t + 900, "src/Access", "{\"root\":", t + 1799, 14);
    fixture.insert(EventKind::session, "presence", t + 2000, std::nullopt, R"({"reason":"lock"})");

    AccessEventsResponse response = page(3, std::nullopt, std::nullopt, std::nullopt, "2024-04-05", "2024-04-05");
    EXPECT_EQ(AccessJSON::string(response),
              R"({"events":[)"
              R"({"app":"Firefox","document":"https://docs.example.com/guide/intro","hidden":"site","id":1,"key":"org.mozilla.firefox|Firefox","kind":"window","last_ts":1712300450,"samples":6,"source":"org.mozilla.firefox","title":"","ts":1712300400,"url":"https://docs.example.com/guide/intro"},)"
              R"({"id":2,"key":"/home/me/src/morrowlake","kind":"prompt","session_id":"0b7c-41","source":"claude","ts":1712300460},)"
              R"({"changes":14,"id":3,"key":"src/Access","kind":"file","last_ts":1712302199,"samples":14,"source":"files","ts":1712301300}],)"
              R"("from":"2024-04-05","next_cursor":"1712301300.3",)"
              R"("notes":["Prompt events say when and where an agent was prompted; Morrowlake does not keep what was typed.",)"
              R"("Some window events carry `hidden` and no title: an “Always ignore” rule blanked them when they were recorded. The title was never stored."],)"
              R"("omitted":[],"schema_version":2,"to":"2024-04-05","truncated":true})");
    EXPECT_EQ(AccessJSON::decoder().decode<AccessEventsResponse>(AccessJSON::data(response, true)), response);
}

// Blocking calls on any thread at once, over the reader pool of a database file.
TEST(AccessQueriesConcurrencyTest, QueriesOnSeveralThreadsAtOnceGiveTheSameAnswers) {
    testing::TemporaryDirectory folder;
    AccessFixture fixture(Database::open(folder / "morrowlake.sqlite", DatabaseKey::random()));
    fixture.database->write([&](Connection& db) {
        for (int i = 0; i < 500; ++i) {
            db.execute("INSERT INTO events (ts, kind, source) VALUES (?, 'session', ?)",
                       {fixture.at(2024, 4, 5, 8) + i / 3, i % 2 == 0 ? "a" : "b"});
        }
    });
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    auto walk = [&](const std::optional<std::string>& source) {
        std::string all;
        std::optional<std::string> cursor;
        do {
            AccessEventsResponse page = queries.events(std::nullopt, source, std::nullopt, std::nullopt, 7, cursor);
            all += AccessJSON::string(page);
            cursor = page.nextCursor;
        } while (cursor);
        return all;
    };
    const std::string expectedAll = walk(std::nullopt), expectedA = walk("a");
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                if (t % 2 == 0 ? walk(std::nullopt) != expectedAll : walk("a") != expectedA) ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
}

// Each page seeks the time index at the cursor and stops after one row past the page: no
// sort of the rest of the range, whichever filters are set.
TEST_F(AccessQueriesEventsTest, EveryPageWalksTheTimeIndexInOrder) {
    for (int i = 0; i < 20; ++i) fixture.insert(EventKind::window, "editor", fixture.at(2024, 4, 5, 9) + i);
    testing::StatementLog log(*fixture.database);
    for (const std::optional<std::string>& kind : {std::optional<std::string>(), std::optional<std::string>("window")}) {
        for (const std::optional<std::string>& source :
             {std::optional<std::string>(), std::optional<std::string>("editor")}) {
            for (const std::optional<std::string>& cursor : {std::optional<std::string>(), std::optional<std::string>("1.2")}) {
                page(5, cursor, kind, source);
            }
        }
    }
    std::vector<std::string> pages;
    for (const std::string& statement : log.statements()) {
        if (statement.find("FROM events") != std::string::npos) pages.push_back(statement);
    }
    ASSERT_EQ(pages.size(), 8u);
    for (const std::string& statement : pages) {
        SCOPED_TRACE(statement);
        std::vector<std::string> plan = testing::queryPlan(*fixture.database, statement);
        ASSERT_EQ(plan.size(), 1u) << plan.back();
        EXPECT_NE(plan[0].find("USING INDEX idx_events_ts"), std::string::npos) << plan[0];
    }
}

TEST_F(AccessQueriesEventsTest, ADatabaseFailurePassesThroughUnchanged) {
    fixture.database->write([](Connection& db) { db.execute("DROP TABLE events"); });
    EXPECT_THROW(page(std::nullopt, std::nullopt), DatabaseError);
}

}  // namespace
}  // namespace morrowlake
