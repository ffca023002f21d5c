// The Updates pane over a started model: this system's stopped updater, and a live fake framework
// for the paths a running updater takes.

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
#include "App/Shell/AccessHelper.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Update/UpdatePaneRules.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/Updates/SchedulerBusyFlag.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "App/Features/Settings/Update/UpdatePaneModel.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using testing::run;
using testing::value;

// Starts, reports what the test sets, and counts what it is asked.
struct LiveFramework final : UpdateFramework {
    struct State {
        std::optional<Instant> last;
        std::optional<std::string> feed;
        std::vector<std::string> calls;
        int lastCheckReads = 0;
    };
    explicit LiveFramework(std::shared_ptr<State> state) : state(std::move(state)) {}
    void setAutomaticallyChecksForUpdates(bool value) override { state->calls.push_back(value ? "checks on" : "checks off"); }
    void setAutomaticallyDownloadsUpdates(bool value) override {
        state->calls.push_back(value ? "downloads on" : "downloads off");
    }
    void startUpdater() override {}
    void checkForUpdates() override { state->calls.push_back("check"); }
    std::optional<Instant> lastUpdateCheckDate() const override {
        ++state->lastCheckReads;
        return state->last;
    }
    bool canCheckForUpdates() const override { return true; }
    std::optional<std::string> feedURL() const override { return state->feed; }
    std::shared_ptr<State> state;
};

class UpdateSettingsPaneTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override { Appearance::set(Appearance::Choice::light); }
    void TearDown() override {
        pane.reset();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }

    void start(bool live) {
        model = makeModel();
        UpdateServices services = model->updateServices();
        services.busyFlag = &flag;
        if (live) {
            services.isReleaseSigned = [] { return true; };
            services.makeFramework = [state = state](UpdaterDelegate&, UpdaterUserDriverDelegate&) {
                return std::make_unique<LiveFramework>(state);
            };
        }
        model->setUpdateServices(std::move(services));
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();
    }
    void store(std::function<void(Settings&)> change) { ASSERT_TRUE(value(model->updateSettings(std::move(change)))); }
    void makePane() {
        pane = std::make_unique<UpdateSettingsPane>(model->updatePane());
        pane->resize(560, 600);
        pane->show();
        testing::processWidgetEvents();
    }
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
    }
    UpdatesSettingsSection& updates() const { return *pane->updates(); }

    SchedulerBusyFlag flag;
    std::shared_ptr<LiveFramework::State> state = std::make_shared<LiveFramework::State>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<UpdateSettingsPane> pane;
};

TEST_F(UpdateSettingsPaneTest, OnThisSystemEveryControlIsOffAndTheStoppedUpdaterIsExplained) {
    start(false);
    store([](Settings& settings) { settings.installsUpdatesSilently = true; });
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
    EXPECT_EQ(state->calls.back(), "check");
    EXPECT_EQ(updates().lastCheck->text().toStdString(), AppDiagnostics::dateAndTime(*state->last));
}

TEST_F(UpdateSettingsPaneTest, SilentInstallWaitsForAutomaticChecksAndKeepsItsValue) {
    start(true);
    store([](Settings& settings) {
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
    EXPECT_TRUE(model->settings().checksForUpdatesAutomatically);
    EXPECT_TRUE(updates().silent->isEnabled());
    EXPECT_TRUE(updates().silent->isChecked());
}

TEST_F(UpdateSettingsPaneTest, AFlipSavesTheSettingAndRefreshesTheBox) {
    start(true);
    makePane();
    state->calls.clear();
    const int readsBefore = state->lastCheckReads;
    state->last = Instant(std::chrono::seconds(1'766'000'000));
    updates().automatic->click();
    EXPECT_TRUE(updates().automatic->isChecked()) << "the switch waits for the save";
    settle();
    EXPECT_EQ(state->calls, std::vector<std::string>{"checks off"});
    EXPECT_FALSE(updates().automatic->isChecked());
    EXPECT_FALSE(SettingsStore(paths).load().checksForUpdatesAutomatically);
    EXPECT_GT(state->lastCheckReads, readsBefore);
    EXPECT_EQ(updates().lastCheck->text().toStdString(), AppDiagnostics::dateAndTime(*state->last))
        << "the refreshed box shows the new check";

    state->calls.clear();
    updates().silent->setEnabled(true);
    updates().silent->click();
    settle();
    EXPECT_EQ(state->calls, std::vector<std::string>{"downloads on"});
    EXPECT_TRUE(SettingsStore(paths).load().installsUpdatesSilently);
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
