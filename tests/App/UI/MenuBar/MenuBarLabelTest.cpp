#include "App/UI/MenuBar/MenuBarLabel.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/UI/MenuBar/MenuBarGlyph.hpp"
#include "App/UI/MenuBar/MenuBarPanel.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"
#include "App/UI/MorrowlakeApp.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/ViewParts.hpp"
#include "Collectors/Framework/CaptureController.hpp"
#include "Collectors/Framework/CollectorSupervisor.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/FakeCaptureCollectors.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class MenuBarLabelTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        MainWindowOpener::resetForTesting();
        WindowPresentation::shared().resetForTesting();
    }
    void TearDown() override {
        MainWindowOpener::resetForTesting();
        WindowPresentation::shared().resetForTesting();
        WidgetTest::TearDown();
    }

    QAction* command(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    testing::TemporaryDirectory folder;
    AppModel model{AppPaths(folder.path()), std::make_shared<FixedClock>(Instant{}), false, std::make_shared<AccessBox>()};
};

TEST_F(MenuBarLabelTest, TheSettingsCommandRoutesThroughTheNavigatorAndOpensTheWindow) {
    QMenu menu;
    MorrowlakeCommands commands(model);
    commands.addTo(&menu);
    int opened = 0;
    MenuBarLabel label(menuBarParts(model), [&opened] { ++opened; }, &menu);
    label.task();

    std::vector<Navigator::Field> changes;
    QObject::connect(&model.navigator, &Navigator::changed, [&changes](Navigator::Field field) { changes.push_back(field); });
    QAction* settings = command(menu, QString::fromUtf8("Settings…"));
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(model.navigator.hasExplicitRoute.get());
    EXPECT_EQ(model.navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(changes, (std::vector<Navigator::Field>{Navigator::Field::hasExplicitRoute, Navigator::Field::section}));

    // Again from Activity: only the section moves, and the window comes forward once more.
    model.navigator.section = MainWindowSection::activity;
    changes.clear();
    settings->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(changes, (std::vector<Navigator::Field>{Navigator::Field::section}));
}

TEST_F(MenuBarLabelTest, ASettingsRequestBeforeTheWindowCanOpenIsServedOnceItCan) {
    QMenu menu;
    int opened = 0;
    MenuBarLabel label(menuBarParts(model), [&opened] { ++opened; }, &menu);
    label.task();
    // The opener is the label's; take it away as if the window scene were not ready yet.
    auto settingsOpener = MainWindowOpener::settingsOpener;
    MainWindowOpener::opener = nullptr;
    settingsOpener();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(model.navigator.section.get(), MainWindowSection::settings);
    EXPECT_TRUE(MainWindowOpener::pending);
    MainWindowOpener::install([&opened] { ++opened; });
    EXPECT_EQ(opened, 1);
}

TEST_F(MenuBarLabelTest, ItsTaskInstallsTheWindowOpenerTheSnapshotDriverUses) {
    SnapshotDriver::shared().resetForTesting();
    MainWindowOpener::resetForTesting();
    QMenu menu;
    int opened = 0;
    MenuBarLabel label(menuBarParts(model), [&opened] { ++opened; }, &menu);
    const SnapshotRun::Steps before = SnapshotDriver::shared().steps(std::filesystem::temp_directory_path());
    ASSERT_FALSE(before.hasOpener());
    label.task();
    const SnapshotRun::Steps after = SnapshotDriver::shared().steps(std::filesystem::temp_directory_path());
    ASSERT_TRUE(after.hasOpener());
    after.openMainWindow();
    EXPECT_EQ(opened, 1);
    SnapshotDriver::shared().resetForTesting();
    MainWindowOpener::resetForTesting();
}

// The tray's picture at 2×, as the panel takes it.
QImage trayPicture(const QSystemTrayIcon& tray) { return tray.icon().pixmap(QSize(16, 16), 2.0).toImage(); }
QImage glyphPicture(MenuBarGlyphState state) { return MenuBarGlyph{state}.image().pixmap(QSize(16, 16), 2.0).toImage(); }

TEST_F(MenuBarLabelTest, TheTrayFollowsTheCaptureWiringsPauseAndTheUpdateReminder) {
    QMenu menu;
    MenuBarLabel label(menuBarParts(model), [] {}, &menu);
    EXPECT_EQ(label.glyphState(), (MenuBarGlyphState{false, false}));
    EXPECT_EQ(trayPicture(label.tray()), glyphPicture({false, false}));
    EXPECT_EQ(label.tray().toolTip().toStdString(), "Morrowlake");

    // A wiring over recording collectors, its pause taken by the real capture controller.
    ServiceThreads threads{1, 1};
    auto timers = std::make_shared<testing::ManualTimers>();
    ActorContext context{threads.executor(), threads.blocking(), timers};
    auto clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'780'000'000)));
    auto database = Database::openInMemory();
    auto state = std::make_shared<CollectorStateStore>(database);
    auto events = std::make_shared<EventStore>(database, clock, Calendar::current());
    auto supervisor = std::make_shared<CollectorSupervisor>(context, state);
    auto factory = std::make_shared<testing::FakeCaptureFactory>(std::make_shared<testing::CallLog>());
    auto wiring = std::make_shared<CaptureWiring>(AppPaths(folder.path()), database, events, state, supervisor,
                                                  Settings::defaultSettings(),
                                                  CaptureWiring::Services{context, clock, factory, std::chrono::hours(1), {}});
    ASSERT_TRUE(testing::runToEnd(wiring->registerCollectors()));
    model.setCaptureWiring(wiring);
    EXPECT_FALSE(label.glyphState().isPaused);

    ASSERT_TRUE(testing::runToEnd(onExecutor(threads.executor(), wiring->controller->pause(PauseDuration::oneHour))));
    ASSERT_TRUE(testing::runToEnd(wiring->refresh()));
    ASSERT_TRUE(wiring->isPaused());
    EXPECT_EQ(label.glyphState(), (MenuBarGlyphState{true, false}));
    EXPECT_EQ(trayPicture(label.tray()), glyphPicture({true, false}));
    EXPECT_NE(trayPicture(label.tray()), glyphPicture({false, false}));
    EXPECT_EQ(label.tray().toolTip().toStdString(), "Morrowlake, capture paused");

    // An update waiting adds the dot; resuming takes the pause away again.
    model.updaterBox.apply(UpdateReminder::Found{"2.0", false});
    EXPECT_EQ(label.glyphState(), (MenuBarGlyphState{true, true}));
    EXPECT_EQ(label.tray().toolTip().toStdString(), "Morrowlake, capture paused, update available");
    ASSERT_TRUE(testing::runToEnd(onExecutor(threads.executor(), wiring->controller->resume())));
    ASSERT_TRUE(testing::runToEnd(wiring->refresh()));
    EXPECT_EQ(label.glyphState(), (MenuBarGlyphState{false, true}));
    EXPECT_EQ(trayPicture(label.tray()), glyphPicture({false, true}));
    EXPECT_EQ(label.tray().toolTip().toStdString(), "Morrowlake, update available");

    // Without a wiring there is no pause to show.
    ASSERT_TRUE(testing::runToEnd(onExecutor(threads.executor(), wiring->controller->pause(PauseDuration::oneHour))));
    ASSERT_TRUE(testing::runToEnd(wiring->refresh()));
    ASSERT_TRUE(label.glyphState().isPaused);
    model.setCaptureWiring(nullptr);
    EXPECT_EQ(label.glyphState(), (MenuBarGlyphState{false, true}));
    EXPECT_EQ(label.tray().toolTip().toStdString(), "Morrowlake, update available");
    // The old wiring no longer reaches the tray.
    ASSERT_TRUE(testing::runToEnd(onExecutor(threads.executor(), wiring->controller->resume())));
    ASSERT_TRUE(testing::runToEnd(wiring->refresh()));
    EXPECT_EQ(label.tray().toolTip().toStdString(), "Morrowlake, update available");
    ASSERT_TRUE(testing::runToEnd(wiring->shutdownForQuit()));
}

TEST_F(MenuBarLabelTest, ANewAppearanceSetsTheTrayIconAgain) {
    QMenu menu;
    MenuBarLabel label(menuBarParts(model), [] {}, &menu);
    const qint64 light = label.tray().icon().cacheKey();
    const QImage lightPicture = trayPicture(label.tray());
    // The panel keeps the pixmaps it took: only a new icon makes it take the dark ones.
    Appearance::set(Appearance::Choice::dark);
    EXPECT_NE(label.tray().icon().cacheKey(), light);
    EXPECT_NE(trayPicture(label.tray()), lightPicture);
    EXPECT_EQ(trayPicture(label.tray()), glyphPicture({false, false}));
}

TEST_F(MenuBarLabelTest, ATrayClickOpensOnePanelUnderTheIconAndASecondHidesIt) {
    MenuBarLabel label(menuBarParts(model), [] {}, nullptr);
    EXPECT_FALSE(label.panel());
    label.togglePopover();
    MenuBarPanel* panel = label.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), MenuBarPopover::panelWidth);
    label.togglePopover();
    EXPECT_FALSE(panel->isVisible());
    label.togglePopover();
    EXPECT_EQ(label.panel(), panel);
    EXPECT_TRUE(panel->isVisible());
    panel->popover()->presentation().dismiss();
    EXPECT_FALSE(panel->isVisible());
    // Each opening started a load, which the model must outlive.
    testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
}

}  // namespace
}  // namespace morrowlake
