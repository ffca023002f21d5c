#include "Core/Days/WeekStore.hpp"

#include <gtest/gtest.h>

#include "Core/Database/Connection.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;

class WeekStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::milliseconds(1'700'000'000'900)));
    WeekStore store{database, clock};

    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    static WeekRollup rollup(const std::string& headline) {
        return WeekRollup(headline, {WeekThread("t1", "Docs", 2, "Wrote")}, "note");
    }
};

TEST_F(WeekStoreTest, ASecondStoreReplacesTheRollupAndKeepsTheFirstCreationTime) {
    store.store(rollup("first"), "2024-W10");
    // Whole seconds, the fraction dropped.
    EXPECT_EQ(store.week("2024-W10"), (WeekRecord{"2024-W10", rollup("first").jsonString(), 1'700'000'000}));
    clock->advance(std::chrono::seconds(3600));
    store.store(rollup("second"), "2024-W10");
    EXPECT_EQ(store.week("2024-W10")->createdAt, 1'700'000'000);
    EXPECT_EQ(store.rollup("2024-W10"), rollup("second"));
    EXPECT_EQ(store.week("2024-W10")->rollup(), rollup("second"));
    EXPECT_EQ(store.week("2024-W10")->id(), "2024-W10");
}

TEST_F(WeekStoreTest, DeleteTellsWhetherARowWentAndALaterStoreStartsAgain) {
    EXPECT_FALSE(store.deleteWeek("2024-W10"));
    store.store(rollup("first"), "2024-W10");
    EXPECT_TRUE(store.exists("2024-W10"));
    EXPECT_TRUE(store.deleteWeek("2024-W10"));
    EXPECT_FALSE(store.exists("2024-W10"));
    EXPECT_EQ(store.week("2024-W10"), std::nullopt);
    EXPECT_EQ(store.rollup("2024-W10"), std::nullopt);
    clock->advance(std::chrono::seconds(60));
    store.store(rollup("again"), "2024-W10");
    EXPECT_EQ(store.week("2024-W10")->createdAt, 1'700'000'060);
}

TEST_F(WeekStoreTest, ATextThatDoesNotDecodeOrNoTextStillMakesARow) {
    sql("INSERT INTO weeks (iso_week, rollup_json, created_at) VALUES ('2024-W01', '{}', 5)");
    sql("INSERT INTO weeks (iso_week, rollup_json, created_at) VALUES ('2024-W02', NULL, NULL)");
    EXPECT_EQ(store.week("2024-W01"), (WeekRecord{"2024-W01", "{}", 5}));
    EXPECT_EQ(store.rollup("2024-W01"), std::nullopt);
    EXPECT_EQ(store.week("2024-W01")->rollup(), std::nullopt);
    EXPECT_TRUE(store.exists("2024-W01"));
    EXPECT_EQ(store.week("2024-W02"), (WeekRecord{"2024-W02", std::nullopt, std::nullopt}));
    EXPECT_TRUE(store.exists("2024-W02"));
    EXPECT_EQ(store.rollup("2024-W02"), std::nullopt);
    EXPECT_EQ(store.recentWeeks(5).size(), 2u);
}

TEST_F(WeekStoreTest, WeeksAreOrderedByTheirKeysAcrossTheYear) {
    for (const char* key : {"2025-W02", "2024-W52", "2025-W01"}) store.store(rollup(key), key);
    EXPECT_EQ(store.weekKeys(), (Keys{"2024-W52", "2025-W01", "2025-W02"}));
    auto keys = [](const std::vector<WeekRecord>& records) {
        Keys result;
        for (const WeekRecord& record : records) result.push_back(record.isoWeek);
        return result;
    };
    EXPECT_EQ(keys(store.recentWeeks(2)), (Keys{"2025-W02", "2025-W01"}));
    EXPECT_EQ(keys(store.recentWeeks(0)), Keys{});
    // A negative limit is SQLite's "no limit".
    EXPECT_EQ(keys(store.recentWeeks(-1)), (Keys{"2025-W02", "2025-W01", "2024-W52"}));
}

TEST_F(WeekStoreTest, AnyTextIsAKey) {
    store.store(WeekRollup::empty, "not a week");
    EXPECT_TRUE(store.exists("not a week"));
    EXPECT_EQ(store.rollup("not a week"), WeekRollup::empty);
    EXPECT_EQ(store.weekKeys(), Keys{"not a week"});
}

}  // namespace
}  // namespace morrowlake
