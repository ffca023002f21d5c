// The Updates pane over its own model: stored settings and saves of the test's, an updater box
// that is stopped as on this system, or live over a fake framework.

#include "App/UI/Settings/Update/UpdateSettingsPane.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/AppDiagnostics.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Features/Settings/Update/UpdatePaneModel.hpp"
#include "App/Features/Settings/Update/UpdatePaneRules.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/Updates/RelaunchGate.hpp"
#include "App/Updates/UpdaterBox.hpp"
#include "App/Updates/UpdaterController.hpp"
#include "App/Updates/UpdaterDelegates.hpp"
#include "Support/LiveUpdateFramework.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// A save the test holds open: it writes down what it was asked, waits for the gate, then stores
// the change as the owner would and refreshes the box.
MainTask<void> heldUpdateSave(std::vector<std::string>* asked, std::string call, std::shared_ptr<MainEvent> gate,
                              StoredSettings* settings, std::function<void(Settings&)> change, UpdaterBox* box) {
    asked->push_back(std::move(call));
    co_await gate->wait();
    Settings next = settings->value();
    change(next);
    settings->setValue(next);
    box->refresh();
}

class UpdateSettingsPaneTest : private testing::WidgetApplicationFirst, public ::testing::Test {
protected:
    void SetUp() override { Appearance::set(Appearance::Choice::light); }
    void TearDown() override {
        saved->set();
        pane.reset();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
    }

    // Stopped, the box holds the null framework that never starts; live, the fake that does.
    void start(bool live, const std::function<void(Settings&)>& stored = {}) {
        Settings value = Settings::defaultSettings();
        if (stored) stored(value);
        settings = std::make_unique<StoredSettings>(StoredSettings::Saves{}, value);
        UpdateFramework::Factory make = [](UpdaterDelegate&, UpdaterUserDriverDelegate&) {
            return std::make_unique<NullUpdateFramework>();
        };
        if (live) {
            make = [state = state](UpdaterDelegate&, UpdaterUserDriverDelegate&) {
                return std::make_unique<testing::LiveUpdateFramework>(state);
            };
        }
        auto busy = std::make_shared<BusyCheck>([] { return false; });
        auto gate = std::make_shared<RelaunchGate>([busy] { return busy->isBusy(); });
        auto controller = std::make_shared<UpdaterController>(
            make, busy, gate, std::make_unique<UpdaterDelegate>(UpdateChannel::stable, gate),
            std::make_unique<UpdaterUserDriverDelegate>([](const UpdateReminder::Event&) {}));
        box.setController(controller);
        if (live) controller->start();
        box.setIsStopped(!controller->isStarted());
        StoredSettings* shown = settings.get();
        UpdatePaneModel::Services services{
            [this, shown](bool wanted) {
                return heldUpdateSave(&asked, wanted ? "checks on" : "checks off", saved, shown,
                                      [wanted](Settings& s) { s.checksForUpdatesAutomatically = wanted; }, &box);
            },
            [this, shown](bool wanted) {
                return heldUpdateSave(&asked, wanted ? "downloads on" : "downloads off", saved, shown,
                                      [wanted](Settings& s) { s.installsUpdatesSilently = wanted; }, &box);
            },
            [this] {
                asked.push_back("check");
                box.refresh();
            },
        };
        model = std::make_unique<UpdatePaneModel>(*settings, box, std::move(services));
    }
    void makePane() {
        pane = std::make_unique<UpdateSettingsPane>(*model);
        pane->resize(560, 600);
        pane->show();
        testing::processWidgetEvents();
    }
    // Lets the held saves answer.
    void settle() {
        saved->set();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
        saved = std::make_shared<MainEvent>();
    }
    UpdatesSettingsSection& updates() const { return *pane->updates(); }

    std::shared_ptr<testing::LiveUpdateFramework::State> state = std::make_shared<testing::LiveUpdateFramework::State>();
    std::vector<std::string> asked;
    std::shared_ptr<MainEvent> saved = std::make_shared<MainEvent>();
    std::unique_ptr<StoredSettings> settings;
    UpdaterBox box;
    std::unique_ptr<UpdatePaneModel> model;
    std::unique_ptr<UpdateSettingsPane> pane;
};

TEST_F(UpdateSettingsPaneTest, OnThisSystemEveryControlIsOffAndTheStoppedUpdaterIsExplained) {
    start(false, [](Settings& settings) { settings.installsUpdatesSilently = true; });
    makePane();
    EXPECT_FALSE(pane->isLive());
    for (QWidget* control : std::initializer_list<QWidget*>{updates().automatic, updates().silent, updates().checkNow}) {
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_TRUE(updates().automatic->isChecked()) << "disabled, the switches show the stored settings";
    EXPECT_TRUE(updates().silent->isChecked());
    EXPECT_EQ(updates().lastCheck->text(), "not checking");
    EXPECT_EQ(updates().lastCheck->accessibleName(), "Last checked: not checking");
    EXPECT_TRUE(updates().explanation->isVisible());
    EXPECT_EQ(updates().explanation->text(), "Updates are not available on this system.");
    EXPECT_EQ(updates().explanation->accessibleName(), "Updates are not available on this system.");
    EXPECT_EQ(updates().explanation->kind(), MessageLine::Kind::note) << "a stopped updater is said in secondary";
    EXPECT_EQ(updates().explanation->palette().color(QPalette::WindowText), Appearance::label(Appearance::Label::secondary));
    EXPECT_FALSE(updates().maintenanceFootnote->isVisible());
    EXPECT_FALSE(pane->build()->appcast->isVisible()) << "the null framework has no feed";
    EXPECT_EQ(pane->build()->version->text().toStdString(), AppVersion::display());
}

TEST_F(UpdateSettingsPaneTest, ALiveUpdaterShowsItsLastCheckAndFeed) {
    state->feed = "https://updates.example.org/appcast.xml";
    start(true);
    makePane();
    EXPECT_TRUE(pane->isLive());
    EXPECT_TRUE(updates().automatic->isEnabled());
    EXPECT_TRUE(updates().checkNow->isEnabled());
    EXPECT_EQ(updates().lastCheck->text(), "not checked yet");
    EXPECT_FALSE(updates().explanation->isVisible());
    EXPECT_TRUE(updates().maintenanceFootnote->isVisible());
    EXPECT_EQ(updates().maintenanceFootnote->text(),
              "An update never installs while maintenance is running; it installs as soon as the pass finishes.");
    ASSERT_TRUE(pane->build()->appcast->isVisible());
    EXPECT_EQ(pane->build()->appcastValue->text(), "https://updates.example.org/appcast.xml");

    state->last = Instant(std::chrono::seconds(1'766'000'000));
    updates().checkNow->click();
    testing::processWidgetEvents();
    EXPECT_EQ(asked, std::vector<std::string>{"check"});
    EXPECT_EQ(updates().lastCheck->text().toStdString(), AppDiagnostics::dateAndTime(*state->last));
}

TEST_F(UpdateSettingsPaneTest, TheFirstShowingRefreshesTheBox) {
    start(true);
    state->last = Instant(std::chrono::seconds(1'766'000'000));
    const int readsBefore = state->lastCheckReads;
    makePane();
    EXPECT_GT(state->lastCheckReads, readsBefore);
    EXPECT_EQ(updates().lastCheck->text().toStdString(), AppDiagnostics::dateAndTime(*state->last));
}

TEST_F(UpdateSettingsPaneTest, SilentInstallWaitsForAutomaticChecksAndKeepsItsValue) {
    start(true, [](Settings& settings) {
        settings.checksForUpdatesAutomatically = false;
        settings.installsUpdatesSilently = true;
    });
    makePane();
    EXPECT_TRUE(updates().automatic->isEnabled());
    EXPECT_FALSE(updates().automatic->isChecked());
    EXPECT_FALSE(updates().silent->isEnabled());
    EXPECT_TRUE(updates().silent->isChecked()) << "not switched off, only disabled";

    updates().automatic->click();
    settle();
    EXPECT_EQ(asked, std::vector<std::string>{"checks on"});
    EXPECT_TRUE(updates().automatic->isChecked());
    EXPECT_TRUE(updates().silent->isEnabled());
    EXPECT_TRUE(updates().silent->isChecked());
}

TEST_F(UpdateSettingsPaneTest, AFlipAsksTheSaveAndTheSwitchAndLastCheckFollowWhatItStored) {
    start(true);
    makePane();
    state->last = Instant(std::chrono::seconds(1'766'000'000));
    updates().automatic->click();
    testing::processWidgetEvents();
    EXPECT_EQ(asked, std::vector<std::string>{"checks off"});
    EXPECT_TRUE(updates().automatic->isChecked()) << "the switch waits for the save";
    EXPECT_EQ(updates().lastCheck->text(), "not checked yet");
    settle();
    EXPECT_FALSE(updates().automatic->isChecked());
    EXPECT_EQ(updates().lastCheck->text().toStdString(), AppDiagnostics::dateAndTime(*state->last))
        << "the refreshed box shows the new check";

    asked.clear();
    updates().silent->setEnabled(true);
    updates().silent->click();
    settle();
    EXPECT_EQ(asked, std::vector<std::string>{"downloads on"});
    EXPECT_TRUE(updates().silent->isChecked());
}

TEST_F(UpdateSettingsPaneTest, TheRules) {
    EXPECT_EQ(UpdatePaneRules::version("", std::nullopt), "0.1.0");
    EXPECT_EQ(UpdatePaneRules::version("1.4.2", std::optional<std::string>("57")), "1.4.2 (57)");
    EXPECT_EQ(UpdatePaneRules::version("1.4.2", std::optional<std::string>("")), "1.4.2");
    // The same text as the About pane's and the report's.
    EXPECT_EQ(UpdatePaneRules::version(), AppVersion::display());
    const Instant when(std::chrono::seconds(1'766'000'000));
    EXPECT_EQ(UpdatePaneRules::lastCheckText(false, when), "not checking");
    EXPECT_EQ(UpdatePaneRules::lastCheckText(true, std::nullopt), "not checked yet");
    EXPECT_EQ(UpdatePaneRules::lastCheckText(true, when), AppDiagnostics::dateAndTime(when));
    EXPECT_FALSE(UpdatePaneRules::silentEnabled(false, true));
    EXPECT_FALSE(UpdatePaneRules::silentEnabled(true, false));
    EXPECT_TRUE(UpdatePaneRules::silentEnabled(true, true));
}

TEST_F(UpdateSettingsPaneTest, Screenshots) {
    start(false);
    makePane();
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "morrowlake-panes";
    std::filesystem::create_directories(shots);
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        Appearance::set(choice);
        testing::processWidgetEvents();
        EXPECT_TRUE(testing::renderWidget(*pane).save(
            QString::fromStdString((shots / ("updates-" + std::string(name) + ".png")).string())));
    }
    Appearance::set(Appearance::Choice::light);
}

}  // namespace
}  // namespace morrowlake
