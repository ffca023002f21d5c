#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

class AccessQueriesThreadsTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    AccessQueries queries = fixture.queries(AccessFixture::on());

    void storeThread(const std::string& id, const std::string& name, std::optional<std::string> lastActive,
                     const std::string& status = "active", std::optional<std::string> summary = std::nullopt,
                     std::optional<std::string> firstActive = std::nullopt) {
        fixture.database->write([&](Connection& db) {
            db.execute("INSERT INTO threads (id, name, summary, first_active, last_active, status) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {id, name, summary, firstActive, lastActive, status});
        });
    }
    void storeAlias(const std::string& id, const std::string& name) {
        fixture.database->write([&](Connection& db) {
            db.execute("INSERT INTO thread_aliases (thread_id, name) VALUES (?, ?)", {id, name});
        });
    }
    void storeThreadDay(const std::string& id, const std::string& date, std::optional<std::string> evidence) {
        fixture.database->write([&](Connection& db) {
            db.execute("INSERT INTO thread_days (thread_id, date, intensity, summary, evidence_json) "
                       "VALUES (?, ?, 1, ?, ?)",
                       {id, date, "did " + date, evidence});
        });
    }
    std::string dayAt(int offset) const { return *LocalDay::dayKey(offset, "2020-01-01", fixture.calendar); }
    static std::string idAt(int i) {
        char id[16];
        std::snprintf(id, sizeof id, "t-%03d", i);
        return id;
    }
    static std::vector<std::string> ids(const AccessThreadsResponse& response) {
        std::vector<std::string> result;
        for (const AccessThreadSummary& thread : response.threads) result.push_back(thread.id);
        return result;
    }
};

TEST_F(AccessQueriesThreadsTest, ListKeepsTheMostRecentTiesByIDNeverActiveLast) {
    // 150 threads: pairs share a last day, the last ten never active.
    for (int i = 0; i < 150; ++i) {
        storeThread(idAt(i), "Thread " + std::to_string(i),
                    i >= 140 ? std::nullopt : std::optional<std::string>(dayAt(1000 - i / 2)));
    }
    storeAlias(idAt(0), "Old name");
    struct Case {
        std::optional<int64_t> limit;
        size_t returned;
        bool truncated;
    };
    for (const Case& row : std::vector<Case>{{std::nullopt, 100, true}, {0, 1, true}, {1000, 150, false},
                                             {150, 150, false}}) {
        SCOPED_TRACE(row.limit ? std::to_string(*row.limit) : "absent");
        AccessThreadsResponse response = queries.threads(std::nullopt, row.limit);
        ASSERT_EQ(response.threads.size(), row.returned);
        EXPECT_EQ(response.truncated, row.truncated);
        EXPECT_EQ(response.threads[0].id, idAt(0));
        if (row.returned > 1) {
            EXPECT_EQ(response.threads[1].id, idAt(1));
        }
        for (const AccessThreadSummary& thread : response.threads) EXPECT_TRUE(thread.aliases.empty());
    }
    AccessThreadsResponse all = queries.threads("", 500);
    EXPECT_EQ(all.threads[139].id, idAt(139));
    EXPECT_FALSE(all.threads[140].lastActive.has_value());
    EXPECT_EQ(all.threads[149].id, idAt(149));
}

TEST_F(AccessQueriesThreadsTest, StatusFilterCutsAfterFiltering) {
    for (int i = 0; i < 10; ++i) {
        storeThread(idAt(i), "T", dayAt(100 - i), i % 3 == 0 && i > 0 ? "paused" : (i == 0 ? "odd" : "active"));
    }
    EXPECT_EQ(ids(queries.threads("paused", 2)), (std::vector<std::string>{idAt(3), idAt(6)}));
    EXPECT_TRUE(queries.threads("paused", 2).truncated);
    EXPECT_FALSE(queries.threads("paused", 3).truncated);
    // An unknown stored status counts as active.
    EXPECT_EQ(queries.threads("active", 1).threads.at(0).id, idAt(0));
    EXPECT_EQ(queries.threads("active", 1).threads.at(0).status, "active");
}

TEST_F(AccessQueriesThreadsTest, DetailShowsTheNewestDaysAscending) {
    storeThread("t-long", "Long", dayAt(449), "done", std::nullopt, std::nullopt);
    storeAlias("t-long", "Zed");
    storeAlias("t-long", "Alpha");
    for (int i = 0; i < 450; ++i) storeThreadDay("t-long", dayAt(i), R"(["a", 3, {"x": 1}, "b/c"])");
    for (std::optional<int64_t> limit : {std::optional<int64_t>(), std::optional<int64_t>(450)}) {
        AccessThreadDetail detail = queries.thread(" \t t-long\n", limit);
        EXPECT_EQ(detail.thread.activeDays, 450);
        EXPECT_EQ(detail.thread.aliases, (std::vector<std::string>{"Alpha", "Zed"}));
        EXPECT_FALSE(detail.thread.summary.has_value());
        EXPECT_FALSE(detail.thread.firstActive.has_value());
        ASSERT_EQ(detail.timeline.size(), 400u);
        EXPECT_EQ(detail.timeline.front().date, dayAt(50));
        EXPECT_EQ(detail.timeline.back().date, dayAt(449));
        EXPECT_EQ(detail.timeline.back().evidence, (std::vector<std::string>{"a", "b/c"}));
        EXPECT_TRUE(detail.truncated);
        EXPECT_TRUE(detail.omitted.empty());
    }
    EXPECT_EQ(queries.thread("t-long", 0).timeline.at(0).date, dayAt(449));
}

TEST_F(AccessQueriesThreadsTest, DetailRefusals) {
    storeThread("t-1", "One", std::nullopt);
    storeAlias("t-1", "Alias");
    struct Case {
        const char* name;
        ExternalAccessSettings consent;
        std::string id;
        std::string code;
        std::string message;
    };
    for (const Case& row : std::vector<Case>{
             {"empty id", AccessFixture::on(), " \n", "bad_argument", "thread_id is required."},
             {"alias", AccessFixture::on(), "Alias", "not_found", "No thread “Alias”"},
             {"digests off", AccessFixture::without(AccessScope::digests), "", "scope_off", ""},
             {"access off", AccessFixture::off(), "t-1", "access_disabled", ""}}) {
        SCOPED_TRACE(row.name);
        try {
            fixture.queries(row.consent).thread(row.id, std::nullopt);
            ADD_FAILURE() << "answered";
        } catch (const AccessError& error) {
            EXPECT_EQ(error.code(), row.code);
            if (!row.message.empty()) {
                EXPECT_EQ(error.message(), row.message);
            }
        }
    }
    AccessThreadDetail empty = queries.thread("t-1", std::nullopt);
    EXPECT_EQ(empty.thread.activeDays, 0);
    EXPECT_TRUE(empty.timeline.empty());
}

TEST_F(AccessQueriesThreadsTest, RecordsFromTheirSources) {
    ThreadRecord record{"t-1", "One", std::nullopt, std::nullopt, "2024-04-01", ThreadStatus::paused, 5};
    EXPECT_EQ(AccessThreadBrief(record), AccessThreadBrief("t-1", "One", "paused", "2024-04-01"));
    ThreadEntry entry{std::nullopt, "N", "S", 9, {"e"}, ThreadStatus::done};
    EXPECT_EQ(AccessThreadEntry(entry), AccessThreadEntry(std::nullopt, "N", "S", 9, {"e"}, "done"));
    EXPECT_EQ(AccessJSON::string(AccessThreadEntry(entry)),
              R"({"evidence":["e"],"intensity":9,"name":"N","status":"done","summary":"S"})");
    EXPECT_EQ(AccessJSON::string(AccessThreadBrief("t", "n", "active", std::nullopt)),
              R"({"id":"t","name":"n","status":"active"})");
}

TEST_F(AccessQueriesThreadsTest, CompactJSONOfAThreadDetailMatchesItsReviewedGoldenFile) {
    storeThread("t-1", "Café/Bar", "2024-04-02", "paused", "One line", "2024-04-01");
    storeAlias("t-1", "Cafe");
    storeThreadDay("t-1", "2024-04-01", R"(["opened a/b"])");
    storeThreadDay("t-1", "2024-04-02", std::nullopt);
    AccessThreadDetail detail = queries.thread("t-1", std::nullopt);
    const std::string text = AccessJSON::string(detail);
    testing::expectSameAsGolden(text, __FILE__, "AccessThreadDetail.json");
    EXPECT_EQ(AccessJSON::decoder().decode<AccessThreadDetail>(text), detail);
}

}  // namespace
}  // namespace morrowlake
