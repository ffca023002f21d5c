// The timeline rows over a demonstration data folder: yesterday loads through the real model,
// the rows show the header, the axis and the lanes, and a click on a busy bin opens its card.
// The window is written as a PNG beside the test binaries for a person to look at.
#include "App/UI/Activity/TimelineRows.hpp"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/UI/Activity/LaneDetailsCard.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Support/ActivityLoads.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class TimelineRowsDemonstrationTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        testing::fillDemonstrationFolder(paths.container(), 3, folder / "home", clock);
    }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        if (model) {
            model->activity.setOnScreen(false);
            testing::run(model->shutdown());
        }
    }

    std::unique_ptr<AppModel> model;
};

TEST_F(TimelineRowsDemonstrationTest, ADemonstrationDayShowsTheAxisTheLanesAndACardAfterAClick) {
    model = startedOverDemonstration();
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    ActivityModel& activity = model->activity;
    const HistoryRange day(HistoryRangePreset::yesterday);
    testing::loadPeriod(activity, day);
    ASSERT_TRUE(activity.timeline.get() && activity.presentation.get());
    const ActivityTimeline& timeline = *activity.timeline.get();
    const ActivityTimelinePresentation& presentation = *activity.presentation.get();
    ASSERT_FALSE(timeline.lanes.empty());
    EXPECT_TRUE(timeline.scale.usesSwimlanes);

    Navigator navigator(MainWindowSection::activity);
    navigator.period = day;
    ActivityPageModel page(activity);
    QWidget window;
    theme(&window, Theme::defaultTheme());
    hoverDetailsSurface(&window, 360);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(28, 28, 28, 28);
    outer->setSpacing(5);
    outer->addWidget(ActivityTimelineRows::header(navigator, activity, &window));
    for (const ActivityPageModel::PageRow& row : page.timelineRows(presentation))
        outer->addWidget(ActivityTimelineRows::timelineRow(row, timeline, presentation, page, &window));
    outer->addStretch(1);
    window.resize(900, 1400);
    window.show();
    testing::processWidgetEvents();

    EXPECT_FALSE(window.findChildren<TimelineAxisStrip*>().isEmpty());
    const QList<TimelineLaneRow*> rows = window.findChildren<TimelineLaneRow*>();
    ASSERT_FALSE(rows.isEmpty());

    // The busiest bin of the first lane.
    TimelineLaneRow* first = rows.front();
    TimelineLaneChart* chart = first->chart();
    std::size_t busiest = 0;
    const auto& cells = chart->inputs().lane.cells;
    for (std::size_t index = 0; index < cells.size(); ++index)
        if (cells[index].totals.seconds > cells[busiest].totals.seconds) busiest = index;
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->geometry().cell(busiest).center().toPoint());
    testing::processWidgetEvents();
    ASSERT_TRUE(first->card());
    EXPECT_TRUE(first->card()->isVisible());
    EXPECT_EQ(first->card()->content().span, presentation.intervals().at(cells[busiest].bin.start));
    EXPECT_TRUE(first->card()->content().intervals);

    const std::filesystem::path folder = testing::goldenFailureFolder().parent_path() / "Screenshots";
    std::filesystem::create_directories(folder);
    for (bool dark : {false, true}) {
        Appearance::set(dark ? Appearance::Choice::dark : Appearance::Choice::light);
        testing::processWidgetEvents();
        const std::string name = std::string("TimelineRows-demonstration-day-") + (dark ? "dark" : "light") + ".png";
        EXPECT_TRUE(testing::renderWidget(window, 1).save(QString::fromStdString((folder / name).string()), "PNG"));
    }
}

}  // namespace
}  // namespace morrowlake
