// The Activity page over a demonstration data folder, loading through the real models: today
// shows its tiles and lanes, Ctrl+[ steps to yesterday, a click on a busy bin opens its card and
// Escape closes it. The page is written as PNGs beside the test binaries for a person to look at.
#include "App/UI/Activity/ActivityView.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>

#include "App/Model/AppModel.hpp"
#include "App/UI/Activity/ActivityMetricsView.hpp"
#include "App/UI/Activity/LaneDetailsCard.hpp"
#include "App/UI/Activity/SetupChecklist.hpp"
#include "App/UI/Activity/TimelineRows.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "App/Features/Activity/ActivityPageRules.hpp"
#include "App/UI/ViewParts.hpp"
#include "CLI/Commands/DemoDatabase.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class ActivityViewDemonstrationTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        testing::fillDemonstrationFolder(paths.container(), 3, folder / "home", clock);
    }
    void TearDown() override {
        Appearance::set(Appearance::Choice::light);
        window.reset();
        testing::processWidgetEvents();
        if (model) {
            model->activity.setOnScreen(false);
            testing::run(model->shutdown());
        }
    }

    // Loaded and rendered at the page's width for the period's first day.
    void awaitDay(const std::string& dayKey) {
        ActivityModel& activity = model->activity;
        testing::runUntil([&] {
            testing::processWidgetEvents();
            return activity.presentation.get() && !activity.isLoading.get() &&
                   activity.range.get().firstDayKey() == dayKey && view->row("summary");
        });
        ASSERT_TRUE(activity.presentation.get()) << "the period never loaded";
        ASSERT_EQ(activity.range.get().firstDayKey(), dayKey);
        testing::processWidgetEvents();
    }
    void screenshot(const std::string& name) {
        const std::filesystem::path shots = testing::goldenFailureFolder().parent_path() / "Screenshots";
        std::filesystem::create_directories(shots);
        for (bool dark : {false, true}) {
            Appearance::set(dark ? Appearance::Choice::dark : Appearance::Choice::light);
            testing::processWidgetEvents();
            const std::string file = "ActivityView-" + name + "-" + (dark ? "dark" : "light") + ".png";
            EXPECT_TRUE(testing::renderWidget(*window, 1).save(QString::fromStdString((shots / file).string()), "PNG"));
        }
        Appearance::set(Appearance::Choice::light);
        testing::processWidgetEvents();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    ActivityView* view = nullptr;
};

TEST_F(ActivityViewDemonstrationTest, TodayShowsItsTilesAndLanesCtrlBracketStepsBackAndEscapeClosesTheCard) {
    model = startedOverDemonstration();
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());

    window = std::make_unique<QWidget>();
    theme(window.get(), Theme::defaultTheme());
    hoverDetailsSurface(window.get(), 360);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view = new ActivityView(activityViewParts(*model), model->activity, 174, 82, window.get());
    layout->addWidget(view);
    window->resize(1000, 900);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const std::string today = LocalDay::dayKey(clock->now(), Calendar::current());
    awaitDay(today);
    EXPECT_FALSE(view->findChildren<ActivityMetricsView*>().isEmpty());
    EXPECT_FALSE(model->activity.timeline.get()->lanes.empty());
    EXPECT_FALSE(view->findChildren<TimelineLaneRow*>().isEmpty());
    screenshot("today");

    QTest::keyClick(window.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    const std::string yesterday = *LocalDay::dayKey(-1, today, Calendar::current());
    awaitDay(yesterday);
    const QList<TimelineLaneRow*> rows = view->findChildren<TimelineLaneRow*>();
    ASSERT_FALSE(rows.isEmpty());

    // The busiest bin of the first lane.
    TimelineLaneRow* first = rows.front();
    for (TimelineLaneRow* row : rows)
        if (row->y() < first->y()) first = row;
    TimelineLaneChart* chart = first->chart();
    std::size_t busiest = 0;
    const auto& cells = chart->inputs().lane.cells;
    for (std::size_t index = 0; index < cells.size(); ++index)
        if (cells[index].totals.seconds > cells[busiest].totals.seconds) busiest = index;
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->geometry().cell(busiest).center().toPoint());
    testing::processWidgetEvents();
    ASSERT_TRUE(first->card());
    view->scrollTo("timeline");
    testing::processWidgetEvents();
    screenshot("yesterday-card");

    QTest::keyClick(chart, Qt::Key_Escape);
    testing::processWidgetEvents();
    EXPECT_FALSE(first->card());
    EXPECT_FALSE(view->page().selection->has_value());
    view->scrollTo("statistics");
    testing::processWidgetEvents();
    screenshot("yesterday-statistics");
}

// A day past the detailed history says so where the page would be empty, without the setup
// checklist: nothing is left to set up.
TEST_F(ActivityViewDemonstrationTest, ARetainedDayNamesTheRetentionInsteadOfTheSetupChecklist) {
    model = startedOverDemonstration();
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    window = std::make_unique<QWidget>();
    theme(window.get(), Theme::defaultTheme());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view = new ActivityView(activityViewParts(*model), model->activity, 174, 82, window.get());
    layout->addWidget(view);
    window->resize(1000, 900);
    window->show();

    const std::string today = LocalDay::dayKey(clock->now(), Calendar::current());
    const std::string retained = *LocalDay::dayKey(-(DemoDatabase::rawDays + 2), today, Calendar::current());
    model->navigator.show(HistoryRange(HistoryRangePreset::custom, retained, retained));
    awaitDay(retained);
    testing::runUntil([&] {
        testing::processWidgetEvents();
        return view->row("empty") != nullptr;
    });
    QWidget* empty = view->row("empty");
    ASSERT_TRUE(empty);
    QStringList texts;
    for (QLabel* label : empty->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(ActivityPageRules::retainedEmptyTitle))) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(ActivityPageRules::retainedEmptyDescription)));
    EXPECT_FALSE(texts.contains(QString::fromUtf8(ActivityPageRules::emptyTitle)));
    EXPECT_TRUE(empty->findChildren<SetupChecklist*>().isEmpty());
    EXPECT_TRUE(view->row("retained")) << "the summary it points to";
    screenshot("retained-day");
}

}  // namespace
}  // namespace morrowlake
