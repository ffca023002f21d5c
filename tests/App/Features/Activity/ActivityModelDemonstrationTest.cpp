// The application model's activity model over a demonstration data folder: the last 30 days
// load through the real period store and render, and a saved tracker is read back after a
// restart.
#include "App/Features/Activity/ActivityModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Access/AccessQueries.hpp"
#include "App/Features/Activity/ActivityPageRules.hpp"
#include "CLI/Commands/DemoDatabase.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Trackers/ActivityTrackerFile.hpp"
#include "Support/ActivityLoads.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

class ActivityModelDemonstrationTest : public testing::AppModelFixture {
protected:
    void SetUp() override {
        testing::fillDemonstrationFolder(paths.container(), 5, folder / "home", clock);
    }

    static void stop(std::unique_ptr<AppModel> model) {
        model->activity.setOnScreen(false);
        testing::run(model->shutdown());
    }
};

TEST_F(ActivityModelDemonstrationTest, TheLastThirtyDaysLoadAndASavedTrackerSurvivesARestart) {
    auto log = testing::RecordingLogSink::install();
    auto model = startedOverDemonstration();
    ASSERT_TRUE(model->database() && model->eventStore());
    ActivityModel& activity = model->activity;
    activity.loadSaved(model->paths());
    testing::loadPeriod(activity, HistoryRange(HistoryRangePreset::last30Days));

    EXPECT_FALSE(activity.isLoading);
    EXPECT_FALSE(activity.error.get()) << activity.error.get().value_or("");
    EXPECT_EQ(activity.range->dayKeys().size(), 30u);
    EXPECT_EQ(activity.range->lastDayKey(), model->currentDayKey());
    ASSERT_TRUE(activity.timeline.get() && activity.presentation.get());
    EXPECT_FALSE(activity.timeline.get()->lanes.empty());
    EXPECT_GT(activity.timeline.get()->availableDays, 0);
    const std::vector<std::string> messages = log->messages(LogLevel::info);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.starts_with("Activity period ") && m.find(" applied at revision ") != std::string::npos;
    }));

    // A tracker over the heaviest lane.
    const ActivityTimeline::Lane& heaviest = activity.timeline.get()->lanes.front();
    activity.begin();
    activity.toggle(heaviest.entries.front());
    activity.save();
    ASSERT_FALSE(activity.saveError.get()) << *activity.saveError.get();
    ASSERT_EQ(activity.trackers.get().size(), 1u);
    const ActivityTracker saved = activity.trackers.get().front();
    EXPECT_EQ(saved.name, heaviest.label);
    // The new list renders: the tracker's lane carries the heaviest lane's time.
    testing::turnUntil([&] { return activity.timeline.get()->trackers.size() == 1; });
    ASSERT_EQ(activity.timeline.get()->trackers.size(), 1u);
    EXPECT_EQ(activity.timeline.get()->trackers[0].id, saved.id);
    EXPECT_EQ(activity.timeline.get()->trackers[0].totals.seconds, heaviest.totals.seconds);
    stop(std::move(model));

    EXPECT_EQ(ActivityTracker::decode(testing::readFile(paths.trackersURL())), std::vector<ActivityTracker>{saved});
    auto restarted = startedOverDemonstration();
    restarted->activity.loadSaved(restarted->paths());
    EXPECT_EQ(restarted->activity.trackers.get(), std::vector<ActivityTracker>{saved});
    EXPECT_FALSE(restarted->activity.saveError.get());
    stop(std::move(restarted));
}

// A day past the detailed history (the demonstration keeps raw rows for its last two weeks):
// its prompts are one number in its Day rhythm, in Statistics and from get_day, and its empty
// state is the retained one, with no setup checklist.
TEST_F(ActivityModelDemonstrationTest, ARetainedDayCountsItsPromptsOnceEverywhere) {
    auto model = startedOverDemonstration();
    ExternalAccessSettings consent;
    consent.enabled = true;
    const AccessQueries queries(model->database(), consent, clock, Calendar::current(), RootAvailability::all());
    std::string day;
    int64_t recorded = 0;
    for (int back = DemoDatabase::rawDays + 1; back < 34 && recorded == 0; ++back) {
        day = *LocalDay::dayKey(-back, model->currentDayKey(), Calendar::current());
        const AccessDayDetail detail = queries.day(day, std::nullopt);
        if (detail.stats) recorded = detail.stats->promptTotal;
    }
    ASSERT_GT(recorded, 0) << "a retained day with prompts";

    ActivityModel& activity = model->activity;
    testing::loadPeriod(activity, HistoryRange(HistoryRangePreset::custom, day, day));
    ASSERT_FALSE(activity.error.get()) << activity.error.get().value_or("");
    ASSERT_TRUE(activity.timeline.get() && activity.statistics.get());
    EXPECT_TRUE(activity.timeline.get()->lanes.empty()) << day;
    EXPECT_TRUE(ActivityPageRules::isRetainedOnly(activity)) << day;
    ASSERT_TRUE(activity.dayDetail.get() && activity.dayDetail.get()->stats) << day;
    EXPECT_EQ(activity.dayDetail.get()->stats->promptTotal(), recorded) << "Day rhythm, " << day;
    EXPECT_EQ(activity.statistics.get()->prompts, recorded) << "Statistics, " << day;
    stop(std::move(model));
}

}  // namespace
}  // namespace morrowlake
