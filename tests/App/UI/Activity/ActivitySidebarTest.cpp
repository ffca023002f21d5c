#include "App/UI/Activity/ActivitySidebar.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/Activity/ActivitySidebarRules.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using Preset = HistoryRangePreset;

class ActivitySidebarTest : public ::testing::Test {
protected:
    ActivitySidebarTest() {
        testing::widgetApplication();
        QObject::connect(&navigator, &Navigator::changed, [this](Navigator::Field field) { changes.push_back(field); });
    }
    ~ActivitySidebarTest() override {
        sidebar.reset();
        testing::drainMainLoop();
    }
    static std::unique_ptr<ActivityModel> makeModel(ServiceThreads& threads) {
        ActivityModel::Services services;
        services.loads = [&threads] { return threads.blocking(); };
        services.renders = [&threads] { return threads.executor(); };
        return std::make_unique<ActivityModel>(std::move(services));
    }
    ActivitySidebar& make() {
        sidebar = std::make_unique<ActivitySidebar>(*pane, navigator, [this] { return visible; });
        sidebar->resize(260, 700);
        sidebar->show();
        testing::processWidgetEvents();
        return *sidebar;
    }
    static ActivityTracker tracker(const std::string& name, std::vector<TrackerEntry> entries) {
        return ActivityTracker(ActivityTracker::makeID(), name, std::move(entries));
    }

    ServiceThreads threads{1, 1};
    std::unique_ptr<ActivityModel> pane = makeModel(threads);
    Navigator navigator{MainWindowSection::activity};
    bool visible = true;
    std::vector<Navigator::Field> changes;
    std::unique_ptr<ActivitySidebar> sidebar;
};

TEST_F(ActivitySidebarTest, PeriodMarksAndCaptionFollowThePresetAlone) {
    struct Case {
        const char* name;
        HistoryRange period;
        std::optional<Preset> marked;
        bool customChecked;
        std::optional<std::string> caption;
    };
    const std::vector<Case> cases{
        {"today", HistoryRange(Preset::today), Preset::today, false, std::nullopt},
        {"last week", HistoryRange(Preset::lastWeek), std::nullopt, false, "Last week"},
        {"custom", HistoryRange(Preset::custom, "2026-03-02", "2026-03-08"), std::nullopt, true,
         HistoryRange(Preset::custom, "2026-03-02", "2026-03-08")
             .resolve(SystemClock::shared()->now(), std::nullopt, Calendar::current())
             .dateRangeTitle()},
        // Days and paging are not compared.
        {"paged all", HistoryRange(Preset::all, "x", "y"), Preset::all, false, std::nullopt},
    };
    ActivitySidebar& view = make();
    for (const Case& each : cases) {
        navigator.period = each.period;
        for (Preset preset : ActivitySidebarRules::quickPeriods) {
            const bool marked = each.marked == preset;
            EXPECT_EQ(view.periodRow(preset)->isMarked(), marked) << each.name << " " << rawValue(preset);
            EXPECT_EQ(view.periodRow(preset)->isHighlighted(), marked) << each.name;
        }
        EXPECT_EQ(view.customDates()->isMarked(), each.customChecked) << each.name;
        EXPECT_FALSE(view.customDates()->isHighlighted()) << each.name;
        EXPECT_EQ(view.periodCaption()->isVisibleTo(&view), each.caption.has_value()) << each.name;
        if (each.caption) {
            EXPECT_EQ(view.periodCaption()->text().toStdString(), *each.caption) << each.name;
        }
    }
    EXPECT_TRUE(view.findChild<QWidget*>("period-last7Days"));
    EXPECT_EQ(ActivitySidebarRules::morePeriods, (std::array{Preset::thisWeek, Preset::lastWeek, Preset::lastMonth}));
}

TEST_F(ActivitySidebarTest, PickingAPresetRoutesExplicitlyToActivityAndTheCalendarDoesNot) {
    ActivitySidebar& view = make();
    navigator.section = MainWindowSection::settings;
    QTest::mouseClick(view.periodRow(Preset::today), Qt::LeftButton);
    EXPECT_TRUE(navigator.hasExplicitRoute);
    EXPECT_EQ(navigator.period.get(), HistoryRange(Preset::today));
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);

    // The selected preset again: no period change, still the route and the section.
    navigator.hasExplicitRoute = false;
    navigator.section = MainWindowSection::settings;
    changes.clear();
    QTest::mouseClick(view.periodRow(Preset::today), Qt::LeftButton);
    EXPECT_TRUE(navigator.hasExplicitRoute);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), Navigator::Field::period), 0);

    // A menu item.
    view.morePeriodsMenu()->actions().at(1)->trigger();
    EXPECT_EQ(navigator.period.get(), HistoryRange(Preset::lastWeek));

    // A period written through the calendar's binding: the section follows, the route stays.
    navigator.hasExplicitRoute = false;
    navigator.section = MainWindowSection::settings;
    navigator.period = HistoryRange(Preset::custom, "2026-03-02", "2026-03-08");
    EXPECT_FALSE(navigator.hasExplicitRoute);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);
}

TEST_F(ActivitySidebarTest, CustomDatesOpensTheCalendarPopoverAndClosingItClearsTheFlag) {
    ActivitySidebar& view = make();
    QTest::mouseClick(view.customDates(), Qt::LeftButton);
    EXPECT_TRUE(view.showsCalendar());
    ASSERT_TRUE(view.calendar());
    EXPECT_TRUE(view.calendar()->isVisible());
    testing::processWidgetEvents();
    // Against the row that opened it, inside the screen's available area, with the keys.
    AnchoredPopover& popover = *view.calendar();
    const QRect panel = popover.panelRect().translated(popover.geometry().topLeft());
    const QRect row(view.customDates()->mapToGlobal(QPoint(0, 0)), view.customDates()->size());
    const QRect screen = view.screen()->availableGeometry();
    const QRect area = AnchoredPopover::placementArea(panel.size(), view.geometry(), screen);
    EXPECT_EQ(panel, AnchoredPopover::placement(panel.size(), row, area));
    EXPECT_TRUE(screen.contains(panel)) << panel.y() << " " << panel.height();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(popover.isAncestorOf(QApplication::focusWidget()));
    view.calendar()->close();
    testing::processWidgetEvents();
    EXPECT_FALSE(view.showsCalendar());
}

TEST_F(ActivitySidebarTest, TrackerCaptionsCountLanesAndAddTheTimeOfTheirLane) {
    const ActivityTracker one = tracker("Client A", {TrackerEntry(Kind::app, "org.example.Editor", "Editor")});
    const ActivityTracker none = tracker("Empty", {});
    EXPECT_EQ(ActivitySidebarRules::trackerCaption(one, nullptr), "1 lane");
    auto timeline = std::make_shared<ActivityTimeline>();
    EXPECT_EQ(ActivitySidebarRules::trackerCaption(one, timeline), "1 lane");
    ActivityTimeline::Lane lane;
    lane.id = one.id;
    lane.totals.seconds = 42;
    timeline->trackers.push_back(lane);
    EXPECT_EQ(ActivitySidebarRules::trackerCaption(one, timeline), "42 s \u00B7 1 lane");
    EXPECT_EQ(ActivitySidebarRules::trackerCaption(none, timeline), "0 lanes");

    pane->trackers = std::vector<ActivityTracker>{one, none};
    pane->timeline = std::shared_ptr<const ActivityTimeline>(timeline);
    ActivitySidebar& view = make();
    ASSERT_EQ(view.trackerRows().size(), 2u);
    EXPECT_EQ(view.trackerRows()[0]->captionLabel()->text().toStdString(), "42 s \u00B7 1 lane");
    EXPECT_EQ(view.trackerRows()[1]->captionLabel()->text().toStdString(), "0 lanes");
    EXPECT_EQ(view.trackerRows()[0]->focusButton()->objectName().toStdString(), "focus-tracker-" + one.id);
}

TEST_F(ActivitySidebarTest, FocusingRaisesTheRevisionEachTimeAndEditingKeepsTheSection) {
    const ActivityTracker one = tracker("Client A", {TrackerEntry(Kind::app, "org.example.Editor", "Editor")});
    pane->trackers = std::vector<ActivityTracker>{one};
    ActivitySidebar& view = make();
    navigator.section = MainWindowSection::settings;
    const int before = pane->focusRevision;
    QTest::mouseClick(view.trackerRows()[0]->focusButton(), Qt::LeftButton);
    QTest::mouseClick(view.trackerRows()[0]->focusButton(), Qt::LeftButton);
    EXPECT_EQ(pane->focusedTracker.get(), one.id);
    EXPECT_EQ(pane->focusRevision.get(), before + 2);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);
    EXPECT_TRUE(view.trackerRows()[0]->isFocused());

    navigator.section = MainWindowSection::settings;
    QTest::mouseClick(view.trackerRows()[0]->editButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->isEditing);
    EXPECT_EQ(pane->editingTracker.get(), one.id);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(pane->focusRevision.get(), before + 2);
}

TEST_F(ActivitySidebarTest, TheEmptyStateHidesWhileANewTrackerIsDraftedAndTheSheetFollowsTheDraft) {
    ActivitySidebar& view = make();
    EXPECT_TRUE(view.emptyState()->isVisibleTo(&view));
    navigator.section = MainWindowSection::settings;
    QTest::mouseClick(view.createTracker(), Qt::LeftButton);
    EXPECT_TRUE(pane->isEditing);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);
    EXPECT_FALSE(view.emptyState()->isVisibleTo(&view));
    SheetHost& host = SheetHost::of(&view);
    testing::processWidgetEvents();
    ASSERT_TRUE(host.attachedSheet());
    ASSERT_TRUE(view.editor());
    // Any close of the sheet ends the draft.
    host.attachedSheet()->reject();
    testing::processWidgetEvents();
    EXPECT_FALSE(pane->isEditing);
    EXPECT_FALSE(host.attachedSheet());
    EXPECT_TRUE(view.emptyState()->isVisibleTo(&view));
}

TEST_F(ActivitySidebarTest, ASaveErrorShowsUnderTheRowsUntilCleared) {
    ActivitySidebar& view = make();
    EXPECT_FALSE(view.saveError()->isVisibleTo(&view));
    pane->saveError = std::string("Trackers could not be saved. The disk is full.");
    EXPECT_TRUE(view.saveError()->isVisibleTo(&view));
    EXPECT_EQ(view.saveError()->text(), "Trackers could not be saved. The disk is full.");
    EXPECT_EQ(view.saveError()->palette().color(QPalette::WindowText), Appearance::systemRed());
    // The red follows a switch to dark, and back.
    for (Appearance::Choice choice : {Appearance::Choice::dark, Appearance::Choice::light}) {
        Appearance::set(choice);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(view.saveError()->palette().color(group, QPalette::WindowText), Appearance::systemRed());
    }
    pane->saveError = std::nullopt;
    EXPECT_FALSE(view.saveError()->isVisibleTo(&view));
}

TEST_F(ActivitySidebarTest, ALongNameKeepsTheSidebarsWidthAndIsShortenedInTheMiddle) {
    ActivitySidebar& view = make();
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const int hint = view.sizeHint().width();
    const QString word(200, QLatin1Char('x'));
    const QString name = QStringLiteral("Start") + word + QStringLiteral("End");
    pane->trackers = std::vector<ActivityTracker>{tracker(name.toStdString(), {}),
                                                  tracker("Client work for the Acme redesign", {})};
    testing::processWidgetEvents();
    EXPECT_EQ(view.sizeHint().width(), hint);
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    EXPECT_LE(view.periodRow(Preset::today)->geometry().right(), scroll->viewport()->width());
    ASSERT_EQ(view.trackerRows().size(), 2u);
    TrackerName* shortened = view.trackerRows()[0]->nameLabel();
    const QStringList lines = shortened->shownLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Startx")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("xEnd")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(shortened->font()).horizontalAdvance(lines[0]), shortened->width());
    // Words break onto a second line first.
    TrackerName* wrapped = view.trackerRows()[1]->nameLabel();
    const QStringList two = TrackerName::lines(wrapped->text(), wrapped->font(), 120);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[0].startsWith("Client"));
    EXPECT_EQ(wrapped->accessibleName(), "Client work for the Acme redesign");
}

TEST_F(ActivitySidebarTest, TheFocusOutlineShowsOnlyForKeyboardFocus) {
    ActivitySidebar& view = make();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    SidebarRowButton* today = view.periodRow(Preset::today);
    SidebarRowButton* yesterday = view.periodRow(Preset::yesterday);
    today->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(today->showsFocusRing());
    QTest::mouseClick(yesterday, Qt::LeftButton);
    ASSERT_TRUE(yesterday->hasFocus());
    EXPECT_FALSE(yesterday->showsFocusRing());
    EXPECT_FALSE(today->showsFocusRing());
    QTest::keyClick(yesterday, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_TRUE(next);
    if (auto* row = qobject_cast<SidebarRowButton*>(next)) {
        EXPECT_TRUE(row->showsFocusRing());
    }
    QTest::keyClick(next, Qt::Key_Backtab);
    EXPECT_TRUE(yesterday->hasFocus());
    EXPECT_TRUE(yesterday->showsFocusRing());
}

TEST_F(ActivitySidebarTest, TheTrackerSymbolFollowsTheAccent) {
    pane->trackers = std::vector<ActivityTracker>{tracker("Client A", {})};
    ActivitySidebar& view = make();
    ASSERT_EQ(view.trackerRows().size(), 1u);
    QWidget* symbol = view.trackerRows()[0]->symbol();
    ASSERT_TRUE(symbol);
    auto accentPixels = [symbol](const QColor& accent) {
        const QImage image = symbol->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 200 && std::abs(pixel.red() - accent.red()) < 24 &&
                    std::abs(pixel.green() - accent.green()) < 24 && std::abs(pixel.blue() - accent.blue()) < 24)
                    ++count;
            }
        }
        return count;
    };
    const QColor before = Theme::of(symbol).accent.sRGB();
    EXPECT_GT(accentPixels(before), 0);
    const QColor green(0, 170, 60);
    theme(&view, Theme{ThemeColor{green, QColorSpace::SRgb}});
    testing::processWidgetEvents();
    EXPECT_GT(accentPixels(green), 0);
    EXPECT_EQ(accentPixels(before), 0);
}

}  // namespace
}  // namespace morrowlake
