#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Support/AccessFixtures.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

class AccessQueriesSearchTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    AccessQueries queries = fixture.queries(AccessFixture::on());

    void SetUp() override {
        fixture.database->write([](Connection& db) {
            db.execute("INSERT INTO threads (id, name, status) VALUES ('t-1', 'Café rewrite', 'active')");
            db.execute("INSERT INTO threads (id, name, status) VALUES ('t-2', 'Other', 'active')");
            db.execute("INSERT INTO thread_aliases (thread_id, name) VALUES ('t-2', 'CAFÉ old')");
            db.execute("INSERT INTO thread_aliases (thread_id, name) VALUES ('t-gone', 'cafe orphan')");
            db.execute("INSERT INTO thread_days (thread_id, date, intensity, summary, evidence_json) VALUES "
                       "('t-1', '2024-04-01', 1, 'at the café', '[\"Cafe menu\", 3, \"none\"]'),"
                       "('t-2', '2024-04-03', 1, 'quiet', '{\"a\": \"cafe\"}'),"
                       "('t-2', '2024-04-02', 1, 'nothing', '[\"CAFÉ receipt\"]'),"
                       "('t-1', '2022-01-01', 1, 'café long ago', '[]')");
            db.execute("INSERT INTO days (date, status, day_note) VALUES ('2024-04-01', 'done', 'Lunch at CAFÉ'),"
                       "('2024-04-02', 'done', 'no match')");
        });
    }
};

TEST_F(AccessQueriesSearchTest, FoldedMatchesInResultOrder) {
    AccessSearchResponse response = queries.search("  cafe \n", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(response.query, "cafe");
    EXPECT_EQ(response.from, "2023-04-07");
    EXPECT_EQ(response.to, "2024-04-05");
    EXPECT_EQ(response.searched,
              (std::vector<std::string>{"threads", "thread_aliases", "thread_days", "evidence", "day_notes"}));
    EXPECT_TRUE(response.omitted.empty());
    EXPECT_FALSE(response.truncated);
    const std::vector<AccessSearchHit> expected{
        {"thread", std::nullopt, "t-1", "Café rewrite", "Café rewrite"},
        {"thread_alias", std::nullopt, "t-2", "Other", "CAFÉ old"},
        {"thread_alias", std::nullopt, "t-gone", std::nullopt, "cafe orphan"},
        {"evidence", "2024-04-02", "t-2", "Other", "CAFÉ receipt"},
        {"day_note", "2024-04-01", std::nullopt, std::nullopt, "Lunch at CAFÉ"},
        {"evidence", "2024-04-01", "t-1", "Café rewrite", "Cafe menu"},
        {"thread_day", "2024-04-01", "t-1", "Café rewrite", "at the café"},
    };
    EXPECT_EQ(response.results, expected);
    EXPECT_EQ(AccessJSON::string(response.results[2]),
              R"({"kind":"thread_alias","text":"cafe orphan","thread_id":"t-gone"})");
    EXPECT_EQ(AccessJSON::decoder().decode<AccessSearchResponse>(AccessJSON::string(response)), response);
}

TEST_F(AccessQueriesSearchTest, LimitsAndRefusals) {
    EXPECT_EQ(queries.search("cafe", std::nullopt, std::nullopt, 0).results.size(), 1u);
    EXPECT_TRUE(queries.search("cafe", std::nullopt, std::nullopt, 0).truncated);
    EXPECT_EQ(queries.search("cafe", "2022-01-01", "2022-01-01", 500).results.size(), 4u);
    // A short text wins over a bad range and over a withheld scope.
    for (const char* q : {" a\n", "é", ""}) {
        SCOPED_TRACE(q);
        try {
            fixture.queries(AccessFixture::without(AccessScope::digests)).search(q, "bad", std::nullopt, std::nullopt);
            ADD_FAILURE() << "answered";
        } catch (const AccessError& error) {
            EXPECT_EQ(error.errorDescription(), "q must be at least 2 characters.");
        }
    }
    AccessSearchResponse withheld =
        fixture.queries(AccessFixture::without(AccessScope::digests)).search("cafe", std::nullopt, std::nullopt, 5);
    EXPECT_TRUE(withheld.results.empty());
    EXPECT_TRUE(withheld.searched.empty());
    EXPECT_EQ(withheld.omitted, std::vector<std::string>{"digests"});
    EXPECT_THROW(fixture.queries(AccessFixture::off()).search("cafe", std::nullopt, std::nullopt, 5), AccessError);
}

}  // namespace
}  // namespace morrowlake
