#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/MainWindow/MainWindow.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "App/Diagnostics/AppDiagnostics.hpp"
#include "App/Diagnostics/DiagnosticReportModel.hpp"
#include "App/Features/MainWindow/MainWindowModel.hpp"
#include "App/Features/MainWindow/SidebarFooterRows.hpp"
#include "App/Features/Settings/Privacy/ExportModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Activity/ActivityView.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/MainWindow/SidebarFooter.hpp"
#include "App/UI/MainWindow/StartFailureView.hpp"
#include "App/UI/Onboarding/OnboardingSheet.hpp"
#include "App/UI/Settings/About/DiagnosticReportSheet.hpp"
#include "App/UI/Settings/Capture/CaptureSettingsPane.hpp"
#include "App/UI/Settings/Privacy/ExportSheet.hpp"
#include "App/UI/Settings/Privacy/PrivacySettingsPane.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/UI/Settings/SettingsView.hpp"
#include "MainWindowFixture.hpp"

namespace morrowlake {
namespace {

using testing::run;

// A shown report sheet makes its report; a test ends once those are made, not with them under way.
void waitForReports(std::initializer_list<std::shared_ptr<DiagnosticReportModel>> sessions) {
    for (const std::shared_ptr<DiagnosticReportModel>& session : sessions)
        testing::runUntil([&] { return !session->loading || session->loading->isSet(); });
}

std::vector<std::string> titles(const std::vector<QPushButton*>& buttons) {
    std::vector<std::string> shown;
    for (QPushButton* button : buttons) shown.push_back(button->text().toStdString());
    return shown;
}

QPushButton* button(StartFailureView* view, const std::string& title) {
    for (QPushButton* found : view->buttons())
        if (found->text().toStdString() == title) return found;
    return nullptr;
}

MainTask<void> waiting(std::shared_ptr<MainEvent> gate) { co_await gate->wait(); }

class MainWindowTest : public testing::MainWindowFixture {
protected:
    SheetHost& host() { return SheetHost::of(window.get()); }
    void fail(const std::string& message, bool requiresRelaunch) {
        model->setRequiresRelaunch(requiresRelaunch);
        model->setLoadState(AppModel::LoadState::makeFailed(message));
        settle();
    }
};

TEST_F(MainWindowTest, OnlyAStoredSettingsOpensSettings) {
    struct Case {
        std::optional<std::string> stored;
        MainWindowSection expected;
    };
    for (const Case& c : {Case{"settings", MainWindowSection::settings}, Case{"Settings", MainWindowSection::activity},
                          Case{"", MainWindowSection::activity}, Case{"activity", MainWindowSection::activity},
                          Case{"x", MainWindowSection::activity}, Case{std::nullopt, MainWindowSection::activity}}) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        // The section left by the case before is the opposite of the one expected.
        model->navigator.section =
            c.expected == MainWindowSection::settings ? MainWindowSection::activity : MainWindowSection::settings;
        defaults = std::make_shared<MemoryUserDefaults>();
        if (c.stored) defaults->set(MainWindow::sectionKey, *c.stored);
        window.reset();
        MainWindow& shown = showWindow();
        EXPECT_EQ(model->navigator.section.get(), c.expected);
        EXPECT_EQ(shown.shownDetail(), c.expected == MainWindowSection::settings ? MainWindowDetail::settings
                                                                                 : MainWindowDetail::activity);
    }
}

TEST_F(MainWindowTest, ARouteMadeBeforeTheWindowShowsWinsOverTheStoredSection) {
    defaults->set(MainWindow::sectionKey, "settings");
    makeWindow();
    model->navigator.showDay("2024-04-29", std::nullopt, clock->now());
    MainWindow& shown = showWindow();
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::activity);
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::activity);
    EXPECT_TRUE(model->mainWindowModel().isShown()) << "the window model still hears of the showing";
}

TEST_F(MainWindowTest, SwitchingWritesTheRawValueAtOnceAndRetitles) {
    MainWindow& shown = showWindow();
    QSignalSpy retitled(&shown, &MainWindow::navigationTitleChanged);
    EXPECT_EQ(shown.navigationTitle(), "Activity");

    QTest::mouseClick(shown.sidebarFooter()->sectionButton(), Qt::LeftButton);
    EXPECT_EQ(defaults->string(MainWindow::sectionKey), "settings");
    EXPECT_EQ(shown.navigationTitle(), "Settings");
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::settings);
    EXPECT_EQ(retitled.count(), 1);

    // Any route writes too, in the raw value.
    model->navigator.showDay("2024-04-29", std::nullopt, clock->now());
    EXPECT_EQ(defaults->string(MainWindow::sectionKey), "activity");
    EXPECT_EQ(shown.navigationTitle(), "Activity");
    EXPECT_EQ(retitled.count(), 2);
}

TEST_F(MainWindowTest, TheSnapshotsForcedSectionMovesTheWindowButItsResetDoesNot) {
    MainWindow& shown = showWindow();
    SnapshotDriver::shared().forcedSection = MainWindowSection::settings;
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::settings);

    model->navigator.section = MainWindowSection::activity;
    SnapshotDriver::shared().forcedSection = std::nullopt;
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::activity);
    SnapshotDriver::shared().forcedSection = MainWindowSection::activity;
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::activity);
}

TEST_F(MainWindowTest, WhileStartingTheSectionShowsAndTheNavigatorIsInTheEnvironment) {
    model->setLoadState(AppModel::LoadState::makeIdle());
    MainWindow& shown = showWindow();
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::activity);
    EXPECT_TRUE(shown.activityView()->isVisible());
    EXPECT_FALSE(shown.failureView()->isVisible());
    EXPECT_EQ(shown.activityView()->labelWidth, 174);
    EXPECT_EQ(shown.activityView()->totalWidth, 82);
    Navigator* const* navigator = ViewEnvironment::find<Navigator*>(shown.activityView());
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(*navigator, &model->navigator);

    model->navigator.section = MainWindowSection::settings;
    settle();
    EXPECT_TRUE(shown.settingsView()->isVisible());
    EXPECT_FALSE(shown.activityView()->isVisible());
}

TEST_F(MainWindowTest, AFailedStartOffersTheWaysOutThatFitAndEachCallsItsOperationOnce) {
    MainWindow& shown = showWindow();
    const std::string message = "The database <b>could not</b> be opened & was kept.\nTry again later.";
    fail(message, true);
    StartFailureView* failure = shown.failureView();
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::startFailure);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->message()->text().toStdString(), message);
    EXPECT_EQ(failure->message()->textFormat(), Qt::PlainText);
    EXPECT_GE(failure->message()->height(), failure->message()->heightForWidth(failure->message()->width()))
        << "every line of the message shows";
    EXPECT_EQ(titles(failure->buttons()),
              (std::vector<std::string>{"Restart Morrowlake", "Create diagnostic report\u2026"}));
    QTest::mouseClick(button(failure, "Restart Morrowlake"), Qt::LeftButton);
    settle();
    EXPECT_EQ(calls->retries, 1);

    model->setRequiresRelaunch(false);
    settle();
    EXPECT_EQ(titles(failure->buttons()), (std::vector<std::string>{"Show settings file", "Try again",
                                                                    "Create diagnostic report\u2026"}));
    QTest::mouseClick(button(failure, "Try again"), Qt::LeftButton);
    settle();
    EXPECT_EQ(calls->retries, 2);
    QTest::mouseClick(button(failure, "Show settings file"), Qt::LeftButton);
    EXPECT_EQ(calls->revealed, std::vector<std::filesystem::path>{paths.container() / "settings.json"});
    EXPECT_FALSE(model->diagnosticReport());
    QTest::mouseClick(button(failure, "Create diagnostic report\u2026"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->diagnosticReport());
    EXPECT_EQ(calls->retries, 2);
    EXPECT_EQ(calls->revealed.size(), 1u);

    // The footer stays, its status row disabled; the section button still moves the window.
    EXPECT_FALSE(shown.sidebarFooter()->statusRow()->isEnabled());
    EXPECT_EQ(shown.sidebarFooter()->statusRow()->text(), "Capture stopped");
    QTest::mouseClick(shown.sidebarFooter()->sectionButton(), Qt::LeftButton);
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::startFailure) << "the failure wins over either section";

    model->setLoadState(AppModel::LoadState::makeIdle());
    settle();
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::settings);
}

TEST_F(MainWindowTest, AnEraseThatLeftAnItemKeepsThePrivacyPaneWithItsLineAndTheRestart) {
    MainWindow& shown = showWindow();
    model->navigator.settingsPane = SettingsPane::privacy;
    model->navigator.section = MainWindowSection::settings;
    settle();
    auto* pane = shown.findChild<PrivacySettingsPane*>();
    ASSERT_NE(pane, nullptr);
    eraseResult.removed = {"morrowlake.sqlite", "settings.json"};
    eraseResult.failures = {"inbox: Permission denied"};

    Confirmation::setNextAnswer(Confirmation::Answer::confirm);
    pane->askToErase();
    testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
    testing::runUntil([pane] { return pane->eraseMessage.has_value(); });
    settle();

    EXPECT_EQ(model->loadState().value, AppModel::LoadState::failed);
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::settings) << "not \"Morrowlake couldn't start\"";
    EXPECT_FALSE(shown.failureView()->isVisible());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->eraseMessageLine()->isVisible());
    EXPECT_EQ(pane->eraseMessageLine()->text().toStdString(),
              "Erasing did not finish: Erased 2 item(s); 1 could not be removed (inbox: Permission denied). Capture "
              "is stopped; restart Morrowlake to continue.");
    EXPECT_TRUE(pane->restartButton()->isVisible());
    EXPECT_EQ(pane->restartButton()->text(), "Restart Morrowlake");

    // Activity has nothing to show without its data: the failure view offers the restart there.
    model->navigator.section = MainWindowSection::activity;
    settle();
    EXPECT_EQ(shown.shownDetail(), MainWindowDetail::startFailure);
    EXPECT_EQ(titles(shown.failureView()->buttons()),
              (std::vector<std::string>{"Restart Morrowlake", "Create diagnostic report\u2026"}));
}

TEST_F(MainWindowTest, TheWindowCaptureRowScrollsTheCapturePaneToItsExplanation) {
    MainWindow& shown = showWindow();
    // A display whose window manager names no active window, as the collector reports it.
    const CollectorStatus missing = CollectorStatus::makeMissingPermission("Accessibility");
    captureCalls->setStatus(CollectorKind::window, missing);
    model->setCollectorStatuses({{CollectorKind::window, missing}});
    settle();
    // Pressed from Activity, where the pane is made, and again once it is open.
    for (bool alreadyOpen : {false, true}) {
        SCOPED_TRACE(alreadyOpen);
        if (auto* open = shown.findChild<CaptureSettingsPane*>(); alreadyOpen && open) open->verticalScrollBar()->setValue(0);
        QTest::mouseClick(shown.sidebarFooter()->accessibilityRow(), Qt::LeftButton);
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        settle();
        EXPECT_EQ(shown.shownDetail(), MainWindowDetail::settings);
        auto* pane = shown.findChild<CaptureSettingsPane*>();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pane->isVisible());
        QWidget* explanation = pane->taggedSection(windowCaptureAnchor);
        ASSERT_TRUE(explanation && explanation->isVisible());
        EXPECT_GT(explanation->y(), 0);
        EXPECT_EQ(pane->verticalScrollBar()->value(), explanation->y()) << "the explanation is at the top";
        EXPECT_EQ(model->navigator.settingsAnchor.get(), std::nullopt) << "the anchor is spent";
    }
}

TEST_F(MainWindowTest, AStartWithoutAKeyringOffersTheKeyFileBesideTryAgainWithWhatItMeans) {
    MainWindow& shown = showWindow();
    StartFailureView* failure = shown.failureView();
    model->setLoadState(AppModel::LoadState::makeFailed("No keyring service runs in your session.", true));
    settle();
    EXPECT_EQ(titles(failure->buttons()), (std::vector<std::string>{"Try again", "Keep the key in a file",
                                                                    "Create diagnostic report\u2026"}));
    EXPECT_TRUE(failure->keyFileNote()->isVisible());
    EXPECT_EQ(failure->keyFileNote()->text().toStdString(),
              "The key is then kept in the file database.key in your data folder: anyone who can read your files "
              "can open the database.");

    fail("Could not read settings.json.", false);
    EXPECT_EQ(titles(failure->buttons()), (std::vector<std::string>{"Show settings file", "Try again",
                                                                    "Create diagnostic report\u2026"}));
    EXPECT_FALSE(failure->keyFileNote()->isVisible());
}

TEST_F(MainWindowTest, TheRetryOutlivesTheWindow) {
    auto gate = std::make_shared<MainEvent>();
    auto retried = std::make_shared<bool>(false);
    MainWindow::Operations held = operations();
    held.retryBootstrap = [gate, retried] { return testing::settingFlag(waiting(gate), retried); };
    window = std::make_unique<MainWindow>(mainWindowParts(*model), defaults, held);
    showWindow();
    fail("Could not open the database.", false);
    QTest::mouseClick(button(window->failureView(), "Try again"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(*retried);
    window.reset();
    gate->set();
    testing::runUntil(*retried);
    EXPECT_TRUE(*retried);
}

TEST_F(MainWindowTest, TheSetupNoticeIsShownVerbatimUntilDismissed) {
    MainWindow& shown = showWindow();
    SetupNoticeRow* notice = shown.setupNotice();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(notice->objectName(), "setup-notice");

    const std::string text = "The unreadable database was set aside as <morrowlake.sqlite.damaged>.";
    model->setSetupNotice(text);
    settle();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text()->text().toStdString(), text);
    EXPECT_EQ(notice->text()->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice->dismissButton()->accessibleName(), "Dismiss setup notice");
    EXPECT_LT(notice->geometry().bottom(), shown.activityView()->mapTo(shown.detail(), QPoint()).y());

    model->navigator.settingsPane = SettingsPane::capture;
    QTest::mouseClick(notice->reviewButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(model->navigator.settingsPane.get(), SettingsPane::general);
    EXPECT_EQ(model->setupNotice(), text) << "reviewing keeps the notice";
    EXPECT_TRUE(notice->isVisible());

    QTest::mouseClick(notice->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->setupNotice(), std::nullopt);
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(MainWindowTest, ADiagnosticSessionOpensASheetThatANewSessionReplacesAndClosingClears) {
    showWindow();
    model->presentDiagnosticReport();
    settle();
    std::shared_ptr<DiagnosticReportModel> first = model->diagnosticReport();
    ASSERT_TRUE(first);
    ASSERT_EQ(host().shownID(), QString::fromStdString(first->id));
    QDialog* sheet = host().attachedSheet();
    ASSERT_NE(sheet, nullptr);
    auto* content = sheet->findChild<DiagnosticReportSheet*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->session, first);

    auto second = std::make_shared<DiagnosticReportModel>();
    model->setDiagnosticReport(second);
    settle();
    EXPECT_EQ(host().shownID(), QString::fromStdString(second->id));
    ASSERT_NE(host().attachedSheet(), nullptr);
    EXPECT_EQ(host().attachedSheet()->findChild<DiagnosticReportSheet*>()->session, second);

    // The sheet goes with the window and comes back with it.
    QDialog* shownSheet = host().attachedSheet();
    window->hide();
    settle();
    EXPECT_FALSE(shownSheet->isVisible());
    window->show();
    settle();
    EXPECT_EQ(host().attachedSheet(), shownSheet);
    EXPECT_TRUE(shownSheet->isVisible());

    host().attachedSheet()->reject();
    settle();
    EXPECT_FALSE(model->diagnosticReport());
    EXPECT_EQ(host().shownID(), std::nullopt);
    waitForReports({first, second});
}

TEST_F(MainWindowTest, TheSheetsTakeTheWindowOneAtATimeInTheOrderAsked) {
    showWindow();
    auto exporting = std::make_shared<ExportModel>();
    model->setExportSheet(exporting);
    model->presentDiagnosticReport();
    settle();
    EXPECT_EQ(host().shownID(), QString::fromStdString(exporting->id));
    ASSERT_NE(host().attachedSheet()->findChild<ExportSheet*>(), nullptr);

    host().attachedSheet()->reject();
    settle();
    EXPECT_FALSE(model->exportSheet());
    ASSERT_TRUE(model->diagnosticReport());
    EXPECT_EQ(host().shownID(), QString::fromStdString(model->diagnosticReport()->id));
    waitForReports({model->diagnosticReport()});
}

TEST_F(MainWindowTest, ClosingOnboardingWhileItFinishesKeepsTheSheet) {
    showWindow();
    model->startOnboarding();
    settle();
    std::shared_ptr<OnboardingModel> session = model->onboarding();
    ASSERT_TRUE(session);
    EXPECT_EQ(host().shownID(), QString::fromStdString(session->id()));
    ASSERT_NE(host().attachedSheet()->findChild<OnboardingSheet*>(), nullptr);

    auto finished = std::make_shared<bool>(false);
    MainTask<void>::startDetached(testing::settingFlag(model->finishOnboarding(), finished));
    testing::runUntil([&] { return session->isFinishing() || *finished; });
    ASSERT_TRUE(session->isFinishing());
    // Asked while the finish is still under way: no turn of the loop in between.
    host().attachedSheet()->reject();
    EXPECT_EQ(model->onboarding(), session);
    EXPECT_EQ(host().shownID(), QString::fromStdString(session->id())) << "the sheet stays while it finishes";

    testing::runUntil(*finished);
    settle();
    EXPECT_FALSE(model->onboarding());
    EXPECT_EQ(host().shownID(), std::nullopt);

    // Not finishing: closing dismisses it.
    model->startOnboarding();
    settle();
    ASSERT_TRUE(model->onboarding());
    host().attachedSheet()->reject();
    settle();
    EXPECT_FALSE(model->onboarding());
    EXPECT_EQ(host().shownID(), std::nullopt);
}

// The window only tells its model when it comes on screen and leaves it; the model waits for
// start-up and then reads the saved trackers.
TEST_F(MainWindowTest, ShowingAndHidingAreTheWindowModelsToHearWhichThenLoadsTheTrackers) {
    testing::writeFile(paths.trackersURL(),
                       R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Writing","entries":[]}])");
    // The Activity page reads the trackers itself once it shows; with Settings in front they are
    // the window model's alone.
    model->navigator.hasExplicitRoute = true;
    model->navigator.section = MainWindowSection::settings;
    MainWindowModel& windowModel = model->mainWindowModel();
    MainWindow& shown = showWindow();
    EXPECT_TRUE(windowModel.isShown());
    EXPECT_FALSE(windowModel.isStarting());
    ASSERT_EQ(model->activity.trackers.get().size(), 1u);
    EXPECT_EQ(model->activity.trackers.get()[0].name, "Writing");

    shown.hide();
    settle();
    EXPECT_FALSE(windowModel.isShown());
    shown.show();
    settle();
    EXPECT_TRUE(windowModel.isShown()) << "coming back tells the model again";
    window.reset();
    EXPECT_FALSE(windowModel.isShown()) << "a window destroyed on screen has left it";
}

TEST_F(MainWindowTest, TheSplitKeepsTheSidebarInItsBoundsAndTheDetailWide) {
    MainWindow& shown = showWindow();
    EXPECT_EQ(shown.sidebar()->minimumWidth(), 260);
    EXPECT_EQ(shown.sidebar()->maximumWidth(), 360);
    EXPECT_EQ(shown.sidebar()->width(), 280);
    EXPECT_GE(shown.detail()->width(), 660);
    EXPECT_EQ(shown.splitter()->widget(0), shown.sidebar());
    EXPECT_EQ(shown.splitter()->widget(1), shown.detail());
    // The footer sits at the bottom of the sidebar, under the activity sidebar.
    EXPECT_EQ(shown.sidebarFooter()->geometry().bottom(), shown.sidebar()->height() - 1);

    shown.resize(2400, 700);
    settle();
    EXPECT_EQ(shown.sidebar()->width(), 280) << "the detail takes the width";
}

TEST_F(MainWindowTest, TheWindowDrawsItsSidebarAndDetailInEveryState) {
    // MORROWLAKE_SCREENSHOT_DIR keeps the pictures for a look.
    const char* out = std::getenv("MORROWLAKE_SCREENSHOT_DIR");
    // Both halves drawn in the appearance's window colour, the detail showing what the state
    // asks for (the data folder and the clock vary, so no golden image).
    auto draws = [&](const char* name, ColorScheme scheme, QWidget* detail) {
        SCOPED_TRACE(name);
        settle();
        const QImage image = testing::renderWidget(*window, 1);
        if (out) image.save(QString(out) + "/" + name + ".png");
        EXPECT_TRUE(window->sidebar()->isVisible());
        EXPECT_TRUE(detail->isVisible());
        EXPECT_GT(window->sidebar()->width(), 0);
        for (QWidget* half : {window->sidebar(), window->detail()}) {
            const QPoint corner = half->mapTo(window.get(), QPoint(1, half->height() - 2));
            EXPECT_EQ(image.pixelColor(corner).lightness() < 128, scheme == ColorScheme::dark) << half->objectName().toStdString();
        }
        EXPECT_EQ(window->palette().color(QPalette::WindowText).lightness() > 128, scheme == ColorScheme::dark);
    };
    const std::string notice = "Morrowlake could not be added to the applications started at login.";
    model->setSetupNotice(notice);
    MainWindow& shown = showWindow();
    draws("main-window-ready", ColorScheme::light, shown.activityView());
    EXPECT_TRUE(shown.setupNotice()->isVisible());
    EXPECT_EQ(shown.setupNotice()->text()->text().toStdString(), notice);
    EXPECT_FALSE(shown.failureView()->isVisible());

    Appearance::set(Appearance::Choice::dark);
    model->setSetupNotice(std::nullopt);
    Settings wifi = model->settings();
    wifi.wifiTrackingEnabled = true;
    model->setSettings(wifi);
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")},
                                 {CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location")},
                                 {CollectorKind::file, CollectorStatus::makeMissingPermission("Full Disk Access")}});
    fail("The database could not be opened: the key in the keyring does not fit the database that is in the data "
         "folder.\nMove the folder aside to start afresh.",
         false);
    draws("main-window-failed-dark", ColorScheme::dark, shown.failureView());
    EXPECT_FALSE(shown.setupNotice()->isVisible());
    EXPECT_FALSE(shown.activityView()->isVisible());
    EXPECT_TRUE(shown.failureView()->message()->text().startsWith("The database could not be opened"));
    EXPECT_GT(shown.failureView()->message()->palette().color(QPalette::WindowText).lightness(), 128)
        << "light text on the dark window";
}

}  // namespace
}  // namespace morrowlake
