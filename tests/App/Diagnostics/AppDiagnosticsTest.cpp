#include "App/Diagnostics/AppDiagnostics.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>

#include "App/Model/AppModel.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/Startup/LoginItem.hpp"
#include "App/Updates/SchedulerBusyFlag.hpp"
#include "App/Updates/UpdaterController.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

// A framework that never starts but reports a last check, for the services rows.
struct CheckedFramework final : UpdateFramework {
    std::optional<Instant> last;
    void setAutomaticallyChecksForUpdates(bool) override {}
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void startUpdater() override {}
    void checkForUpdates() override {}
    std::optional<Instant> lastUpdateCheckDate() const override { return last; }
    bool canCheckForUpdates() const override { return true; }
    std::optional<std::string> feedURL() const override { return std::nullopt; }
};

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class AppDiagnosticsTest : public ::testing::Test {
protected:
    AppDiagnosticsTest() {
        testing::qtApplication();
        MainWindowOpener::resetForTesting();
        model = std::make_unique<AppModel>(AppPaths(folder / "data"), clock, false, std::make_shared<AccessBox>());
        DiagnosticSources sources;
        sources.home = folder.path();
        sources.hostNames = [] { return std::vector<std::string>{"workstation-zeta", "Zeta Pretty"}; };
        sources.userNames = [] { return std::vector<std::string>{"jdoe7", "Jane Doe"}; };
        sources.launchDate = [this] { return std::optional<Instant>(clock->now() - std::chrono::seconds(3600)); };
        sources.bundlePath = [this] { return (folder / "bin" / "morrowlake").string(); };
        sources.mac = [](const std::filesystem::path&) {
            DiagnosticInputs::Mac mac;
            mac.osVersion = "Debian GNU/Linux 12 on workstation-zeta";
            return mac;
        };
        sources.isAccessibilityTrusted = [] { return true; };
        sources.trackerNames = [] { return std::vector<std::string>{"Project Falcon", "Quarterly Taxes"}; };
        sources.loginItemFile = folder / "config" / "autostart" / LoginItem::fileName;
        sources.claudeSettingsURL = folder / ".claude" / "settings.json";
        sources.hookScriptURL = folder / "hook.sh";
        // One log line names every secret the report must hide.
        sources.logStores = {[this](const std::string&, Instant, const std::function<void(DiagnosticLog::StoredEntry&&)>& onEntry) {
            DiagnosticLog::StoredEntry entry;
            entry.date = clock->now() - std::chrono::seconds(60);
            entry.level = LogLevel::notice;
            entry.category = "app";
            auto shown = [](const char* literal, const char* value) {
                return LogComponent{literal, "%{public}s", std::string(value), std::nullopt, false};
            };
            entry.components = {shown("tracker ", "Project Falcon"), shown(" and ", "Quarterly Taxes"),
                                shown(" on ", "workstation-zeta"), shown(" (", "Zeta Pretty"), shown(") for ", "jdoe7"),
                                LogComponent{")", "", std::nullopt, std::nullopt, false}};
            onEntry(std::move(entry));
            return true;
        }};
        sources.pool = threads.blocking();
        model->setDiagnosticSources(sources);
    }
    ~AppDiagnosticsTest() override { MainWindowOpener::resetForTesting(); }

    DiagnosticReport report() {
        std::optional<DiagnosticReport> made;
        auto run = [](AppModel* model, std::optional<DiagnosticReport>* out) -> MainTask<void> {
            *out = co_await model->makeDiagnosticReport();
        };
        MainTask<void>::startDetached(run(model.get(), &made));
        // The pool takes real thread time; the loop turns until the report is back.
        testing::turnUntil([&made] { return made.has_value(); });
        EXPECT_TRUE(made);
        return made.value_or(DiagnosticReport{});
    }

    static const DiagnosticReport::Section* section(const DiagnosticReport& report, const std::string& title) {
        for (const DiagnosticReport::Section& s : report.sections) {
            if (s.title == title) return &s;
        }
        return nullptr;
    }

    testing::TemporaryDirectory folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'766'000'000)));
    ServiceThreads threads{1, 1};
    std::unique_ptr<AppModel> model;
};

TEST_F(AppDiagnosticsTest, TheStateFollowsTheLoadState) {
    Settings off = Settings::defaultSettings();
    off.captureEnabled = false;
    struct Case {
        const char* name;
        AppModel::LoadState state;
        Settings settings;
        const char* expected;
    };
    const Case cases[] = {
        {"idle", AppModel::LoadState::makeIdle(), Settings::defaultSettings(), "starting"},
        {"failed", AppModel::LoadState::makeFailed("The database is locked."), Settings::defaultSettings(),
         "couldn\u2019t start: The database is locked."},
        {"ready, capture off", AppModel::LoadState::makeReady(), off, "Capture off"},
        {"ready, no collector yet", AppModel::LoadState::makeReady(), Settings::defaultSettings(), "Capture stopped"},
    };
    for (const Case& c : cases) {
        model->setLoadState(c.state);
        model->setSettings(c.settings);
        EXPECT_EQ(model->diagnosticState(), c.expected) << c.name;
    }
}

TEST_F(AppDiagnosticsTest, APausedCaptureNamesTheEndOfThePause) {
    const Calendar utc = Calendar::inTimeZone("UTC");
    const Instant end = Instant(std::chrono::seconds(1'766'012'400));  // 2025-12-17 23:00 UTC
    const std::string stamp = AppDiagnostics::dateAndTime(end, utc);
    EXPECT_NE(stamp.find("2025"), std::string::npos) << stamp;
    EXPECT_NE(stamp.find("17"), std::string::npos) << stamp;
    EXPECT_EQ(AppDiagnostics::readyState("Capture paused", end, utc), "Capture paused until " + stamp);
    EXPECT_EQ(AppDiagnostics::readyState("Capture paused", std::nullopt, utc), "Capture paused");
    EXPECT_NE(AppDiagnostics::dateAndTime(end, Calendar::inTimeZone("Asia/Tokyo")), stamp) << "in the calendar's zone";
}

TEST_F(AppDiagnosticsTest, TheServicesRowsFollowTheUpdaterAndTheLocalServer) {
    const Calendar utc = Calendar::inTimeZone("UTC");
    const Instant checked = Instant(std::chrono::seconds(1'766'000'000));
    SchedulerBusyFlag flag;
    flag.set(true);
    auto framework = std::make_shared<CheckedFramework*>(nullptr);
    auto gate = std::make_shared<RelaunchGate>([&flag] { return flag.busy(); });
    auto controller = std::make_shared<UpdaterController>(
        [framework](UpdaterDelegate&, UpdaterUserDriverDelegate&) {
            auto made = std::make_unique<CheckedFramework>();
            *framework = made.get();
            return made;
        },
        std::make_shared<BusyCheck>(flag), gate, std::make_unique<UpdaterDelegate>(UpdateChannel::stable, gate),
        std::make_unique<UpdaterUserDriverDelegate>(nullptr));

    struct Case {
        const char* name;
        bool stopped;
        bool checkedBefore;
        bool holding;
        bool listening;
        std::optional<int> port;
        std::optional<std::string> error;
        std::vector<DiagnosticReport::Row> rows;
    };
    const std::string last = "last checked " + AppDiagnostics::dateAndTime(checked, utc);
    const Case cases[] = {
        {"stopped", true, true, false, false, std::nullopt, std::nullopt,
         {{"updates", "not in this build"}, {"local API", "not listening"}}},
        {"stopped and holding", true, false, true, true, 8765, std::nullopt,
         {{"updates", "not in this build \u00B7 waiting for maintenance"}, {"local API", "listening on 127.0.0.1:8765"}}},
        {"never checked", false, false, false, true, std::nullopt, std::nullopt,
         {{"updates", "not checked yet"}, {"local API", "listening on 127.0.0.1:?"}}},
        {"checked, holding, server failed", false, true, true, false, std::nullopt, std::string("Port 8765 is in use."),
         {{"updates", last + " \u00B7 waiting for maintenance"},
          {"local API", "not listening"},
          {"local API error", "Port 8765 is in use."}}},
    };
    for (const Case& c : cases) {
        UpdaterBox box;
        AccessBox access;
        box.setController(controller);
        (*framework)->last = c.checkedBefore ? std::optional<Instant>(checked) : std::nullopt;
        if (c.holding) gate->hold({[] {}});
        box.refresh();
        box.setIsStopped(c.stopped);
        access.isHTTPRunning = c.listening;
        access.boundPort = c.port;
        access.lastError = c.error;
        const DiagnosticReport::Section services = AppDiagnostics::servicesSection(box, access, utc);
        EXPECT_EQ(services.title, "Services");
        EXPECT_EQ(services.rows, c.rows) << c.name;
        EXPECT_TRUE(services.lines.empty());
        flag.set(false);
        gate->release();  // empties the gate for the next case
        flag.set(true);
        testing::drainMainLoop();
    }
}

TEST_F(AppDiagnosticsTest, ThePermissionsRowsReadTheAutostartFile) {
    const std::filesystem::path file = folder / "autostart" / LoginItem::fileName;
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: no file
        const char* expected;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "not registered"},
        {"an entry", "[Desktop Entry]\nType=Application\nExec=morrowlake\n", "enabled"},
        {"hidden", "[Desktop Entry]\nExec=morrowlake\nHidden=true\n", "not registered"},
        {"switched off", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", "not registered"},
        {"hidden in another group only", "[Desktop Entry]\nExec=morrowlake\n[Desktop Action x]\nHidden=true\n", "enabled"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (c.contents) write(file, *c.contents);
        EXPECT_EQ(AppDiagnostics::loginItemStatus(file), c.expected) << c.name;
    }
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    EXPECT_EQ(AppDiagnostics::loginItemStatus(file), "unknown") << "a folder in its place";

    const DiagnosticReport::Section section = AppDiagnostics::permissionsSection(false, "enabled");
    EXPECT_EQ(section.title, "Permissions");
    EXPECT_EQ(section.rows, (std::vector<DiagnosticReport::Row>{{"X11 window access", "not granted"},
                                                                {"Location", "not needed on this system"},
                                                                {"login item", "enabled"}}));
}

TEST_F(AppDiagnosticsTest, BeforeStartUpTheReportHasNoSettingsButEverySectionOfItsOwn) {
    const DiagnosticReport made = report();
    EXPECT_NE(made.text.find("starting"), std::string::npos);
    EXPECT_FALSE(section(made, "Settings")) << "no settings before start-up";
    EXPECT_TRUE(section(made, "Maintenance"));
    const DiagnosticReport::Section* permissions = section(made, "Permissions");
    ASSERT_TRUE(permissions);
    EXPECT_EQ(permissions->rows.at(0), (DiagnosticReport::Row{"X11 window access", "granted"}));
    EXPECT_EQ(permissions->rows.at(2), (DiagnosticReport::Row{"login item", "not registered"}));
    ASSERT_TRUE(section(made, "Services"));
    EXPECT_EQ(section(made, "Services")->rows.at(0).value, "not checked yet");
    EXPECT_TRUE(section(made, "Collectors"));
    EXPECT_EQ(made.createdAt, clock->now());
    EXPECT_NE(made.text.find("not available on this system"), std::string::npos) << "the signature";
    EXPECT_NE(made.text.find("1 h 0 min"), std::string::npos) << "running for an hour\n" << made.text;
}

TEST_F(AppDiagnosticsTest, TrackerHostAndUserNamesAreScrubbedFromEverySectionAndTheLog) {
    model->setLoadState(AppModel::LoadState::makeReady());
    Settings settings = Settings::defaultSettings();
    settings.roots = {(folder / "Project Falcon").string()};
    model->setSettings(settings);
    model->access().lastError = "Could not bind for Project Falcon";
    const DiagnosticReport made = report();
    for (const char* secret : {"Project Falcon", "Quarterly Taxes", "workstation-zeta", "Zeta Pretty", "jdoe7", "Jane Doe"}) {
        EXPECT_EQ(made.text.find(secret), std::string::npos) << secret << " in\n" << made.text;
        for (const DiagnosticReport::Section& s : made.sections) {
            if (s.title == "Computer") continue;  // machine facts are scrubbed in the text only
            for (const DiagnosticReport::Row& row : s.rows) EXPECT_EQ(row.value.find(secret), std::string::npos) << secret;
            for (const std::string& line : s.lines) EXPECT_EQ(line.find(secret), std::string::npos) << secret;
        }
    }
    EXPECT_NE(made.text.find("tracker "), std::string::npos) << "the log line is there, scrubbed\n" << made.text;
    EXPECT_NE(made.text.find("Capture stopped"), std::string::npos);
    EXPECT_TRUE(section(made, "Settings")) << "ready: the settings are in";
}

TEST_F(AppDiagnosticsTest, PresentingTwiceKeepsTheFirstSession) {
    int opened = 0;
    std::vector<AppModel::Field> notified;
    QObject::connect(model.get(), &AppModel::changed, [&](AppModel::Field field) { notified.push_back(field); });
    model->presentDiagnosticReport();
    EXPECT_TRUE(MainWindowOpener::pending) << "no opener yet: the window opens once one is installed";
    const std::shared_ptr<DiagnosticReportModel> first = model->diagnosticReport();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->report);
    EXPECT_FALSE(first->message);
    EXPECT_FALSE(first->loading);
    EXPECT_FALSE(first->id.empty());

    MainWindowOpener::install([&] { ++opened; });
    EXPECT_EQ(opened, 1);
    model->presentDiagnosticReport();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(model->diagnosticReport(), first);
    EXPECT_EQ(notified, std::vector<AppModel::Field>{AppModel::Field::diagnosticReport});

    model->setDiagnosticReport(nullptr);
    model->presentDiagnosticReport();
    ASSERT_TRUE(model->diagnosticReport());
    EXPECT_NE(model->diagnosticReport()->id, first->id) << "a new opening is a new session";
}

}  // namespace
}  // namespace morrowlake
