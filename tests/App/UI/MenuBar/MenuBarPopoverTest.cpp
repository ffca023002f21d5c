#include "App/UI/MenuBar/MenuBarPopover.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/MenuBar/TrayModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/AppTermination.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/UI/Controls/ClearHistoryMenu.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/MenuBar/HoverHighlight.hpp"
#include "App/UI/MenuBar/MenuBarPanel.hpp"
#include "App/UI/MenuBar/MonthCalendar.hpp"
#include "App/UI/MenuBar/PeriodHeader.hpp"
#include "App/UI/MenuBar/PopoverPeriods.hpp"
#include "App/UI/MenuBar/PopoverRow.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"
#include "App/UI/MenuBar/PeriodGlances.hpp"
#include "App/UI/ViewParts.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"
// After the widget application: the model fixture then reuses it.
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using ActionRow = PopoverActions::Row;
using Period = PopoverGlance::Period;

const QString ellipsis = QString::fromUtf8("\u2026");

class MenuBarPopoverTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        AppTermination::resetForTesting();
        AppTermination::exitApplication = [this] { ++exits; };
        model = makeModel();
    }
    void TearDown() override {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        panel.reset();
        host.reset();
        testing::processWidgetEvents();
        testing::drainMainLoop();
        AppTermination::resetForTesting();
        Appearance::set(Appearance::Choice::light);
    }

    void bootstrap() {
        testing::run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        // The periodic refresh of a visible window starts untracked tasks that would outlive the
        // model; the windows are still registered with it.
        ASSERT_TRUE(model->visibleRefresh());
        model->visibleRefresh()->enabled = false;
    }
    // The popover in a window of its own, as a developer snapshot places it.
    MenuBarPopover& hosted(MenuBarModel::Reads reads = MenuBarModel::Reads::live()) {
        host = std::make_unique<QWidget>();
        popover = new MenuBarPopover(menuBarParts(*model), false, host.get(), std::move(reads));
        host->resize(MenuBarPopover::panelWidth, 600);
        return *popover;
    }
    MenuBarPanel& shownPanel() {
        panel = std::make_unique<MenuBarPanel>(menuBarParts(*model));
        popover = panel->popover();
        panel->showAt(QRect(600, 0, 24, 24), QPoint());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        settle();
        return *panel;
    }
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
    }
    QString rowTitle(ActionRow which) const { return PopoverRow::of(popover->row(which))->title(); }
    QString header() const { return popover->header()->text(); }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<MenuBarPanel> panel;
    MenuBarPopover* popover = nullptr;
    int exits = 0;
};

MainTask<bool> trayAnswer(bool value) { co_return value; }
MainTask<void> trayNothing() { co_return; }

// The popover draws what its tray model publishes and hands the clicks to the model's
// operations; it needs neither an application model nor a database.
TEST_F(MenuBarPopoverTest, ItDrawsWhatItsTrayModelPublishesAndPassesTheClicksOn) {
    int updateChecks = 0;
    int turnedOn = 0;
    TrayModel tray(TrayModel::Operations{
        .checkForUpdates = [&updateChecks] { ++updateChecks; },
        .startOnboarding = [] {},
        .pauseCapture = [](PauseDuration) { return trayNothing(); },
        .resumeCapture = [] { return trayNothing(); },
        .turnCaptureOn = [&turnedOn] {
            ++turnedOn;
            return trayAnswer(true);
        },
        .observeWindow = [](RefreshWindow*) {},
    });
    Navigator navigator(MainWindowSection::activity);
    Settings completed = Settings::defaultSettings();
    completed.onboardingCompleted = true;
    StoredSettings settings({}, completed);
    ClearHistoryModel clearing([](HistoryRemovalRange) { return trayNothing(); });
    host = std::make_unique<QWidget>();
    MenuBarPopover::Parts parts{tray, navigator, settings, clearing, threads->blocking(), clock, {}};
    popover = new MenuBarPopover(std::move(parts), false, host.get());
    EXPECT_EQ(popover->shownTexts(), (QStringList{"Wed, May 1", "Starting" + ellipsis, "divider", "Open Morrowlake",
                                                  QString::fromUtf8("Settings…"), "Quit"}));

    tray.start = TrayModel::Start{TrayModel::Start::failed, "The database is locked."};
    EXPECT_EQ(popover->shownTexts(), (QStringList{"Wed, May 1", "Capture stopped", "The database is locked.", "divider",
                                                  "Open Morrowlake", QString::fromUtf8("Settings…"), "Quit"}));

    tray.start = TrayModel::Start{TrayModel::Start::ready, {}};
    tray.windowPermissionMissing = true;
    tray.update = TrayModel::Update{true, "Update to 2.0" + ellipsis.toStdString(), std::nullopt};
    EXPECT_TRUE(popover->permissionNotice()->isVisibleTo(popover));
    EXPECT_EQ(rowTitle(ActionRow::update), "Update to 2.0" + ellipsis);
    EXPECT_EQ(rowTitle(ActionRow::captureControl), "Turn capture on");
    popover->updateRow()->click();
    EXPECT_EQ(updateChecks, 1);
    popover->captureControl()->click();
    settle();
    EXPECT_EQ(turnedOn, 1);

    tray.capture = TrayModel::Capture{PopoverActions::CaptureControl::pauseMenu, false, std::nullopt};
    EXPECT_EQ(rowTitle(ActionRow::captureControl), "Pause capture");
    tray.windowPermissionMissing = false;
    EXPECT_FALSE(popover->permissionNotice()->isVisibleTo(popover));
}

TEST_F(MenuBarPopoverTest, WhileIdleOnlyTheActionsThatNeedNoReadyStateShow) {
    hosted();
    EXPECT_EQ(header(), "Wed, May 1");
    EXPECT_EQ(popover->shownTexts(), (QStringList{"Wed, May 1", "Starting" + ellipsis, "divider", "Open Morrowlake",
                                                  QString::fromUtf8("Settings…"), "Quit"}));
    model->updaterBox.apply(UpdateReminder::Found{"2.0", false});
    EXPECT_EQ(popover->shownTexts(),
              (QStringList{"Wed, May 1", "Starting" + ellipsis, "divider", "Update to 2.0" + ellipsis, "Open Morrowlake",
                           QString::fromUtf8("Settings…"), "Quit"}));
    EXPECT_EQ(popover->updateRow()->accessibleName(), "Morrowlake 2.0 is available. Show the update.");
    model->updaterBox.apply(UpdateReminder::Ended{});
    EXPECT_TRUE(popover->updateRow()->isHidden());
}

TEST_F(MenuBarPopoverTest, AFailedStartShowsTheReasonAndNoCaptureRows) {
    hosted();
    model->setLoadState(AppModel::LoadState::makeFailed("The database could not be opened."));
    EXPECT_EQ(popover->shownTexts(), (QStringList{"Wed, May 1", "Capture stopped", "The database could not be opened.",
                                                  "divider", "Open Morrowlake", QString::fromUtf8("Settings…"), "Quit"}));
    EXPECT_TRUE(popover->captureControl()->isHidden());
    EXPECT_TRUE(popover->clearHistory()->isHidden());
    EXPECT_TRUE(popover->periodArea()->isHidden());
}

TEST_F(MenuBarPopoverTest, WhenReadyTheSetupReminderStandsBetweenTheUpdateAndOpenRows) {
    bootstrap();
    model->updaterBox.apply(UpdateReminder::Found{"2.0", false});
    hosted();
    ASSERT_FALSE(model->settings().onboardingCompleted);
    const QStringList shown = popover->shownTexts();
    const qsizetype update = shown.indexOf("Update to 2.0" + ellipsis);
    ASSERT_GE(update, 0);
    EXPECT_EQ(shown.mid(update, 3), (QStringList{"Update to 2.0" + ellipsis, OnboardingSteps::unfinishedRowTitle,
                                                 "Open Morrowlake"}));
    EXPECT_EQ(shown.mid(shown.size() - 3), (QStringList{"Clear history", QString::fromUtf8("Settings…"), "Quit"}));
    EXPECT_EQ(popover->row(ActionRow::setupReminder)->accessibleName(), "Finish setting Morrowlake up");
    EXPECT_EQ(popover->row(ActionRow::openMainWindow)->accessibleName(), "Open the Morrowlake window");
    EXPECT_EQ(popover->row(ActionRow::quit)->accessibleName(), "Quit Morrowlake");

    Settings done = model->settings();
    done.onboardingCompleted = true;
    model->setSettings(done);
    EXPECT_TRUE(popover->row(ActionRow::setupReminder)->isHidden());
}

TEST_F(MenuBarPopoverTest, ThePermissionNoticeShowsOnlyForAWindowCollectorWithoutPermission) {
    bootstrap();
    hosted();
    struct Case {
        const char* name;
        std::map<CollectorKind, CollectorStatus> statuses;
        bool shown;
    };
    const Case cases[] = {
        {"no status", {}, false},
        {"running", {{CollectorKind::window, CollectorStatus::makeRunning()}}, false},
        {"an error", {{CollectorKind::window, CollectorStatus::makeError("no display")}}, false},
        {"another collector", {{CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location Services")}}, false},
        {"missing", {{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setCollectorStatuses(c.statuses);
        EXPECT_EQ(!popover->permissionNotice()->isHidden(), c.shown);
    }
    EXPECT_EQ(popover->permissionNotice()->text(), "Apps && websites need X11 window access");
    EXPECT_EQ(popover->permissionNotice()->accessibleDescription(), MenuBarPopover::permissionNoticeHint);
    // Above the period area.
    const QStringList shown = popover->shownTexts();
    EXPECT_LT(shown.indexOf(MenuBarPopover::permissionNoticeTitle), shown.indexOf("divider"));
    EXPECT_EQ(shown.indexOf(MenuBarPopover::permissionNoticeTitle), 1);
}

TEST_F(MenuBarPopoverTest, TheNoticesSymbolStandsApartFromItsTextAndRowsUseTheCalloutFont) {
    bootstrap();
    hosted();
    host->show();
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")}});
    testing::processWidgetEvents();
    QToolButton* notice = popover->permissionNotice();
    ASSERT_TRUE(notice->isVisible());
    const QImage image = testing::renderWidget(*notice, 2, QWidget::DrawChildren).convertToFormat(QImage::Format_ARGB32);
    if (const char* binaries = std::getenv("MORROWLAKE_TEST_BINARY_DIR")) {
        const std::filesystem::path shots = std::filesystem::path(binaries) / "screenshots";
        std::filesystem::create_directories(shots);
        testing::renderWidget(*popover).save(QString::fromStdString((shots / "MenuBarPopover-notice.png").string()));
    }
    std::vector<bool> inked(static_cast<std::size_t>(image.width()), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 40) inked[static_cast<std::size_t>(x)] = true;
    // The symbol's columns, then the empty ones before the title's first letter.
    std::size_t x = 0;
    while (x < inked.size() && !inked[x]) ++x;
    while (x < inked.size() && inked[x]) ++x;
    std::size_t gap = 0;
    while (x + gap < inked.size() && !inked[x + gap]) ++gap;
    ASSERT_LT(x + gap, inked.size()) << "a title follows the symbol";
    EXPECT_GE(gap, 6u) << "at least 3 points between the \"!\" and its text";

    // The action rows' titles: the callout font, regular weight.
    const QFont rowFont = popover->row(ActionRow::openMainWindow)->font();
    EXPECT_EQ(rowFont.weight(), TextStyle::font(TextStyle::callout).weight());
    EXPECT_EQ(rowFont.pixelSize(), TextStyle::font(TextStyle::callout).pixelSize());
}

TEST_F(MenuBarPopoverTest, ThePermissionNoticeSelectsTheCapturePaneAndOpensSettingsWhenItCan) {
    bootstrap();
    hosted();
    host->show();
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")}});
    std::vector<SettingsPane> selections;
    QObject::connect(&model->navigator, &Navigator::changed, [&](Navigator::Field field) {
        if (field == Navigator::Field::settingsPane) selections.push_back(model->navigator.settingsPane.get());
    });

    // No opener yet: the popover closes and nothing opens.
    model->navigator.settingsPane = SettingsPane::privacy;
    popover->permissionNotice()->click();
    EXPECT_EQ(model->navigator.settingsPane.get(), SettingsPane::capture);
    EXPECT_FALSE(host->isVisible());

    int opened = 0;
    int activated = 0;
    MainWindowOpener::settingsOpener = [&] { ++opened; };
    MainWindowOpener::activateApplication = [&] { ++activated; };
    host->show();
    popover->permissionNotice()->click();
    EXPECT_EQ(model->navigator.settingsPane.get(), SettingsPane::capture);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);
    // Privacy, then capture once: the second press found capture selected and left it.
    EXPECT_EQ(selections, (std::vector<SettingsPane>{SettingsPane::privacy, SettingsPane::capture}));
}

TEST_F(MenuBarPopoverTest, ThePeriodAreaReadsThenShowsTheEmptyTextOrThePeriods) {
    bootstrap();
    MenuBarModel::Reads reads = MenuBarModel::Reads::live();
    std::optional<std::string> earliest;
    reads.earliestDay = [&](const FeatureStores&, const Calendar&) { return earliest; };
    hosted(reads);
    EXPECT_EQ(popover->periodText()->text(), "Reading" + ellipsis);
    EXPECT_FALSE(popover->periods());

    testing::run(popover->popover().load(popover->stores(), {}, model->clock().now()));
    testing::processWidgetEvents();
    EXPECT_FALSE(popover->periods());
    EXPECT_FALSE(popover->periodText()->isHidden());
    EXPECT_EQ(popover->periodText()->text().toStdString(), popover->popover().emptyMessage.get());
    EXPECT_NE(popover->periodText()->text(), "Reading" + ellipsis);

    // Nothing recorded in these periods, but days before them: the periods can step back.
    earliest = "2024-03-01";
    testing::run(popover->popover().load(popover->stores(), {}, model->clock().now()));
    testing::processWidgetEvents();
    ASSERT_TRUE(popover->popover().glance.get());
    EXPECT_EQ(popover->popover().glance.get()->month.minutes, 0);
    ASSERT_TRUE(popover->periods());
    EXPECT_TRUE(popover->periodText()->isHidden());
}

TEST_F(MenuBarPopoverTest, HidingItsWindowPutsTheGlancesBackAndOtherWindowsLeaveThem) {
    bootstrap();
    MenuBarModel::Reads reads = MenuBarModel::Reads::live();
    reads.earliestDay = [](const FeatureStores&, const Calendar&) { return std::optional<std::string>("2024-01-01"); };
    hosted(reads);
    host->show();
    settle();
    ASSERT_TRUE(popover->popover().hasLoaded.get());
    EXPECT_EQ(popover->presentation().window, host.get());
    EXPECT_FALSE(popover->presentation().usesStatusItem);
    EXPECT_EQ(model->visibleRefresh()->trackedWindows(), 1u);

    ASSERT_TRUE(popover->periods());
    popover->periods()->header(Period::week)->stepButtons()[0]->click();
    settle();
    ASSERT_EQ(popover->popover().offsets.get().week, -1);

    QWidget other;
    other.show();
    other.hide();
    settle();
    EXPECT_EQ(popover->popover().offsets.get().week, -1);

    host->hide();
    settle();
    EXPECT_EQ(popover->popover().offsets.get().week, 0);
    host->show();
    settle();
    EXPECT_EQ(popover->popover().offsets.get().week, 0);
    ASSERT_TRUE(popover->popover().glance.get());
    EXPECT_EQ(popover->popover().glance.get()->week.title, "This week");
}

TEST_F(MenuBarPopoverTest, ARefreshTickLoadsOnce) {
    bootstrap();
    hosted();
    host->show();
    settle();
    const int64_t before = popover->popover().generation();
    model->setRefreshTick(model->refreshTick() + 1);
    settle();
    EXPECT_EQ(popover->popover().generation(), before + 1);
}

TEST_F(MenuBarPopoverTest, TheCaptureControlPausesUntilTomorrowThenOffersTheResume) {
    bootstrap();
    hosted();
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeRunning()}});
    ASSERT_EQ(popover->captureControlKind(), PopoverActions::CaptureControl::pauseMenu);
    EXPECT_EQ(rowTitle(ActionRow::captureControl), "Pause capture");
    EXPECT_EQ(popover->captureControl()->menu(), popover->pauseMenu());
    QStringList items;
    for (QAction* action : popover->pauseMenu()->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"For an hour", "Until tomorrow"}));

    popover->pauseMenu()->actions().at(1)->trigger();
    testing::turnUntil([&] { return model->captureWiring()->isPaused() && PaneRules::tasksUnderWay() == 0; });
    ASSERT_TRUE(model->captureWiring()->pausedUntil());
    // The start of the next local day (the tests' zone is UTC).
    EXPECT_EQ(*model->captureWiring()->pausedUntil(), Instant(std::chrono::seconds(1714608000)));
    EXPECT_EQ(rowTitle(ActionRow::captureControl), popover->resumeTitle());
    EXPECT_TRUE(popover->resumeTitle().startsWith(QString::fromUtf8("Resume \u00b7 paused until ")));
    EXPECT_EQ(popover->captureControl()->accessibleName(), popover->resumeTitle());
    EXPECT_FALSE(popover->captureControl()->menu());

    popover->captureControl()->click();
    testing::turnUntil([&] { return !model->captureWiring()->isPaused() && PaneRules::tasksUnderWay() == 0; });
    EXPECT_EQ(rowTitle(ActionRow::captureControl), "Pause capture");
}

TEST_F(MenuBarPopoverTest, CaptureSwitchedOffOffersTurningItOnEvenWhilePaused) {
    bootstrap();
    hosted();
    testing::run(model->pauseCapture(PauseDuration::oneHour));
    ASSERT_TRUE(model->captureWiring()->isPaused());
    ASSERT_TRUE(testing::value(model->updateSettings([](Settings& settings) { settings.captureEnabled = false; })));
    EXPECT_EQ(rowTitle(ActionRow::captureControl), "Turn capture on");
    popover->captureControl()->click();
    testing::turnUntil([&] { return model->settings().captureEnabled && PaneRules::tasksUnderWay() == 0; });
    EXPECT_TRUE(model->settings().captureEnabled);
    EXPECT_EQ(rowTitle(ActionRow::captureControl), popover->resumeTitle());
}

TEST_F(MenuBarPopoverTest, OpeningTheMainWindowClosesThePopoverAndOpensOrAsksForTheWindow) {
    bootstrap();
    hosted();
    host->show();
    popover->row(ActionRow::openMainWindow)->click();
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(MainWindowOpener::pending);

    MainWindowOpener::pending = false;
    int opened = 0;
    int activated = 0;
    MainWindowOpener::opener = [&] { ++opened; };
    MainWindowOpener::activateApplication = [&] { ++activated; };
    host->show();
    popover->row(ActionRow::openMainWindow)->click();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(MainWindowOpener::pending);
    EXPECT_TRUE(WindowPresentation::shared().hasOpenWindow);

    // A clicked day routes the navigator there and opens the window the same way.
    popover->popover().glance = testing::fixedGlance();
    testing::processWidgetEvents();
    ASSERT_TRUE(popover->periods());
    host->show();
    popover->periods()->calendar()->dayButtons().at(2)->click();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(model->navigator.period.get(), Navigator::range("2026-04-03", model->clock().now()));
}

TEST_F(MenuBarPopoverTest, ThePanelsShortcutsOpenTheWindowTheSettingsAndQuit) {
    bootstrap();
    MenuBarPanel& shown = shownPanel();
    int opened = 0;
    int settingsOpened = 0;
    MainWindowOpener::opener = [&] { ++opened; };
    MainWindowOpener::settingsOpener = [&] { ++settingsOpened; };
    model->navigator.settingsPane = SettingsPane::retention;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));

    QTest::keyClick(&shown, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(shown.isVisible());

    shown.showAt(std::nullopt, QPoint(300, 300));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    QTest::keyClick(&shown, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(model->navigator.settingsPane.get(), SettingsPane::retention);
    EXPECT_FALSE(shown.isVisible());

    shown.showAt(std::nullopt, QPoint(300, 300));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    QTest::keyClick(&shown, Qt::Key_Q, Qt::ControlModifier);
    testing::turnUntil([&] { return exits == 1; });
    EXPECT_EQ(exits, 1);

    shown.showAt(std::nullopt, QPoint(300, 300));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    QTest::keyClick(&shown, Qt::Key_Escape);
    EXPECT_FALSE(shown.isVisible());
}

TEST_F(MenuBarPopoverTest, ThePanelIsOneFixedWidthWindowPlacedUnderTheTrayAndKeptOnScreen) {
    bootstrap();
    MenuBarPanel& shown = shownPanel();
    EXPECT_EQ(shown.width(), MenuBarPopover::panelWidth);
    EXPECT_EQ(popover->width(), MenuBarPopover::panelWidth);
    EXPECT_EQ(popover->accessibleName(), "Morrowlake summary");
    EXPECT_NE(shown.windowType(), Qt::Popup);
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popover->presentation().window, &shown);
    EXPECT_TRUE(popover->presentation().usesStatusItem);

    const QRect screen(0, 0, 1280, 800);
    const QSize size(360, 500);
    struct Case {
        const char* name;
        std::optional<QRect> tray;
        QPoint cursor;
        QRect placed;
    };
    const Case cases[] = {
        {"under the icon", QRect(600, 0, 24, 24), {}, QRect(432, 28, 360, 500)},
        {"at the right edge", QRect(1260, 0, 20, 24), {}, QRect(920, 28, 360, 500)},
        {"above an icon at the bottom", QRect(600, 776, 24, 24), {}, QRect(432, 272, 360, 500)},
        {"no icon rectangle: by the pointer", std::nullopt, QPoint(100, 100), QRect(0, 105, 360, 500)},
        {"an empty icon rectangle", QRect(), QPoint(700, 10), QRect(521, 15, 360, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarPanel::placement(size, c.tray, c.cursor, screen), c.placed);
    }
}

TEST_F(MenuBarPopoverTest, ThePanelHidesWhenTheFocusGoesToAnotherWindowButStaysForItsOwnMenu) {
    bootstrap();
    MenuBarPanel& shown = shownPanel();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    testing::processWidgetEvents();

    // The pause menu is the panel's own: choosing in it keeps the panel.
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeRunning()}});
    ASSERT_EQ(popover->captureControlKind(), PopoverActions::CaptureControl::pauseMenu);
    popover->pauseMenu()->popup(popover->captureControl()->mapToGlobal(QPoint(0, 20)));
    testing::processWidgetEvents();
    EXPECT_TRUE(shown.owns(popover->pauseMenu()->windowHandle()));
    EXPECT_TRUE(shown.isVisible());
    popover->pauseMenu()->actions().at(0)->trigger();
    popover->pauseMenu()->hide();
    settle();
    EXPECT_TRUE(shown.isVisible());
    testing::turnUntil([&] { return model->captureWiring()->isPaused() && PaneRules::tasksUnderWay() == 0; });

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(shown.owns(other.windowHandle()));
    settle();
    EXPECT_FALSE(shown.isVisible());
    // The tray click that took the focus away does not open the panel again.
    EXPECT_TRUE(shown.justHiddenByFocusLoss());
}

TEST_F(MenuBarPopoverTest, ARowsHoverFillComesAndGoes) {
    bootstrap();
    MenuBarPanel& shown = shownPanel();
    QToolButton* settings = popover->row(ActionRow::settings);
    HoverHighlight* highlight = HoverHighlight::of(settings);
    ASSERT_TRUE(highlight);
    EXPECT_FALSE(highlight->isHovering());
    const QImage plain = settings->grab().toImage();

    QEnterEvent enter(QPointF(10, 10), settings->mapTo(&shown, QPointF(10, 10)), settings->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(settings, &enter);
    EXPECT_TRUE(highlight->isHovering());
    const QImage hovered = settings->grab().toImage();
    EXPECT_NE(hovered, plain);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(settings, &leave);
    EXPECT_FALSE(highlight->isHovering());
    EXPECT_EQ(settings->grab().toImage(), plain);
}

TEST_F(MenuBarPopoverTest, ClearingTheLastHourFromThePanelClearsOnceAndThePanelStaysThroughTheDialog) {
    bootstrap();
    MenuBarPanel& shown = shownPanel();
    int clears = 0;
    QObject::connect(model.get(), &AppModel::changed, [&](AppModel::Field field) {
        if (field == AppModel::Field::isClearingHistory && model->isClearingHistory()) ++clears;
    });
    ClearHistoryMenu* menu = popover->clearHistory();
    for (QAction* action : menu->button()->menu()->actions()) {
        if (action->text() == ClearHistoryMenu::itemTitle(HistoryRemovalRange::oneHour)) action->trigger();
    }
    testing::processWidgetEvents();
    QMessageBox* box = menu->dialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &shown);
    EXPECT_TRUE(shown.owns(box->windowHandle()));
    testing::processWidgetEvents();
    EXPECT_TRUE(shown.isVisible());

    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
    }
    testing::turnUntil([&] { return model->isClearingHistory(); });
    // The clear ends with a refresh, which the model must outlive.
    const int tick = model->refreshTick();
    testing::turnUntil([&] { return !model->isClearingHistory() && model->refreshTick() > tick; });
    settle();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(*model->historyMessage(), "Cleared last hour. Settings and trackers are unchanged.");
    EXPECT_TRUE(shown.isVisible());
}

TEST_F(MenuBarPopoverTest, TheReadyPanelMatchesItsGoldenImagesInLightAndDark) {
    bootstrap();
    Settings done = model->settings();
    done.onboardingCompleted = true;
    model->setSettings(done);
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeRunning()}});
    MenuBarPanel& shown = shownPanel();
    popover->popover().glance = testing::fixedGlance();
    settle();
    const auto draw = [&] {
        testing::processWidgetEvents();
        return testing::renderWidget(*popover);
    };
    EXPECT_EQ(shown.height(), popover->height());
    testing::expectMatchesGoldenImage(draw(), __FILE__, "MenuBarPopover-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "MenuBarPopover-dark");
}

}  // namespace
}  // namespace morrowlake
