// The period numbers drawn from a demonstration data folder through the real application model:
// the last 30 days give the tiles, the attention overview and the statistics, today the day's
// rhythm. MORROWLAKE_LOOK names a folder for the pictures.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <cstdlib>

#include "App/Model/AppModel.hpp"
#include "App/UI/Activity/ActivityMetricsView.hpp"
#include "App/UI/Activity/ActivityStatisticsView.hpp"
#include "App/UI/Activity/AttentionOverviewView.hpp"
#include "App/UI/Activity/DayRhythmView.hpp"
#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/ViewParts.hpp"
#include "Support/WidgetTest.hpp"
// After the widget application: the model fixture then reuses it.
#include "Support/ActivityLoads.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"

namespace morrowlake {
namespace {

class ActivityStatisticsViewDemonstrationTest : public testing::WidgetApplicationFirst,
                                                public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        // Late on the fixture's day, so that today has its share of the demonstration.
        clock->set(Instant(std::chrono::seconds(1714584600)));  // 2024-05-01 17:30 UTC
        testing::fillDemonstrationFolder(paths.container(), 5, folder / "home", clock);
        model = startedOverDemonstration();
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    }
    void TearDown() override {
        page.reset();
        testing::processWidgetEvents();
        model->activity.setOnScreen(false);
        testing::run(model->shutdown());
    }

    void load(HistoryRangePreset preset) {
        ActivityModel& activity = model->activity;
        testing::loadPeriod(activity, HistoryRange(preset));
        ASSERT_FALSE(activity.error.get()) << activity.error.get().value_or("");
        ASSERT_TRUE(activity.timeline.get() && activity.presentation.get());
    }
    QWidget& show(std::initializer_list<QWidget*> views, int width = 900) {
        page = std::make_unique<QWidget>();
        auto* stack = new QVBoxLayout(page.get());
        stack->setContentsMargins(20, 20, 20, 20);
        stack->setSpacing(20);
        for (QWidget* view : views) stack->addWidget(view);
        stack->addStretch(1);
        page->resize(width, 2400);
        page->show();
        testing::processWidgetEvents();
        page->resize(width, page->layout()->totalHeightForWidth(width));
        testing::processWidgetEvents();
        return *page;
    }
    static void look(QWidget& view, const char* name) {
        if (const char* folder = std::getenv("MORROWLAKE_LOOK")) {
            testing::renderWidget(view, 1).save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> page;
};

TEST_F(ActivityStatisticsViewDemonstrationTest, TheLastThirtyDaysShowTheTilesTheOverviewAndTheStatistics) {
    load(HistoryRangePreset::last30Days);
    ActivityModel& activity = model->activity;
    ASSERT_TRUE(activity.statistics.get());
    const QString period = QString::fromStdString(activity.presentation.get()->period());
    auto* metrics = new ActivityMetricsView(activity.timeline.get()->totals(), period);
    auto* patterns = new ActivityStatisticsView(*activity.statistics.get(), activity.range.get(), model->clock(),
                                                attentionOverviews(*model), true, period,
                                                activity.presentation.get()->barDetails());
    auto* statistics = new ActivityStatisticsView(*activity.statistics.get(), activity.range.get(), model->clock(),
                                                  attentionOverviews(*model), false, period,
                                                  activity.presentation.get()->barDetails());
    QWidget& shown = show({metrics, patterns, static_cast<QWidget*>(statistics)});

    // The demonstration's days have focus time, changes and attention.
    const std::vector<ActivityMetrics::Tile> tiles = metrics->metrics().tiles();
    EXPECT_NE(tiles[0].value, "\u2014");
    EXPECT_NE(tiles[1].value, "\u2014");
    EXPECT_NE(tiles[3].value, "0");
    ASSERT_TRUE(statistics->attentionOverview());
    EXPECT_TRUE(statistics->attentionOverview()->shown().includesToday);
    EXPECT_EQ(statistics->attentionOverview()->shown().body(), AttentionOverview::Body::rankings);
    EXPECT_FALSE(statistics->attentionOverview()->shown().appRanking().rows.empty());
    std::vector<QString> sections;
    for (GlanceSection* section : statistics->findChildren<GlanceSection*>()) sections.push_back(section->title());
    EXPECT_NE(std::find(sections.begin(), sections.end(), "Busiest places"), sections.end());
    EXPECT_NE(std::find(sections.begin(), sections.end(), "Changes & agents"), sections.end());
    EXPECT_GT(metrics->height(), 100);
    EXPECT_GT(statistics->height(), metrics->height());
    look(shown, "demonstration-last-30-days");
    Appearance::set(Appearance::Choice::dark);
    testing::processWidgetEvents();
    look(shown, "demonstration-last-30-days-dark");
}

TEST_F(ActivityStatisticsViewDemonstrationTest, TodayShowsTheDaysRhythm) {
    load(HistoryRangePreset::today);
    ActivityModel& activity = model->activity;
    ASSERT_TRUE(activity.dayDetail.get() && activity.dayDetail.get()->stats);
    const DayStats& stats = *activity.dayDetail.get()->stats;
    ASSERT_TRUE(stats.hasDetail());
    auto* rhythm = new DayRhythmView(stats, activity.range.get().firstDayKey());
    QWidget& shown = show({static_cast<QWidget*>(rhythm)});
    EXPECT_EQ(rhythm->rhythm().dayKey, model->currentDayKey());
    EXPECT_GT(stats.sessions, 0);
    EXPECT_GE(rhythm->findChildren<GlanceRow*>().size(), 2);
    look(shown, "demonstration-today");
}

}  // namespace
}  // namespace morrowlake
