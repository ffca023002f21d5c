#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Support/AccessFixtures.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

class AccessQueriesWeeksTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    AccessQueries queries = fixture.queries(AccessFixture::on());

    static std::string weekKey(int year, int week) {
        char key[32];
        std::snprintf(key, sizeof key, "%04d-W%02d", year, week);
        return key;
    }
    void storeWeek(const std::string& key, std::optional<std::string> rollup = std::nullopt,
                   std::optional<int64_t> createdAt = std::nullopt) {
        fixture.database->write([&](Connection& db) {
            db.execute("INSERT INTO weeks (iso_week, rollup_json, created_at) VALUES (?, ?, ?)", {key, rollup, createdAt});
        });
    }
    static std::vector<std::string> keys(const AccessWeeksResponse& response) {
        std::vector<std::string> result;
        for (const AccessWeek& week : response.weeks) result.push_back(week.isoWeek);
        return result;
    }
};

TEST_F(AccessQueriesWeeksTest, LimitsKeepTheNewestWeeksAscending) {
    EXPECT_EQ(queries.weeks(std::nullopt, std::nullopt, std::nullopt), AccessWeeksResponse(2, {}, false, {}));
    for (int week = 1; week <= 30; ++week) storeWeek(weekKey(2024, week));
    struct Case {
        std::optional<int64_t> limit;
        size_t returned;
        bool truncated;
    };
    for (const Case& row : std::vector<Case>{{std::nullopt, 26, true}, {0, 1, true}, {500, 30, false}}) {
        SCOPED_TRACE(row.limit ? std::to_string(*row.limit) : "absent");
        AccessWeeksResponse response = queries.weeks(std::nullopt, std::nullopt, row.limit);
        ASSERT_EQ(response.weeks.size(), row.returned);
        EXPECT_EQ(response.truncated, row.truncated);
        EXPECT_EQ(response.weeks.back().isoWeek, "2024-W30");
        EXPECT_EQ(response.weeks.front().isoWeek, weekKey(2024, 31 - static_cast<int>(row.returned)));
    }
    EXPECT_EQ(keys(queries.weeks(std::nullopt, "2024-W03", std::nullopt)),
              (std::vector<std::string>{"2024-W01", "2024-W02", "2024-W03"}));
}

TEST_F(AccessQueriesWeeksTest, BoundsAreComparedInCanonicalForm) {
    for (int week = 7; week <= 12; ++week) storeWeek(weekKey(2025, week));
    storeWeek("2026-W01");
    const std::vector<std::string> six{"2025-W07", "2025-W08", "2025-W09", "2025-W10", "2025-W11", "2025-W12"};
    EXPECT_EQ(keys(queries.weeks("2025-W7", "2025-W12", std::nullopt)), six);
    EXPECT_EQ(keys(queries.weeks("2025--W07", "2025-W012", std::nullopt)), six);
    EXPECT_TRUE(queries.weeks("2025-W12", "2025-W10", std::nullopt).weeks.empty());
    EXPECT_EQ(keys(queries.weeks("2025-W10", "2025-W12", std::nullopt)),
              (std::vector<std::string>{"2025-W10", "2025-W11", "2025-W12"}));
}

TEST_F(AccessQueriesWeeksTest, TheWeekCheck) {
    for (const char* good : {"2025-W07", "2025-W7", "2025-W007", "+202-W07", "2025--W07", "-2025-W53"}) {
        EXPECT_EQ(AccessQueries::validateWeek(good, "from"), good);
    }
    for (const char* bad : {"2025-W00", "2025-W54", "2025-w07", "25-W07", "2025-W", "2025-W07-1", "2025-W+", ""}) {
        SCOPED_TRACE(bad);
        try {
            AccessQueries::validateWeek(bad, "to");
            ADD_FAILURE() << "accepted";
        } catch (const AccessError& error) {
            EXPECT_EQ(error.errorDescription(), std::string("to must be an ISO week as YYYY-Www, got “") + bad + "”.");
        }
    }
    // The withheld scope answers before the bounds are checked.
    AccessWeeksResponse withheld =
        fixture.queries(AccessFixture::without(AccessScope::digests)).weeks("bad", std::nullopt, std::nullopt);
    EXPECT_EQ(withheld, AccessWeeksResponse(2, {}, false, {"digests"}));
    EXPECT_THROW(fixture.queries(AccessFixture::off()).weeks(std::nullopt, std::nullopt, std::nullopt), AccessError);
}

TEST_F(AccessQueriesWeeksTest, RollUpsDecodeOrReadAsEmpty) {
    storeWeek("2025-W01", R"({"headline":"H","note":"N/n","threads":[{"thread_id":"t-1","name":"One","days":3,"summary":"S"}]})", 77);
    storeWeek("2025-W02", std::nullopt, 78);
    storeWeek("2025-W03", "{broken");
    AccessWeeksResponse response = queries.weeks(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(response.weeks.size(), 3u);
    EXPECT_EQ(response.weeks[0], AccessWeek("2025-W01", "H", "N/n", {AccessWeekThread("t-1", "One", 3, "S")}, 77));
    EXPECT_EQ(response.weeks[1], AccessWeek("2025-W02", "", "", {}, 78));
    EXPECT_EQ(response.weeks[2], AccessWeek("2025-W03", "", "", {}, std::nullopt));
    EXPECT_EQ(AccessJSON::string(response.weeks[2]), R"({"headline":"","iso_week":"2025-W03","note":"","threads":[]})");
    EXPECT_EQ(AccessJSON::decoder().decode<AccessWeeksResponse>(AccessJSON::string(response)), response);
}

TEST_F(AccessQueriesWeeksTest, DayKeysOfARange) {
    EXPECT_EQ(AccessQueries::dayKeys("2025-03-30", "2025-04-02", fixture.calendar),
              (std::vector<std::string>{"2025-03-30", "2025-03-31", "2025-04-01", "2025-04-02"}));
    EXPECT_EQ(AccessQueries::dayKeys("2025-03-30", "2025-03-30", fixture.calendar),
              (std::vector<std::string>{"2025-03-30"}));
    EXPECT_EQ(AccessQueries::dayKeys("2025-04-02", "2025-03-30", fixture.calendar),
              (std::vector<std::string>{"2025-04-02", "2025-03-30"}));
    EXPECT_EQ(AccessQueries::dayKeys("x", "2025-03-30", fixture.calendar), (std::vector<std::string>{"x", "2025-03-30"}));
}

}  // namespace
}  // namespace morrowlake
