#include "App/UI/Settings/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTabBar>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include <memory>
#include <string>
#include <vector>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/SettingsWindowModel.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/Capture/CaptureSettingsPane.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/Settings/SettingsPanes.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;

// What the polling called, and a gate that holds the permission refresh open when closed.
struct PollingCalls {
    int bootstraps = 0;
    int refreshes = 0;
    int running = 0;
    int mostAtOnce = 0;
    std::shared_ptr<MainEvent> gate;
};

MainTask<void> counting(std::shared_ptr<PollingCalls> calls) {
    ++calls->bootstraps;
    co_return;
}

MainTask<void> refreshing(std::shared_ptr<PollingCalls> calls) {
    ++calls->refreshes;
    calls->mostAtOnce = std::max(calls->mostAtOnce, ++calls->running);
    if (std::shared_ptr<MainEvent> gate = calls->gate) co_await gate->wait();
    --calls->running;
}

class SettingsViewTest : public testing::WidgetTest {
protected:
    void TearDown() override {
        SnapshotDriver::shared().forcedSettingsPane = std::nullopt;
        WidgetTest::TearDown();
    }

    SettingsView::Polling countedPolling() const {
        SettingsView::Polling polling;
        polling.interval = 2s;
        polling.bootstrap = [calls = calls] { return counting(calls); };
        polling.refreshPermissionsIfChanged = [calls = calls] { return refreshing(calls); };
        return polling;
    }
    // The view over an application model that never starts, its panes recorded as they are made.
    std::unique_ptr<SettingsView> makeView() {
        auto view = std::make_unique<SettingsView>(app().settingsWindow(), countedPolling(), [this](SettingsPane pane) {
            made.push_back(pane);
            // The Capture pane over a capture status that never starts either.
            QWidget* shown = pane == SettingsPane::capture
                                 ? new CaptureSettingsPane(unstarted, app().storedSettings(), app().navigator)
                                 : makeSettingsPane(pane, app());
            panes.emplace_back(shown);
            return shown;
        });
        view->resize(900, 640);
        return view;
    }
    // The view over a window model of its own, each pane an empty widget: no application model.
    std::unique_ptr<SettingsView> makeBareView() {
        auto view = std::make_unique<SettingsView>(window, countedPolling(), [this](SettingsPane pane) {
            made.push_back(pane);
            return new QWidget;
        });
        view->resize(900, 640);
        return view;
    }
    AppModel& app() {
        if (!model)
            model = std::make_unique<AppModel>(AppPaths(folder.path()), std::make_shared<FixedClock>(Instant{}), false,
                                               std::make_shared<AccessBox>());
        return *model;
    }
    void recordNavigator() {
        navigatorChanges = std::make_shared<std::vector<Navigator::Field>>();
        QObject::connect(&app().navigator, &Navigator::changed,
                         [fields = navigatorChanges](Navigator::Field field) { fields->push_back(field); });
    }
    void drain() {
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }

    testing::ManualDelays delays;
    testing::TemporaryDirectory folder;
    std::unique_ptr<AppModel> model;
    Navigator navigator{MainWindowSection::settings};
    SettingsWindowModel window{navigator, {}};
    CaptureStatusModel unstarted{{}};
    std::shared_ptr<PollingCalls> calls = std::make_shared<PollingCalls>();
    std::vector<SettingsPane> made;
    std::vector<QPointer<QWidget>> panes;
    std::shared_ptr<std::vector<Navigator::Field>> navigatorChanges;
};

TEST_F(SettingsViewTest, TheTabsAreTheNavigatorsPaneAndEachChoiceMakesThePaneAfresh) {
    app().navigator.settingsPane = SettingsPane::capture;
    auto view = makeView();
    view->show();
    drain();

    QTabBar* tabs = view->tabs();
    ASSERT_EQ(tabs->count(), 7);
    std::vector<std::string> titles;
    for (int index = 0; index < tabs->count(); ++index) titles.push_back(tabs->tabText(index).toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Capture", "Retention", "Updates", "Access", "Privacy", "About"}));
    EXPECT_EQ(tabs->accessibleName(), "Settings category");
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_NE(dynamic_cast<CaptureSettingsPane*>(view->shownPane()), nullptr);
    EXPECT_EQ(made, std::vector<SettingsPane>{SettingsPane::capture});

    recordNavigator();
    view->setPane(SettingsPane::capture);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(*navigatorChanges, std::vector<Navigator::Field>{}) << "the selected pane again notifies nobody";

    tabs->setCurrentIndex(4);
    drain();
    EXPECT_EQ(app().navigator.settingsPane.get(), SettingsPane::access);
    EXPECT_EQ(*navigatorChanges, std::vector<Navigator::Field>{Navigator::Field::settingsPane});
    EXPECT_EQ(made, (std::vector<SettingsPane>{SettingsPane::capture, SettingsPane::access}));
    EXPECT_TRUE(panes[0].isNull()) << "the pane left is destroyed";

    // A route from elsewhere moves the tab without the tab writing back; coming back to a pane
    // makes it afresh.
    app().navigator.settingsPane = SettingsPane::capture;
    drain();
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(navigatorChanges->size(), 2u);
    EXPECT_EQ(made, (std::vector<SettingsPane>{SettingsPane::capture, SettingsPane::access, SettingsPane::capture}));
    EXPECT_TRUE(panes[1].isNull());

    // The application model keeps the window's own model current.
    app().setSettingsError(std::string("Disk full"));
    drain();
    EXPECT_EQ(view->errorLine()->text(), "Disk full");

    // The selection outlives the view.
    view.reset();
    auto again = makeView();
    EXPECT_EQ(again->tabs()->currentIndex(), 1);
}

TEST_F(SettingsViewTest, TheErrorLineShowsTheLastFailureVerbatimBetweenDividerAndPane) {
    auto view = makeBareView();
    view->show();
    drain();
    WrapLabel* line = view->errorLine();
    EXPECT_EQ(line->objectName(), "settings-error");
    EXPECT_FALSE(line->isVisible());

    window.setSettingsError(std::string("Could not save <b>settings</b>: disk full"));
    drain();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "Could not save <b>settings</b>: disk full");
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(line->palette().color(QPalette::WindowText), Appearance::systemRed());
    EXPECT_LT(line->geometry().bottom(), view->shownPane()->geometry().top());

    window.setSettingsError(std::nullopt);
    drain();
    EXPECT_FALSE(line->isVisible());
}

TEST_F(SettingsViewTest, PermissionsArePolledOnlyWhileAWindowIsVisibleAndNeverTwiceAtOnce) {
    auto view = makeBareView();
    view->show();
    drain();
    EXPECT_EQ(calls->bootstraps, 1);
    EXPECT_EQ(calls->refreshes, 0) << "no visible window: the task ends after start-up";
    EXPECT_FALSE(view->isPolling());

    window.setIsPresentationVisible(true);
    drain();
    EXPECT_EQ(calls->bootstraps, 2);
    EXPECT_EQ(calls->refreshes, 1);
    delays.advance(1900ms);
    EXPECT_EQ(calls->refreshes, 1);
    delays.advance(100ms);
    EXPECT_EQ(calls->refreshes, 2);
    delays.advance(2s);
    EXPECT_EQ(calls->refreshes, 3);
    EXPECT_TRUE(view->isPolling());

    window.setIsPresentationVisible(false);
    drain();
    delays.advance(10s);
    EXPECT_EQ(calls->refreshes, 3);
    EXPECT_EQ(calls->bootstraps, 3);
    EXPECT_FALSE(view->isPolling());

    // A replaced task still inside its refresh finishes it before the new one starts its own.
    window.setIsPresentationVisible(true);
    drain();
    EXPECT_EQ(calls->refreshes, 4);
    calls->gate = std::make_shared<MainEvent>();
    delays.advance(2s);
    EXPECT_EQ(calls->refreshes, 5);
    EXPECT_EQ(calls->running, 1);
    window.setIsPresentationVisible(false);
    window.setIsPresentationVisible(true);
    drain();
    EXPECT_EQ(calls->refreshes, 5);
    std::shared_ptr<MainEvent> gate = std::exchange(calls->gate, nullptr);
    gate->set();
    drain();
    EXPECT_EQ(calls->refreshes, 6);
    EXPECT_EQ(calls->mostAtOnce, 1);

    // Off screen, nothing ticks.
    view->hide();
    drain();
    delays.advance(10s);
    EXPECT_EQ(calls->refreshes, 6);
    EXPECT_FALSE(view->isPolling());
    view->show();
    drain();
    EXPECT_EQ(calls->refreshes, 7);
}

TEST_F(SettingsViewTest, AForcedPaneSelectsAndClearingItKeepsTheSelection) {
    SnapshotDriver::shared().forcedSettingsPane = SettingsPane::privacy;
    auto view = makeBareView();
    view->show();
    drain();
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::general) << "only a change forces a pane";

    SnapshotDriver::shared().forcedSettingsPane = SettingsPane::about;
    drain();
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::about);
    EXPECT_EQ(view->tabs()->currentIndex(), 6);

    SnapshotDriver::shared().forcedSettingsPane = std::nullopt;
    drain();
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::about);
}

// The seven-tab window with its error line and the Capture pane's four sections, in both
// appearances.
TEST_F(SettingsViewTest, TheWindowAndTheContextSectionsMatchTheirGoldenImages) {
    app().navigator.settingsPane = SettingsPane::capture;
    app().setSettingsError(std::string("Settings are unavailable until Morrowlake finishes starting."));
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        SCOPED_TRACE(name);
        Appearance::set(choice);
        auto view = makeView();
        view->resize(960, 640);
        view->show();
        drain();
        QImage window = testing::renderWidget(*view);
        testing::expectMatchesGoldenImage(window, __FILE__, "SettingsView-" + std::string(name));

        // Never started.
        CaptureSettingsPane pane(unstarted, app().storedSettings(), app().navigator);
        pane.resize(700, 1040);
        pane.show();
        drain();
        QImage sections = testing::renderWidget(pane);
        testing::expectMatchesGoldenImage(sections, __FILE__, "CaptureSettingsSections-" + std::string(name));
        EXPECT_EQ(window.pixelColor(2, 2).lightness() < 128, choice == Appearance::Choice::dark);
    }
}

}  // namespace
}  // namespace morrowlake
