#include "App/Updates/UpdaterController.hpp"

#include <gtest/gtest.h>

#include "App/Model/AppModel.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/Updates/SchedulerBusyFlag.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

// The framework as the model drives it: records what it is told and calls the delegates back
// the way the real one would.
struct FakeFramework final : UpdateFramework {
    struct Record {
        int made = 0;
        int starts = 0;
        int checks = 0;
        std::vector<bool> automaticChecks;
        std::vector<bool> automaticDownloads;
        bool startFails = true;
        std::optional<Instant> lastCheck;
        bool canCheck = true;
        UpdaterDelegate* delegate = nullptr;
        UpdaterUserDriverDelegate* userDriver = nullptr;
    };

    explicit FakeFramework(std::shared_ptr<Record> record) : record(std::move(record)) {}

    void setAutomaticallyChecksForUpdates(bool value) override { record->automaticChecks.push_back(value); }
    void setAutomaticallyDownloadsUpdates(bool value) override { record->automaticDownloads.push_back(value); }
    void startUpdater() override {
        ++record->starts;
        if (record->startFails) throw UpdaterError(UpdaterError::unavailable);
    }
    void checkForUpdates() override { ++record->checks; }
    std::optional<Instant> lastUpdateCheckDate() const override { return record->lastCheck; }
    bool canCheckForUpdates() const override { return record->canCheck; }
    std::optional<std::string> feedURL() const override { return "https://updates.example/appcast.xml"; }

    std::shared_ptr<Record> record;
};

class UpdaterControllerTest : public ::testing::Test {
protected:
    UpdaterControllerTest() {
        testing::qtApplication();
        WindowPresentation::shared().resetForTesting();
        model = std::make_unique<AppModel>(AppPaths(folder / "data"), std::make_shared<SystemClock>(), false,
                                           std::make_shared<AccessBox>());
        UpdateServices services = model->updateServices();
        services.busyFlag = &flag;
        services.isReleaseSigned = [this] { return signedBuild; };
        services.makeFramework = [record = record](UpdaterDelegate& delegate, UpdaterUserDriverDelegate& userDriver) {
            ++record->made;
            record->delegate = &delegate;
            record->userDriver = &userDriver;
            return std::make_unique<FakeFramework>(record);
        };
        model->setUpdateServices(std::move(services));
    }
    ~UpdaterControllerTest() override { WindowPresentation::shared().resetForTesting(); }

    testing::TemporaryDirectory folder;
    SchedulerBusyFlag flag;
    bool signedBuild = false;
    std::shared_ptr<FakeFramework::Record> record = std::make_shared<FakeFramework::Record>();
    std::unique_ptr<AppModel> model;
};

TEST_F(UpdaterControllerTest, AnUnsignedBuildKeepsTheUpdaterStoppedButSetsItsSwitches) {
    testing::ScopedLogRecording logs;
    Settings settings = Settings::defaultSettings();
    settings.checksForUpdatesAutomatically = false;
    settings.installsUpdatesSilently = true;
    model->setSettings(settings);

    model->startUpdater();
    model->startUpdater();

    EXPECT_EQ(record->made, 1) << "a second start builds nothing";
    EXPECT_EQ(record->starts, 0);
    EXPECT_EQ(record->automaticChecks, std::vector<bool>{false});
    EXPECT_EQ(record->automaticDownloads, std::vector<bool>{true});
    ASSERT_TRUE(model->updaterBox.hasController());
    EXPECT_FALSE(model->updaterBox.controller()->isStarted());
    EXPECT_TRUE(model->updaterBox.isStopped());
    EXPECT_EQ(model->updaterBox.explanation(), "Updates are not available on this system.");
    EXPECT_EQ(model->updaterBox.feedURL(), "https://updates.example/appcast.xml");
    const auto formats = logs.sink->formats(LogLevel::notice);
    EXPECT_EQ(std::count(formats.begin(), formats.end(), "the updater stays stopped: this build carries no release signature"), 1);
}

TEST_F(UpdaterControllerTest, AUserCheckLeavesAnUpdaterThatCannotStartStopped) {
    testing::ScopedLogRecording logs;
    model->startUpdater();
    model->checkForUpdatesNow();
    EXPECT_EQ(record->starts, 1);
    EXPECT_EQ(record->checks, 0);
    EXPECT_TRUE(model->updaterBox.isStopped()) << "the updater did not start";
    EXPECT_EQ(logs.sink->messages(LogLevel::error), std::vector<std::string>{"the updater could not start: <private>"});

    // Once it can start, the check starts it and clears the flag.
    record->startFails = false;
    record->lastCheck = Instant(std::chrono::seconds(1'700'000'000));
    model->checkForUpdatesNow();
    EXPECT_EQ(record->starts, 2);
    EXPECT_EQ(record->checks, 1);
    EXPECT_FALSE(model->updaterBox.isStopped());
    EXPECT_EQ(model->updaterBox.lastCheck(), record->lastCheck);
    EXPECT_TRUE(model->updaterBox.canCheck());
    EXPECT_EQ(model->updaterBox.explanation(), "");

    model->checkForUpdatesNow();
    EXPECT_EQ(record->starts, 2) << "started once";
    EXPECT_EQ(record->checks, 2);
}

TEST_F(UpdaterControllerTest, ASignedBuildStartsAtOnceAndAFailedStartShowsStopped) {
    struct Case {
        const char* name;
        bool startFails;
        bool stopped;
        bool canCheck;
        const char* log;
    };
    const Case cases[] = {
        {"starts", false, false, true, "the updater started on channel stable"},
        {"start fails", true, true, false, "the updater could not start: <private>"},
    };
    for (const Case& c : cases) {
        testing::ScopedLogRecording logs;
        auto made = std::make_shared<FakeFramework::Record>();
        made->startFails = c.startFails;
        made->canCheck = !c.startFails;
        AppModel fresh(AppPaths(folder / "data"), std::make_shared<SystemClock>(), false, std::make_shared<AccessBox>());
        UpdateServices services = fresh.updateServices();
        services.busyFlag = &flag;
        services.isReleaseSigned = [] { return true; };
        services.makeFramework = [made](UpdaterDelegate&, UpdaterUserDriverDelegate&) {
            return std::make_unique<FakeFramework>(made);
        };
        fresh.setUpdateServices(std::move(services));
        fresh.startUpdater();
        EXPECT_EQ(made->starts, 1) << c.name;
        EXPECT_EQ(fresh.updaterBox.isStopped(), c.stopped) << c.name;
        EXPECT_EQ(fresh.updaterBox.controller()->isStarted(), !c.stopped) << c.name;
        EXPECT_EQ(fresh.updaterBox.canCheck(), c.canCheck) << c.name << ": refreshed after the start";
        const auto messages = logs.sink->messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.log), messages.end()) << c.name;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "the updater started on channel stable"),
                  c.stopped ? 0 : 1) << c.name;
    }

    // A failed start may be tried again.
    auto failing = std::make_shared<FakeFramework::Record>();
    auto gate = std::make_shared<RelaunchGate>(nullptr);
    UpdaterController controller(
        [failing](UpdaterDelegate&, UpdaterUserDriverDelegate&) { return std::make_unique<FakeFramework>(failing); },
        std::make_shared<BusyCheck>(flag), gate, std::make_unique<UpdaterDelegate>(UpdateChannel::stable, gate),
        std::make_unique<UpdaterUserDriverDelegate>(nullptr));
    controller.start();
    controller.start();
    EXPECT_FALSE(controller.isStarted());
    EXPECT_EQ(failing->starts, 2);
}

TEST_F(UpdaterControllerTest, ADownloadDuringMaintenanceWaitsAndInstallsOnTheMainThreadWhenItEnds) {
    model->maintenance.busy()->setSweepRunning(true);
    model->startUpdater();
    EXPECT_TRUE(flag.busy()) << "the flag starts from maintenance's state: the launch sweep runs";
    model->maintenance.busy()->setPassRunning(true);
    model->maintenance.busy()->setSweepRunning(false);
    EXPECT_TRUE(flag.busy()) << "a pass still runs";

    int installs = 0;
    ASSERT_TRUE(record->delegate);
    EXPECT_TRUE(record->delegate->shouldPostponeRelaunch({"2.0"}, [&] { ++installs; }));
    model->updaterBox.refresh();
    EXPECT_TRUE(model->updaterBox.isPostponing());
    EXPECT_EQ(model->updaterBox.explanation(), "Updates are not available on this system.") << "stopped wins";

    // The scheduler reports the pass's end from its own thread.
    std::thread([this] { model->maintenance.busy()->setPassRunning(false); }).join();
    EXPECT_FALSE(flag.busy());
    EXPECT_EQ(installs, 0) << "the install waits for the main loop";
    testing::drainMainLoop();
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(model->updaterBox.isPostponing()) << "the idle observer refreshed the box";

    // Idle: the framework installs at once.
    EXPECT_FALSE(record->delegate->shouldPostponeRelaunch({"2.1"}, [&] { ++installs; }));
    testing::drainMainLoop();
    EXPECT_EQ(installs, 1);
}

TEST_F(UpdaterControllerTest, ReminderEventsReachTheBoxOnTheMainThreadAndSetTheBadge) {
    std::vector<std::optional<std::string>> badges;
    WindowPresentation& presentation = WindowPresentation::shared();
    presentation.showBadge = [&](const std::optional<std::string>& badge) { badges.push_back(badge); };
    presentation.hasOpenWindow = true;
    presentation.updatePolicy();
    badges.clear();
    model->startUpdater();
    UpdaterUserDriverDelegate& driver = *record->userDriver;
    EXPECT_TRUE(driver.supportsGentleScheduledUpdateReminders());
    EXPECT_FALSE(driver.shouldHandleShowingScheduledUpdate({"2.0"}, false));

    struct Case {
        const char* name;
        std::function<void()> event;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"found, reminder shown", [&] { driver.willHandleShowingUpdate(false, {" 2.0 "}); }, "2.0"},
        {"looked", [&] { driver.didReceiveUserAttention(); }, std::nullopt},
        {"found again", [&] { driver.willHandleShowingUpdate(false, {"2.0"}); }, "2.0"},
        {"ended", [&] { driver.willFinishUpdateSession(); }, std::nullopt},
        {"blank version", [&] { driver.willHandleShowingUpdate(false, {"  "}); }, std::nullopt},
        {"the updater shows it", [&] { driver.willHandleShowingUpdate(true, {"2.0"}); }, std::nullopt},
    };
    for (const Case& c : cases) {
        std::thread(c.event).join();
        EXPECT_NE(model->updaterBox.reminderVersion(), c.version.value_or("?")) << c.name << ": not before the hop";
        testing::drainMainLoop();
        EXPECT_EQ(model->updaterBox.reminderVersion(), c.version) << c.name;
        EXPECT_EQ(presentation.dockBadge, c.version ? std::optional<std::string>("\u2193") : std::nullopt) << c.name;
    }
    ASSERT_FALSE(badges.empty());
    EXPECT_EQ(badges.back(), std::nullopt);
}

TEST_F(UpdaterControllerTest, TheSwitchesReachTheUpdaterAtOnce) {
    model->startUpdater();
    auto run = [](MainTask<void> task) {
        MainTask<void>::startDetached(std::move(task));
        testing::drainMainLoop();
    };
    run(model->setChecksForUpdatesAutomatically(false));
    run(model->setInstallsUpdatesSilently(true));
    EXPECT_EQ(record->automaticChecks, (std::vector<bool>{true, false}));
    EXPECT_EQ(record->automaticDownloads, (std::vector<bool>{false, true}));
}

TEST_F(UpdaterControllerTest, TheLiveFrameworkIsNotAvailableHere) {
    UpdateServices live = UpdateServices::live();
    live.busyFlag = &flag;
    model->setUpdateServices(std::move(live));
    EXPECT_FALSE(model->updateServices().isReleaseSigned());
    model->startUpdater();
    model->checkForUpdatesNow();
    EXPECT_TRUE(model->updaterBox.isStopped());
    EXPECT_FALSE(model->updaterBox.canCheck());
    EXPECT_FALSE(model->updaterBox.lastCheck());
    EXPECT_EQ(model->updaterBox.feedURL(), "");
    NullUpdateFramework null;
    try {
        null.startUpdater();
        FAIL();
    } catch (const UpdaterError& error) {
        EXPECT_STREQ(error.what(), "not available on this system");
    }
}

}  // namespace
}  // namespace morrowlake
