#include "App/Features/Activity/ActivityPageLoader.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

class ActivityPageLoaderTest : public ::testing::Test {
protected:
    std::shared_ptr<const ActivityPeriodStore::Snapshot> load(HistoryRangePreset preset,
                                                              const std::function<bool()>& isCancelled = {}) {
        return ActivityPageLoader::load(stores, HistoryRange(preset), periodStore, *clock, isCancelled);
    }
    void focusEvent(const std::string& day) {
        const int64_t ts = LocalDay::range(day, calendar)->start + 9 * 3600;
        database->write([&](Connection& db) {
            db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', "
                       "'org.example.Editor', '{\"app\":\"Editor\",\"title\":\"Notes\"}', ?, 1)",
                       {ts, ts + 600});
        });
    }

    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*calendar.date(2026, 3, 4, 15, 0, 0));
    std::shared_ptr<Database> database = Database::openInMemory();
    FeatureStores stores{database, std::make_shared<EventStore>(database, clock, calendar)};
    ActivityPeriodStore periodStore{database, RootAvailability::all(), calendar};
};

TEST_F(ActivityPageLoaderTest, AllHistoryStartsAtTheEarliestRecordedDayOrCoversOnlyToday) {
    EXPECT_EQ(load(HistoryRangePreset::all)->range, *RangeNavigation::make("2026-03-04", "2026-03-04", calendar));
    focusEvent("2026-02-11");
    focusEvent("2026-03-02");
    const auto all = load(HistoryRangePreset::all);
    EXPECT_EQ(all->range, *RangeNavigation::make("2026-02-11", "2026-03-04", calendar));
    EXPECT_TRUE(all->records.contains("2026-02-11"));
    EXPECT_TRUE(all->records.contains("2026-03-02"));
}

TEST_F(ActivityPageLoaderTest, OtherPresetsResolveAtTheCurrentTimeWithoutAnEarliestDay) {
    focusEvent("2026-02-11");
    EXPECT_EQ(load(HistoryRangePreset::last7Days)->range, *RangeNavigation::make("2026-02-26", "2026-03-04", calendar));
    EXPECT_EQ(load(HistoryRangePreset::yesterday)->range, *RangeNavigation::make("2026-03-03", "2026-03-03", calendar));
}

TEST_F(ActivityPageLoaderTest, ACancelledLoadEndsWithACancellationError) {
    EXPECT_THROW(load(HistoryRangePreset::all, [] { return true; }), CancellationError);
    EXPECT_THROW(load(HistoryRangePreset::last7Days, [] { return true; }), CancellationError);
}

}  // namespace
}  // namespace morrowlake
