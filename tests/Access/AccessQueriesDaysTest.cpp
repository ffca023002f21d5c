#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

const std::string daysDigestJSON =
    R"({"day_note":"ignored","threads":[{"thread_id":"t-1","name":"Café","summary":"s","intensity":2,)"
    R"("evidence":["e"],"status":"active"},{"name":"Loose","summary":"","intensity":7,"evidence":[],"status":"done"}]})";

class AccessQueriesDaysTest : public ::testing::Test {
protected:
    AccessFixture fixture;

    // `count` consecutive days from 2020-01-01.
    void storeDays(int count) {
        for (int i = 0; i < count; ++i) fixture.storeDay({.date = dayAt(i)});
    }
    std::string dayAt(int offset) const {
        return *LocalDay::dayKey(offset, "2020-01-01", fixture.calendar);
    }
};

TEST_F(AccessQueriesDaysTest, LimitsKeepTheOldestDays) {
    storeDays(450);
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    struct Case {
        std::optional<int64_t> limit;
        size_t returned;
        bool truncated;
    };
    for (const Case& row : std::vector<Case>{{std::nullopt, 400, true},
                                             {450, 400, true},
                                             {0, 1, true},
                                             {-5, 1, true},
                                             {10, 10, true}}) {
        SCOPED_TRACE(row.limit ? std::to_string(*row.limit) : "absent");
        AccessDaysResponse response = queries.days("2020-01-01", dayAt(449), row.limit);
        ASSERT_EQ(response.days.size(), row.returned);
        EXPECT_EQ(response.truncated, row.truncated);
        EXPECT_EQ(response.days.front().date, "2020-01-01");
        EXPECT_EQ(response.days.back().date, dayAt(static_cast<int>(row.returned) - 1));
    }
    AccessDaysResponse all = queries.days(dayAt(449), "2020-01-01", 400);  // put in order
    EXPECT_EQ(all.from, "2020-01-01");
    EXPECT_EQ(all.to, dayAt(449));
    AccessDaysResponse exact = queries.days("2020-01-01", dayAt(9), 10);
    EXPECT_EQ(exact.days.size(), 10u);
    EXPECT_FALSE(exact.truncated);
}

TEST_F(AccessQueriesDaysTest, NoArgumentsGiveTheThirtyDaysEndingToday) {
    fixture.storeDay({.date = "2024-03-06"});
    fixture.storeDay({.date = "2024-03-07"});
    fixture.storeDay({.date = "2024-04-05"});
    fixture.storeDay({.date = "2024-04-06"});
    AccessDaysResponse response = fixture.queries(AccessFixture::on()).days(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(response.from, "2024-03-07");
    EXPECT_EQ(response.to, "2024-04-05");
    ASSERT_EQ(response.days.size(), 2u);
    EXPECT_EQ(response.days[0].date, "2024-03-07");
    EXPECT_EQ(response.days[1].date, "2024-04-05");
    EXPECT_FALSE(response.truncated);
    EXPECT_TRUE(response.omitted.empty());

    AccessDaysResponse none = fixture.queries(AccessFixture::on()).days("2023-01-01", "2023-01-31", std::nullopt);
    EXPECT_TRUE(none.days.empty());
    EXPECT_FALSE(none.truncated);
    EXPECT_EQ(none.from, "2023-01-01");
}

TEST_F(AccessQueriesDaysTest, ScopesBlankTheirPartsAndNeverRefuse) {
    fixture.storeDay({.date = "2024-04-01", .status = "done", .dayNote = "note", .activeMinutes = 95,
                      .model = "m-1", .digestJSON = daysDigestJSON, .statsJSON = "{}"});
    fixture.storeDay({.date = "2024-04-02", .statsJSON = "{}"});  // the statistics job's row
    fixture.storeDay({.date = "2024-04-03", .status = "archived", .dayNote = "kept", .digestJSON = "{not json"});

    struct Case {
        const char* name;
        ExternalAccessSettings consent;
        bool digests, minutes;
        std::vector<std::string> omitted;
    };
    ExternalAccessSettings neither = AccessFixture::without(AccessScope::digests);
    neither.stats = false;
    for (const Case& row : std::vector<Case>{
             {"all granted", AccessFixture::on(), true, true, {}},
             {"digests withheld", AccessFixture::without(AccessScope::digests), false, true, {"digests"}},
             {"stats withheld", AccessFixture::without(AccessScope::stats), true, false, {"stats"}},
             {"both withheld", neither, false, false, {"digests", "stats"}}}) {
        SCOPED_TRACE(row.name);
        AccessDaysResponse response = fixture.queries(row.consent).days("2024-04-01", "2024-04-03", std::nullopt);
        EXPECT_EQ(response.omitted, row.omitted);
        ASSERT_EQ(response.days.size(), 3u);
        const AccessDaySummary& full = response.days[0];
        EXPECT_EQ(full.status, "done");
        EXPECT_EQ(full.model, "m-1");
        EXPECT_TRUE(full.hasStats);
        EXPECT_EQ(full.activeMinutes, row.minutes ? std::optional<int64_t>(95) : std::nullopt);
        EXPECT_EQ(full.dayNote, row.digests ? std::optional<std::string>("note") : std::nullopt);
        if (row.digests) {
            EXPECT_EQ(full.threads, (std::vector<AccessDayThread>{{"t-1", "Café", 2}, {std::nullopt, "Loose", 7}}));
        } else {
            EXPECT_TRUE(full.threads.empty());
        }

        EXPECT_EQ(response.days[1], AccessDaySummary("2024-04-02", "pending", std::nullopt, std::nullopt,
                                                     std::nullopt, {}, true));

        const AccessDaySummary& broken = response.days[2];
        EXPECT_EQ(broken.status, "pending");
        EXPECT_TRUE(broken.threads.empty());
        EXPECT_FALSE(broken.hasStats);
        EXPECT_EQ(broken.dayNote, row.digests ? std::optional<std::string>("kept") : std::nullopt);
    }
}

TEST_F(AccessQueriesDaysTest, RefusesWhileOffAndForABadKey) {
    EXPECT_THROW(fixture.queries(AccessFixture::off()).days("bad", std::nullopt, std::nullopt), AccessError);
    try {
        fixture.queries(AccessFixture::on()).days("2024-13-01", std::nullopt, std::nullopt);
        ADD_FAILURE() << "answered";
    } catch (const AccessError& error) {
        EXPECT_EQ(error.code(), "bad_argument");
    }
}

TEST_F(AccessQueriesDaysTest, CompactJSONOfADayWithADigestMatchesItsReviewedGoldenFile) {
    fixture.storeDay({.date = "2024-04-01", .status = "done", .dayNote = "note/one", .activeMinutes = 95,
                      .model = "m-1", .digestJSON = daysDigestJSON, .statsJSON = "{}"});
    AccessDaysResponse response = fixture.queries(AccessFixture::on()).days("2024-04-01", "2024-04-01", std::nullopt);
    ASSERT_EQ(response.days.size(), 1u);
    const std::string text = AccessJSON::string(response.days[0]);
    testing::expectSameAsGolden(text, __FILE__, "AccessDaySummary.json");
    EXPECT_EQ(AccessJSON::decoder().decode<AccessDaySummary>(text), response.days[0]);
    EXPECT_EQ(AccessJSON::decoder().decode<AccessDaysResponse>(AccessJSON::string(response)), response);
}

}  // namespace
}  // namespace morrowlake
