#include "App/UI/Activity/ActivityView.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Model/AppModel.hpp"
#include "App/UI/Activity/ActivityMetricsView.hpp"
#include "App/UI/Activity/ActivityPeriodControls.hpp"
#include "App/UI/Activity/ActivityStatisticsView.hpp"
#include "App/UI/Activity/DayRhythmView.hpp"
#include "App/UI/Activity/LaneDetailsCard.hpp"
#include "App/UI/Activity/SetupChecklist.hpp"
#include "App/UI/Activity/TimelineRows.hpp"
#include "App/UI/Glance/GlanceBars.hpp"
#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/HourBand.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "App/UI/ViewParts.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/TimelineLaneFixtures.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using testing::fixtureLane;

// How often the page's model waited for start-up, and a gate that holds the start-up open when set.
struct PageCalls {
    int bootstraps = 0;
    std::shared_ptr<MainEvent> gate;
};

MainTask<void> countedBootstrap(std::shared_ptr<PageCalls> calls) {
    ++calls->bootstraps;
    if (std::shared_ptr<MainEvent> gate = calls->gate) co_await gate->wait();
}

// The parent of the page: what reaches it of the keys the page passes on.
class KeyWitness : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class ActivityViewTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        model = makeModel();
        // The page's own model: it waits for a counted start-up and finds no database, so what
        // it shows is what the test puts in it.
        ActivityModel::Services services;
        services.clock = model->sharedClock();
        services.started = [calls = calls] { return countedBootstrap(calls); };
        pageModel = std::make_unique<ActivityModel>(std::move(services));
    }
    void TearDown() override {
        SnapshotDriver& driver = SnapshotDriver::shared();
        driver.activityAnchor = std::nullopt;
        driver.forcedRange = std::nullopt;
        driver.forcedDayKey = std::nullopt;
        if (calls->gate) calls->gate->set();
        window.reset();
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }

    ActivityView& show(int width = 1000) {
        window = std::make_unique<KeyWitness>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ActivityView(activityViewParts(*model), *pageModel, 174, 82, window.get());
        layout->addWidget(view);
        window->resize(width, 700);
        window->show();
        settle();
        return *view;
    }
    void settle() {
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    ActivityModel& activity() { return *pageModel; }

    static std::vector<ActivityTimeline::Lane> apps(int count) {
        std::vector<ActivityTimeline::Lane> lanes;
        for (int index = 0; index < count; ++index)
            lanes.push_back(
                fixtureLane(24, {600 + index}, "app|lane" + std::to_string(index), "Lane " + std::to_string(index)));
        return lanes;
    }
    static std::vector<ActivityTimeline::Lane> trackers(const std::vector<std::string>& ids) {
        std::vector<ActivityTimeline::Lane> lanes;
        for (const std::string& id : ids) lanes.push_back(fixtureLane(24, {900}, id, "Tracker " + id, std::nullopt));
        return lanes;
    }
    void load(std::vector<ActivityTimeline::Lane> lanes, std::vector<ActivityTimeline::Lane> trackerLanes = {}) {
        auto timeline = testing::fixtureTimeline(std::move(lanes), true, std::move(trackerLanes));
        activity().range = testing::fixtureDay();
        activity().timeline = timeline;
        activity().presentation =
            std::make_shared<const ActivityTimelinePresentation>(timeline, testing::fixtureDay(), std::nullopt);
        settle();
    }
    void focus(const std::string& tracker) {
        activity().focusedTracker = tracker;
        activity().focusRevision = activity().focusRevision.get() + 1;
        settle();
    }
    int scrolled() const { return view->scrollArea()->verticalScrollBar()->value(); }

    testing::ManualDelays delays;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<PageCalls> calls = std::make_shared<PageCalls>();
    std::unique_ptr<ActivityModel> pageModel;
    std::unique_ptr<KeyWitness> window;
    ActivityView* view = nullptr;
};

TEST_F(ActivityViewTest, TheStatesFollowTheModelAndEqualRowsAreKept) {
    ActivityView& page = show();
    EXPECT_EQ(page.rowIDs(), (std::vector<std::string>{"top", "placeholder"}));
    EXPECT_FALSE(page.scaleCaption()->isVisible());
    EXPECT_EQ(calls->bootstraps, 1);

    load(apps(9));
    std::vector<std::string> ids = page.rowIDs();
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
              (std::vector<std::string>{"top", "summary", "timeline"}));
    EXPECT_EQ(ids.back(), "footer");
    EXPECT_TRUE(page.scaleCaption()->isVisible());
    EXPECT_EQ(page.scaleCaption()->text(), "1 hour per segment");
    auto* title = page.row("timeline")->findChild<QLabel*>("timeline-title");
    ASSERT_NE(title, nullptr);
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "Timeline");

    // Expanding the group makes its ninth lane only; every other row stays the same view.
    const std::uint64_t built = page.rowsBuilt();
    QWidget* header = page.row(ids[3]);
    page.refreshRows();
    EXPECT_EQ(page.rowsBuilt(), built);
    page.page().toggle(activity().presentation.get()->groups().front().key);
    settle();
    EXPECT_EQ(page.rowsBuilt(), built + 1);
    EXPECT_EQ(page.row(ids[3]), header);
    EXPECT_NE(page.row("app|lane8"), nullptr);

    activity().error = std::string("Activity could not be loaded. The disk is full.");
    activity().timeline.reset();
    settle();
    EXPECT_EQ(page.rowIDs(), (std::vector<std::string>{"top", "placeholder"}));
    auto* retry = page.row("placeholder")->findChild<QAbstractButton*>("activity-retry");
    ASSERT_NE(retry, nullptr);
    // The button asks the model, which loads the same period again.
    const int bootstraps = calls->bootstraps;
    QTest::mouseClick(retry, Qt::LeftButton);
    settle();
    EXPECT_EQ(calls->bootstraps, bootstraps + 1);
}

TEST_F(ActivityViewTest, AClearedHistoryDropsTheSelectionAndATickKeepsIt) {
    ActivityView& page = show();
    load(apps(2));
    page.page().select(activity().timeline.get()->lanes.front(), std::nullopt);
    ASSERT_TRUE(page.page().selection->has_value());
    ActivityModel::Upkeep upkeep = activity().upkeep;
    ++upkeep.refreshTick;
    activity().upkeep = upkeep;
    settle();
    EXPECT_TRUE(page.page().selection->has_value());
    ++upkeep.historyRevision;
    activity().upkeep = upkeep;
    settle();
    EXPECT_FALSE(page.page().selection->has_value());
}

TEST_F(ActivityViewTest, ALanesNewRowKeepsWhereTheKeysStoodAndTheFocus) {
    ActivityView& page = show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    load(apps(3));
    auto* before = dynamic_cast<TimelineLaneRow*>(page.row("app|lane1"));
    ASSERT_NE(before, nullptr);
    before->chart()->setFocus();
    before->chart()->setKeyboardIndex(5);
    settle();
    ASSERT_TRUE(before->chart()->hasFocus());

    // A refresh in which that lane changed makes its row anew.
    std::vector<ActivityTimeline::Lane> changed = apps(3);
    changed[1] = fixtureLane(24, {601, 45}, "app|lane1", "Lane 1");
    load(changed);
    auto* after = dynamic_cast<TimelineLaneRow*>(page.row("app|lane1"));
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->chart()->keyboardIndex(), 5u);
    EXPECT_TRUE(after->chart()->hasFocus());
    EXPECT_FALSE(page.page().selection->has_value());
}

TEST_F(ActivityViewTest, TheChartWidthFollowsTheScrollAreaAndAnEqualWidthNotifiesNobody) {
    ActivityView& page = show(1100);
    // Loading, the page has no scroll bar: the width is the one the rows will have beside it.
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    ASSERT_FALSE(bar->isVisibleTo(page.scrollArea()));
    const int available = page.scrollArea()->viewport()->width() - bar->sizeHint().width();
    EXPECT_EQ(activity().width.get(), ActivityPageRules::chartWidth(available, 174, 82));
    int widthChanges = 0;
    QObject::connect(&activity(), &ActivityModel::changed, [&](ActivityModel::Field field) {
        if (field == ActivityModel::Field::width) ++widthChanges;
    });
    // Within one step of 24 points nothing changes.
    const double before = activity().width.get();
    const int inStep = static_cast<int>(available - 336 - before);  // 0 … 23 points over the step
    window->resize(window->width() + (23 - inStep), 700);
    settle();
    EXPECT_EQ(widthChanges, 0);
    window->resize(window->width() + 24, 700);
    settle();
    EXPECT_EQ(widthChanges, 1);
    EXPECT_EQ(activity().width.get(), before + 24);
}

TEST_F(ActivityViewTest, EscapeClosesTheCardOnceAndOtherwiseReachesTheParent) {
    ActivityView& page = show();
    load(apps(2));
    page.page().select(activity().timeline.get()->lanes.front(), std::nullopt);
    settle();
    auto* row = dynamic_cast<TimelineLaneRow*>(page.row("app|lane0"));
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->card(), nullptr);
    const int revision = activity().focusRevision.get();

    QTest::keyClick(&page, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(page.page().selection->has_value());
    EXPECT_EQ(row->card(), nullptr);
    EXPECT_EQ(activity().focusRevision.get(), revision + 1);
    EXPECT_TRUE(window->keys.empty());

    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(activity().focusRevision.get(), revision + 1);
    EXPECT_EQ(window->keys, std::vector<int>{Qt::Key_Escape});
}

TEST_F(ActivityViewTest, AFocusAskedForBeforeItsLaneSelectsItOnArrivalAndAPeriodChangeUndoesItForGood) {
    ActivityView& page = show(1000);
    load(apps(8), trackers({"TRACKER-A"}));
    focus("TRACKER-B");
    EXPECT_FALSE(page.page().selection->has_value());
    delays.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(scrolled(), 0);

    load(apps(8), trackers({"TRACKER-A", "TRACKER-B"}));
    ASSERT_TRUE(page.page().selection->has_value());
    EXPECT_EQ(page.page().selection->value(), (ActivityView::Selection{"TRACKER-B", std::nullopt}));
    delays.advance(std::chrono::milliseconds(16));
    ASSERT_NE(page.row("TRACKER-B"), nullptr);
    EXPECT_EQ(scrolled(), std::min(page.row("TRACKER-B")->y(), page.scrollArea()->verticalScrollBar()->maximum()));
    EXPECT_GT(scrolled(), 0);

    // Another period: no selection, back at the top, and its timeline does not select again.
    page.periodControls()->previousAction()->trigger();
    settle();
    EXPECT_FALSE(page.page().selection->has_value());
    const int top = scrolled();
    EXPECT_EQ(top, 0);
    load(apps(8), trackers({"TRACKER-B", "TRACKER-A"}));
    delays.advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(page.page().selection->has_value());
    EXPECT_EQ(scrolled(), top);
    EXPECT_EQ(activity().focusedTracker.get(), std::optional<std::string>("TRACKER-B"));
}

TEST_F(ActivityViewTest, ARefreshKeepsTheScrollTheFocusAndTheCardsAndRemakesOnlyTheChangedRow) {
    ActivityView& page = show(1000);
    HoverDetailsSurface* surface = hoverDetailsSurface(window.get(), 360);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    load(apps(12));
    page.page().select(activity().timeline.get()->lanes[3], std::nullopt);
    settle();
    // Guarded: a row made anew deletes the one before it.
    QPointer<TimelineLaneRow> carded = dynamic_cast<TimelineLaneRow*>(page.row("app|lane3"));
    ASSERT_NE(carded, nullptr);
    QPointer<LaneDetailsCard> card = carded->card();
    ASSERT_NE(card, nullptr);
    QPointer<TimelineLaneRow> focusedRow = dynamic_cast<TimelineLaneRow*>(page.row("app|lane4"));
    ASSERT_NE(focusedRow, nullptr);
    focusedRow->chart()->setFocus(Qt::TabFocusReason);
    // The person scrolls down past the first sections.
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(page.row("app|lane2")->y());
    settle();
    const int position = scrolled();
    ASSERT_GT(position, 0);
    // The pointer rests on a lane's first hour: its hover card opens.
    auto* hovered = dynamic_cast<TimelineLaneRow*>(page.row("app|lane5"));
    ASSERT_NE(hovered, nullptr);
    QTest::mouseMove(hovered->chart(), QPoint(4, hovered->chart()->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface->model().entry.get().has_value(); }, 5000));
    const HoverDetailsModel::Entry hover = *surface->model().entry.get();
    std::map<std::string, QWidget*> views;
    for (const std::string& id : page.rowIDs()) views[id] = page.row(id);

    struct Case {
        const char* name;
        std::vector<ActivityTimeline::Lane> lanes;
        std::vector<std::string> remade;
    };
    std::vector<ActivityTimeline::Lane> oneChanged = apps(12);
    // The same total, an hour later.
    oneChanged[6] = fixtureLane(24, {0, 606}, "app|lane6", "Lane 6");
    const std::vector<Case> cases = {
        {"equal data", apps(12), {}},
        {"one lane changed", oneChanged, {"app|lane6"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::uint64_t built = page.rowsBuilt();
        load(each.lanes);
        delays.advance(std::chrono::milliseconds(200));
        settle();
        EXPECT_EQ(page.rowsBuilt(), built + each.remade.size());
        for (const std::string& id : page.rowIDs()) {
            const bool remade = std::find(each.remade.begin(), each.remade.end(), id) != each.remade.end();
            EXPECT_EQ(page.row(id) != views[id], remade) << id;
            views[id] = page.row(id);
        }
        EXPECT_EQ(scrolled(), position);
        ASSERT_TRUE(focusedRow && carded && card);
        EXPECT_TRUE(focusedRow->chart()->hasFocus());
        EXPECT_EQ(carded->card(), card.data());
        EXPECT_EQ(page.row("app|lane3"), carded.data());
        EXPECT_EQ(surface->model().entry.get(), std::optional<HoverDetailsModel::Entry>(hover));
    }
}

TEST_F(ActivityViewTest, APeriodChangeScrollsToThePagesTopInsetAndAsksForOneWidth) {
    // A window where the rows' width beside the scroll bar and the width without it fall in
    // two steps of the chart width.
    const int extent = QScrollBar(Qt::Vertical).sizeHint().width();
    int width = 1000;
    while (ActivityPageRules::chartWidth(width - extent, 174, 82) == ActivityPageRules::chartWidth(width, 174, 82))
        ++width;
    ActivityView& page = show(width);
    load(apps(12));
    delays.advance(std::chrono::milliseconds(200));
    settle();
    const double chartWidth = activity().width.get();
    page.scrollTo("app|lane6");
    settle();
    ASSERT_GT(scrolled(), 0);

    // The period changes: the placeholder, without a scroll bar, then the new period's rows.
    page.periodControls()->previousAction()->trigger();
    activity().timeline.reset();
    activity().presentation.reset();
    settle();
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(activity().width.get(), chartWidth);
    load(apps(12));
    delays.advance(std::chrono::milliseconds(200));
    settle();
    EXPECT_EQ(activity().width.get(), chartWidth) << "one width: no second render";
    // At rest: the page's inset above its first row.
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(page.row("top")->y(), ActivityView::inset);
}

TEST_F(ActivityViewTest, TheSetupChecklistFillsTheRowUpToItsWidestAndNoDetailIsCut) {
    for (int width : {960, 1200}) {
        SCOPED_TRACE(width);
        ActivityView& page = show(width);
        load({});
        ASSERT_NE(page.row("empty"), nullptr);
        auto* card = page.row("empty")->findChild<SetupChecklist*>("setup-checklist");
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isVisible());
        const int row = page.row("empty")->width();
        EXPECT_EQ(card->width(), std::min(row, SetupChecklist::maximumWidth));
        EXPECT_NEAR(card->x(), (row - card->width()) / 2, 1);
        const QList<WrapLabel*> details = card->findChildren<WrapLabel*>();
        ASSERT_FALSE(details.isEmpty());
        for (WrapLabel* detail : details) {
            EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << detail->text().toStdString();
            EXPECT_LE(detail->geometry().bottom(), detail->parentWidget()->rect().bottom());
        }
    }
}

// Rows that settle after the scroll: the asked-for row stays at the top until the person scrolls.
TEST_F(ActivityViewTest, TheRowScrolledToStaysAtTheTopWhileTheRowsSettle) {
    struct Case {
        const char* name;
        std::string target;
        std::function<void(ActivityView&)> change;
    };
    auto grow = [](QWidget* row) { row->setMinimumHeight(row->height() + 240); };
    const std::vector<Case> cases = {
        {"a row above grows", "app|lane6", [&](ActivityView& page) { grow(page.row("top")); }},
        {"the rows are made anew and one above grows", "app|lane6",
         [&](ActivityView& page) {
             grow(page.row("top"));
             load(apps(12));
         }},
        {"the content grows below a row the end held short", "footer",
         [&](ActivityView& page) { grow(page.row("footer")); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ActivityView& page = show(1000);
        load(apps(12));
        QScrollBar* bar = page.scrollArea()->verticalScrollBar();
        page.scrollTo(each.target);
        settle();
        const int before = scrolled();
        ASSERT_GT(before, 0);
        EXPECT_EQ(before, std::min(page.row(each.target)->y(), bar->maximum()));

        each.change(page);
        settle();
        EXPECT_NE(scrolled(), before) << "the change moves the row or lets the page reach it";
        EXPECT_EQ(scrolled(), std::min(page.row(each.target)->y(), bar->maximum()));
    }
}

TEST_F(ActivityViewTest, AScrollByThePersonLetsTheRowGoAndTheNextScrollHoldsAgain) {
    struct Case {
        const char* name;
        std::function<void(ActivityView&)> scroll;
    };
    const std::vector<Case> cases = {
        {"the wheel",
         [](ActivityView& page) {
             QWidget* viewport = page.scrollArea()->viewport();
             const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
             QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(viewport, &wheel);
         }},
        {"a key", [](ActivityView& page) { QTest::keyClick(page.scrollArea(), Qt::Key_PageUp); }},
        {"a click on the bar",
         [](ActivityView& page) {
             QScrollBar* bar = page.scrollArea()->verticalScrollBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 3));
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ActivityView& page = show(1000);
        load(apps(12));
        QScrollBar* bar = page.scrollArea()->verticalScrollBar();
        page.scrollTo("app|lane6");
        settle();
        const int anchored = scrolled();
        ASSERT_GT(anchored, 0);

        each.scroll(page);
        settle();
        const int scrolledTo = scrolled();
        EXPECT_LT(scrolledTo, anchored);
        QWidget* top = page.row("top");
        top->setMinimumHeight(top->height() + 240);
        settle();
        EXPECT_EQ(scrolled(), scrolledTo) << "a later growth leaves the view where the person put it";

        page.scrollTo("app|lane6");
        top->setMinimumHeight(top->height() + 240);
        settle();
        EXPECT_EQ(scrolled(), std::min(page.row("app|lane6")->y(), bar->maximum()));
    }
}

TEST_F(ActivityViewTest, ARoutedHighlightWaitsForItsDayThenSelectsTheLaneAndIsConsumed) {
    ActivityView& page = show();
    load(apps(2));
    const Instant now = model->clock().now();
    model->navigator.showDay("2026-01-02", std::string("attention|lane1"), now);
    settle();
    EXPECT_FALSE(page.page().selection->has_value());
    EXPECT_EQ(model->navigator.highlightedRowID.get(), std::optional<std::string>("attention|lane1"));

    // The day arrives and reveals it.
    DayLanes day;
    day.dayKey = "2026-01-02";
    DayLanes::Lane lane;
    lane.id = "attention|lane1";
    lane.header.label = "Lane 1 \u00b7 main";
    lane.header.suffix = "main";
    day.attention.push_back(lane);
    DayLanesLoaded detail;
    detail.lanes = day;
    activity().range = *RangeNavigation::make("2026-01-02", "2026-01-02", Calendar::current());
    activity().dayDetail = detail;
    settle();
    ASSERT_TRUE(page.page().selection->has_value());
    EXPECT_EQ(page.page().selection->value().lane, "app|lane1");
    EXPECT_EQ(model->navigator.highlightedRowID.get(), std::nullopt);
    EXPECT_EQ(model->navigator.highlightedDayKey.get(), std::optional<std::string>("2026-01-02"));
}

TEST_F(ActivityViewTest, TheSnapshotDriverForcesThePeriodTheDayAndTheRowAtTheTop) {
    ActivityView& page = show(1000);
    load(apps(8));
    SnapshotDriver& driver = SnapshotDriver::shared();
    driver.activityAnchor = std::string("statistics");
    settle();
    EXPECT_EQ(scrolled(), std::min(page.row("statistics")->y(), page.scrollArea()->verticalScrollBar()->maximum()));
    EXPECT_GT(scrolled(), 0);

    const HistoryRange week(HistoryRangePreset::lastWeek);
    driver.forcedRange = week;
    EXPECT_EQ(model->navigator.period.get(), week);
    driver.forcedDayKey = std::string("2024-04-30");
    EXPECT_EQ(model->navigator.period.get(), HistoryRange(HistoryRangePreset::yesterday));
    EXPECT_TRUE(model->navigator.hasExplicitRoute.get());
    // Clearing them changes nothing.
    driver.forcedRange = std::nullopt;
    driver.forcedDayKey = std::nullopt;
    EXPECT_EQ(model->navigator.period.get(), HistoryRange(HistoryRangePreset::yesterday));
}

TEST_F(ActivityViewTest, AWindowHiddenAndShownAgainMidLoadLoadsAgain) {
    calls->gate = std::make_shared<MainEvent>();
    show();
    EXPECT_EQ(calls->bootstraps, 1);
    window->hide();
    settle();
    window->show();
    settle();
    EXPECT_EQ(calls->bootstraps, 2);
    // An unchanged key while shown starts nothing more.
    activity().showPeriod(model->navigator.period.get());
    settle();
    EXPECT_EQ(calls->bootstraps, 2);
}

TEST_F(ActivityViewTest, ThePeriodControlsStepTheNavigatorAndTodayFromTodayChangesNothing) {
    ActivityView& page = show();
    ActivityPeriodControls& controls = *page.periodControls();
    EXPECT_FALSE(controls.nextButton()->isEnabled());
    EXPECT_EQ(controls.previousButton()->toolTip(), "Previous day (Ctrl+[)");
    EXPECT_EQ(controls.previousAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    const int bootstraps = calls->bootstraps;

    controls.todayAction()->trigger();
    settle();
    EXPECT_TRUE(model->navigator.hasExplicitRoute.get());
    EXPECT_EQ(calls->bootstraps, bootstraps);

    QTest::mouseClick(controls.previousButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(
        model->navigator.period.get().resolve(model->clock().now(), std::nullopt, Calendar::current()).firstDayKey(),
        "2024-04-30");
    EXPECT_TRUE(controls.nextButton()->isEnabled());
    EXPECT_EQ(calls->bootstraps, bootstraps + 1);
}

// What a row shows and says: every text, number, share and spoken label of its views, in order.
std::vector<std::string> shownTexts(const QWidget* row) {
    std::vector<std::string> texts;
    auto add = [&](const char* what, const QString& text) { texts.push_back(what + (": " + text.toStdString())); };
    for (const QWidget* view : row->findChildren<QWidget*>()) {
        if (!view->accessibleName().isEmpty()) add("name", view->accessibleName());
        if (const HoverDetailsTarget* target = HoverDetailsTarget::of(view)) add("hover", target->text());
        if (const auto* label = qobject_cast<const QLabel*>(view)) add("label", label->text());
        if (const auto* value = qobject_cast<const MetricValueLabel*>(view)) add("value", value->text());
        if (const auto* glance = qobject_cast<const GlanceRow*>(view))
            add("row", glance->name() + " | " + glance->value() + " | " +
                           QString::number(glance->fraction().value_or(-1)));
        if (const auto* band = qobject_cast<const HourBand*>(view))
            for (int64_t minutes : band->minutesByHour()) add("hour", QString::number(minutes));
        if (const auto* bars = qobject_cast<const GlanceBars*>(view))
            for (const RangeGlance::Bar& bar : bars->bars()) add("bar", bars->text(bar) + " " + QString::number(bar.fraction));
    }
    return texts;
}

// Today as a snapshot shows it, `step` ticks on: the same places and rows, each number moved.
struct TodaySnapshot {
    static DayStats stats(int step) {
        DayStats stats;
        for (int hour = 8; hour < 12; ++hour) stats.activeMinutesByHour[size_t(hour)] = 30 + hour;
        stats.activeMinutesByHour[12] = 10 + step;
        stats.activeMinutes = 200 + step;
        stats.sessions = 3;
        stats.longestSessionMinutes = 90 + step;
        stats.windowEvents = 400 + step;
        stats.promptCounts = {{"codex", 4 + step}};
        return stats;
    }
    static PlacesGlance glance(int step, const RangeNavigation& range) {
        PlacesGlance glance;
        glance.totalActiveMinutes = 200 + step;
        glance.activeDayCount = 1;
        glance.averageMinutesPerActiveDay = 200 + step;
        for (const std::string& key : range.dayKeys(Calendar::current())) {
            const bool today = key == range.lastDayKey();
            const int64_t minutes = today ? 200 + step : 120;
            glance.bars.push_back({key, key.substr(8), minutes, minutes / 260.0, today, true});
        }
        glance.hourMinutes = std::vector<int64_t>(24, 0);
        glance.hourMinutes[12] = 10 + step;
        glance.top = {{PlaceTreeKind::changes,
                       {{"~/src/morrowlake", PlaceKind::folder, std::to_string(900 + step), 1},
                        {"~/notes", PlaceKind::file, "80", 80.0 / (900 + step)}},
                       std::to_string(980 + step) + " changes in all"}};
        glance.changes = 980 + step;
        glance.agentMinutes = 60 + step;
        glance.prompts = 4 + step;
        glance.daysWithPlaces = 1;
        glance.attention.apps = {{"Terminal", 7200 + 30 * step, 0.6}, {"Firefox", 4800, 0.4}};
        glance.attention.recordedSeconds = 12000 + 30 * step;
        return glance;
    }
};

TEST_F(ActivityViewTest, ASnapshotThatMovesTodaysNumbersShowsThemInTheSameSummaryAndStatisticsViews) {
    struct Case {
        const char* name;
        RangeNavigation range;
        bool dayDetail;  // the summary shows the day's rhythm, else the patterns
    };
    const std::vector<Case> cases = {
        {"today with its rhythm", testing::fixtureDay(), true},
        {"a week with its patterns", *RangeNavigation::make("2025-12-26", "2026-01-01", Calendar::current()), false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ActivityView& page = show(1000);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // `missing` days without detail bring the history notice.
        auto snapshot = [&](int step, int missing = 0, bool morePlaces = false) {
            auto timeline = testing::fixtureTimeline(apps(6), true);
            timeline->periodTotals.presence = 3600 + 30 * step;
            timeline->periodTotals.focus = 1800 + 30 * step;
            timeline->periodTotals.changes = 980 + step;
            timeline->missingDays = missing;
            PlacesGlance glance = TodaySnapshot::glance(step, each.range);
            if (morePlaces) glance.top.front().entries.push_back({"~/docs", PlaceKind::folder, "12", 12.0 / (900 + step)});
            activity().range = each.range;
            activity().dayDetail.reset();
            if (each.dayDetail) {
                DayLanesLoaded detail;
                detail.stats = TodaySnapshot::stats(step);
                activity().dayDetail = detail;
            }
            activity().statistics = glance;
            activity().timeline = timeline;
            activity().presentation = std::make_shared<const ActivityTimelinePresentation>(timeline, each.range, glance);
            settle();
        };
        // What a page made now over the same snapshot shows in the row.
        auto fresh = [&](const std::string& id) {
            QWidget other;
            ActivityView made(activityViewParts(*model), activity(), 174, 82, &other);
            return shownTexts(made.row(id));
        };
        snapshot(0);
        auto* summary = page.row("summary");
        auto* statistics = page.row("statistics");
        ASSERT_TRUE(summary && statistics);
        auto* metrics = summary->findChild<ActivityMetricsView*>();
        auto* rhythm = summary->findChild<DayRhythmView*>();
        auto* patterns = summary->findChild<ActivityStatisticsView*>();
        auto* full = statistics->findChild<ActivityStatisticsView*>();
        ASSERT_TRUE(metrics && full);
        ASSERT_EQ(rhythm != nullptr, each.dayDetail);
        ASSERT_EQ(patterns != nullptr, !each.dayDetail);
        // The person opened the definitions and keeps the keyboard on their toggle, further down.
        metrics->definitionsToggle()->click();
        metrics->definitionsToggle()->setFocus(Qt::TabFocusReason);
        page.scrollArea()->verticalScrollBar()->setValue(40);
        settle();
        const int position = scrolled();
        ASSERT_GT(position, 0);
        const std::vector<std::string> before = shownTexts(summary);
        const std::uint64_t built = page.rowsBuilt();

        for (int step = 1; step <= 2; ++step) {
            SCOPED_TRACE(step);
            snapshot(step);
            EXPECT_EQ(page.rowsBuilt(), built);
            EXPECT_EQ(page.row("summary"), summary);
            EXPECT_EQ(page.row("statistics"), statistics);
            EXPECT_EQ(summary->findChild<ActivityMetricsView*>(), metrics);
            EXPECT_EQ(summary->findChild<DayRhythmView*>(), rhythm);
            EXPECT_EQ(summary->findChild<ActivityStatisticsView*>(), patterns);
            EXPECT_EQ(statistics->findChild<ActivityStatisticsView*>(), full);
            EXPECT_NE(shownTexts(summary), before);
            EXPECT_EQ(shownTexts(summary), fresh("summary"));
            EXPECT_EQ(shownTexts(statistics), fresh("statistics"));
            EXPECT_TRUE(metrics->definitionsView()->isVisible());
            EXPECT_TRUE(metrics->definitionsToggle()->hasFocus());
            EXPECT_EQ(scrolled(), position);
        }

        // Made of other parts, a row is made anew: the notice appears, a place is added.
        snapshot(3, 1);
        EXPECT_NE(page.row("summary"), summary);
        EXPECT_EQ(page.row("statistics"), statistics);
        EXPECT_EQ(shownTexts(page.row("summary")), fresh("summary"));
        snapshot(4, 1, true);
        EXPECT_NE(page.row("statistics"), statistics);
        EXPECT_EQ(shownTexts(page.row("statistics")), fresh("statistics"));
        EXPECT_EQ(shownTexts(page.row("summary")), fresh("summary"));
    }
}

// Word-wrapped rows narrower than their hinted width grow taller than the hint: the rows'
// layout gives them that height, so the opened definitions' last lines are never cut.
TEST_F(ActivityViewTest, TheOpenedDefinitionsShowEveryLineAtEachWidth) {
    for (int width : {720, 1000, 1400}) {
        SCOPED_TRACE(width);
        ActivityView& page = show(width);
        window->resize(width, 900);
        auto timeline = testing::fixtureTimeline(apps(6), true);
        const RangeNavigation today = testing::fixtureDay();
        PlacesGlance glance = TodaySnapshot::glance(0, today);
        DayLanesLoaded detail;
        detail.stats = TodaySnapshot::stats(0);
        activity().range = today;
        activity().dayDetail = detail;
        activity().statistics = glance;
        activity().timeline = timeline;
        activity().presentation = std::make_shared<const ActivityTimelinePresentation>(timeline, today, glance);
        settle();
        ASSERT_NE(page.row("summary"), nullptr);
        auto* metrics = page.row("summary")->findChild<ActivityMetricsView*>();
        ASSERT_NE(metrics, nullptr);
        metrics->definitionsToggle()->click();
        settle();
        ASSERT_TRUE(metrics->definitionsView()->isVisible());
        const QList<QLabel*> lines = metrics->definitionsView()->findChildren<QLabel*>();
        ASSERT_FALSE(lines.isEmpty());
        for (QLabel* line : lines) {
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
            EXPECT_LE(line->geometry().bottom(), line->parentWidget()->rect().bottom());
        }
    }
}

}  // namespace
}  // namespace morrowlake
