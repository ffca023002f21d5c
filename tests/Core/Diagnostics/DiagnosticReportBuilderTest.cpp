#include "Core/Diagnostics/DiagnosticReportBuilder.hpp"

#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Support/NonTemporaryDirectory.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morrowlake {
namespace {

using namespace std::chrono;
using Section = DiagnosticReport::Section;

int64_t builderLocal(int year, int month, int day, int hour = 0, int minute = 0) {
    return unixSeconds(*berlin.date(year, month, day, hour, minute));
}

// Tuesday 2025-03-04 15:30 in Berlin (UTC+01:00).
const int64_t builderNowSeconds = builderLocal(2025, 3, 4, 15, 30);
const int64_t builderMidnight = builderLocal(2025, 3, 4);
const Instant now = at(builderNowSeconds);

constexpr const char* token = "tok_5f2b9c81d4e7a06b3c9d";
constexpr const char* userName = "anafixture";
constexpr const char* fullName = "Ana Lovelace";
constexpr const char* hostName = "anas-thinkpad";
constexpr const char* prettyHostName = "Ana’s ThinkPad";

std::filesystem::path goldenFile(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / "Golden" / name;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The first differing line, so a mismatch reads without printing the whole report.
void expectSameAsGolden(const std::string& actual, const char* name) {
    const std::filesystem::path path = goldenFile(name);
    if (std::getenv("MORROWLAKE_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
    const std::string expected = testing::readFile(path);
    ASSERT_FALSE(expected.empty()) << path;
    const std::vector<std::string> want = lines(expected);
    const std::vector<std::string> got = lines(actual);
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        ASSERT_EQ(got[i], want[i]) << name << " line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size()) << name;
    EXPECT_EQ(actual, expected);
}

std::vector<std::string> titles(const DiagnosticReport& report) {
    std::vector<std::string> result;
    for (const Section& section : report.sections) result.push_back(section.title);
    return result;
}

const Section& section(const DiagnosticReport& report, const std::string& title) {
    for (const Section& s : report.sections) {
        if (s.title == title) return s;
    }
    throw std::runtime_error("no section " + title);
}

std::string value(const Section& section, const std::string& label) {
    for (const DiagnosticReport::Row& row : section.rows) {
        if (row.label == label) return row.value;
    }
    return "<no row " + label + ">";
}

bool hasRow(const Section& section, const std::string& label) {
    for (const DiagnosticReport::Row& row : section.rows) {
        if (row.label == label) return true;
    }
    return false;
}

CrashReportSummary crash(const char* timestamp, const char* signal, const char* symbol) {
    CrashReportSummary summary;
    summary.timestamp = timestamp;
    summary.appVersion = "0.1.0";
    summary.build = "?";
    summary.osVersion = "Debian GNU/Linux 12 (bookworm)";
    summary.exception = signal;
    summary.thread = "0";
    summary.frames = {{"libc.so.6", 0x8b3c, std::string("__pthread_kill_implementation"), 300},
                      {"morrowlake", 0x41a2f0, std::string(symbol), 12}};
    summary.images = {{"morrowlake", "4f1c2a9e", 0x400000}};
    return summary;
}

// One data folder, a home folder and everything a report is made from, all fixed.
class DiagnosticReportBuilderTest : public ::testing::Test {
protected:
    DiagnosticReportBuilderTest()
        : zone_("Europe/Berlin"),
          home_(folder_.path() / "home" / userName),
          homeVariable_("HOME", home_.c_str()),
          paths_(home_ / ".local/share/Morrowlake") {
        std::filesystem::create_directories(home_ / "Projects");
        std::filesystem::create_directories(paths_.container());
        chmod(paths_.container().c_str(), 0700);
    }

    std::shared_ptr<Database> openDatabase(std::optional<size_t> migrationLimit = std::nullopt) {
        DatabaseOpenOptions options;
        options.migrationLimitForTesting = migrationLimit;
        return Database::open(paths_.databaseURL(), DatabaseKey::random(), std::nullopt, options);
    }

    // A small history touching every fact the report shows.
    std::shared_ptr<Database> fixtureDatabase() {
        std::shared_ptr<Database> database = openDatabase();
        database->write([&](Connection& db) {
            auto event = [&](int64_t ts, const char* kind, std::optional<int64_t> last = std::nullopt) {
                db.execute("INSERT INTO events (ts, kind, source, last_ts) VALUES (?, ?, 'fixture', ?)",
                           {ts, kind, last});
            };
            event(builderLocal(2025, 2, 25, 9), "session", builderLocal(2025, 2, 25, 17));
            event(builderLocal(2025, 3, 3, 9), "session", builderLocal(2025, 3, 3, 18));
            event(builderMidnight + 8 * 3600, "session", builderNowSeconds - 45);
            event(builderLocal(2025, 3, 3, 10), "window");
            event(builderMidnight, "window");  // exactly at local midnight: today
            event(builderNowSeconds - 90, "window", builderNowSeconds - 30);
            event(builderNowSeconds - 7200, "prompt");
            event(builderNowSeconds - 3 * 86400, "wifi");
            db.execute("INSERT INTO changes (bucket_ts, root, path) VALUES (?, '/r', 'a')", {builderLocal(2025, 2, 20, 11)});
            db.execute("INSERT INTO changes (bucket_ts, root, path) VALUES (?, '/r', 'b')", {builderNowSeconds - 900});
            db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts) VALUES ('claude', ?, NULL, ?)",
                       {builderNowSeconds - 3600, builderNowSeconds - 600});
            db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts) VALUES ('codex', ?, ?, ?)",
                       {builderLocal(2025, 3, 3, 14), builderLocal(2025, 3, 3, 15), builderLocal(2025, 3, 3, 15)});
            db.execute("INSERT INTO days (date, status, stats_json) VALUES ('2025-03-03', 'done', '{}')");
            db.execute("INSERT INTO days (date, status) VALUES ('2025-03-04', 'pending')");
            db.execute("INSERT INTO day_places (date, places_json) VALUES ('2025-03-03', '{}')");
            db.execute("INSERT INTO activity_days (date, records_json) VALUES ('2025-02-10', '[]')");
            db.execute("INSERT INTO access_log (ts, client, action) VALUES (?, 'mcp', 'days')", {builderNowSeconds - 50});
            db.execute("INSERT INTO access_log (ts, client, action) VALUES (?, 'http', 'stats')", {builderNowSeconds - 40});
            db.execute("INSERT INTO history_erased (start_ts, end_ts) VALUES (?, ?)",
                       {builderLocal(2025, 1, 5), builderLocal(2025, 1, 6)});
            db.execute("INSERT INTO threads (id, name, status) VALUES ('t1', 'Thread', 'active')");
            db.execute("INSERT INTO weeks (iso_week, rollup_json) VALUES ('2025-W09', '{}')");
            auto state = [&](const char* key, const std::string& value) {
                db.execute("INSERT OR REPLACE INTO collector_state (key, value) VALUES (?, ?)", {key, value});
            };
            state("session.heartbeat", std::to_string(builderNowSeconds - 20));
            state("claude.inbox_offset", "100");
            state("maintenance.last_day", "2025-03-04");
            state("retention.last_vacuum", std::to_string(builderLocal(2025, 3, 2, 4, 10)));
            state("collector.status.window", R"({"state":"running"})");
        });
        // A fixed file size: the log's frames moved into the file.
        database->truncateWriteAheadLog();
        chmod(paths_.databaseURL().c_str(), 0600);
        return database;
    }

    Settings fixtureSettings() {
        Settings settings;
        // Chosen folders: one under the home (temporary, as the home is below the temporary
        // folder here), one missing, one ordinary.
        settings.roots = {"~/Projects", "/nonexistent-morrowlake-root/code", ordinary_.path().string()};
        settings.ignoredBundleIDs = {"com.bank.app", "com.bank.app"};
        settings.ignoredTitleKeywords = {token};
        // Two added and one default removed; a duplicate of a default entry adds nothing.
        settings.ignoredDirectoryNames = Defaults::ignoredDirectoryNames();
        settings.ignoredDirectoryNames.erase(settings.ignoredDirectoryNames.begin());
        settings.ignoredDirectoryNames.push_back("vendor");
        settings.ignoredDirectoryNames.push_back("Pods");
        settings.ignoredFileNames.push_back(".DS_Store");
        settings.extraPrivateMarkers = {"Secret Window"};
        settings.codexSessionsDirectory = "~/codex-sessions";
        settings.claudeHookInstalled = true;
        settings.wifiTrackingEnabled = true;
        settings.deviceUsageMinimumSeconds = 90;
        settings.retention.rawRetentionDays = 30;
        settings.externalAccess.enabled = true;
        settings.externalAccess.httpEnabled = true;
        settings.externalAccess.httpPort = 47615;
        settings.externalAccess.digests = false;
        settings.launchAtLogin = true;
        settings.accentHex = "#c8963e";
        settings.onboardingCompleted = true;
        return settings;
    }

    MaintenanceStatus fixtureMaintenance() {
        MaintenanceReport report;
        report.ranAt = at(builderLocal(2025, 3, 4, 3, 12));
        report.trigger = MaintenanceReport::Trigger::overBudget;
        report.dbSizeBytes = 42'000;
        report.purgedDays = {"2025-02-17", "2025-02-18"};
        report.deletedEvents = 120;
        report.overBudget = true;
        MaintenanceStatus status;
        status.lastMaintenance = report;
        status.lastError = "Could not vacuum " + (home_ / "x").string() + " for " + userName;
        status.nextAutomaticRun = at(builderLocal(2025, 3, 5, 3, 0));
        return status;
    }

    DiagnosticInputs fixtureInputs() {
        DiagnosticInputs inputs;
        inputs.app = {"0.1.0", "42", DiagnosticInputs::bundleIdentifier, DiagnosticInputs::unavailableSignature,
                      "elsewhere", 3 * 3600 + 12 * 60 + 5};
        inputs.mac = {"Debian GNU/Linux 12 (bookworm) \u00B7 kernel 6.1.0-18-amd64",
                      "ThinkPad X1 Carbon Gen 11",
                      8,
                      uint64_t{16} << 30,
                      int64_t{123'456'789'012},
                      false,
                      "nominal"};
        inputs.state = "capturing \u00B7 started by " + std::string(userName);
        inputs.settings = fixtureSettings();
        inputs.maintenance = fixtureMaintenance();
        inputs.hook = ClaudeHookStatus::makeInstalledPartially("/x/hook.sh", {"Stop", "SessionEnd"});
        inputs.trackers = 2;
        inputs.sections = {Section{"Permissions",
                                   {{"home folder", home_.string() + "/Documents"}, {"X11 display", "reachable"}},
                                   {"inbox at " + (home_ / ".local/share/Morrowlake/inbox").string(), ""}}};
        inputs.log = std::vector<DiagnosticLog::Entry>{
            {at(builderNowSeconds - 3600), DiagnosticLog::Level::notice, "app", "Started"},
            {at(builderNowSeconds - 1800), DiagnosticLog::Level::error, "collectors.filesystem", "Watch failed: limit"},
            {at(builderNowSeconds - 60), DiagnosticLog::Level::fault, "database", "Check for " + std::string(token)},
        };
        inputs.crashes = std::vector<CrashReportSummary>{crash("2025-03-01 10:02:03", "SIGSEGV", "crashHere"),
                                                         crash("2025-02-27 08:00:00", "SIGABRT", "abortHere")};
        return inputs;
    }

    DiagnosticScrubber scrubber(const std::optional<Settings>& settings) {
        return DiagnosticScrubber(
            DiagnosticInputs::sensitiveValues(settings, paths_, {hostName, prettyHostName}, home_.string()),
            home_.string(), {userName, fullName});
    }

    DiagnosticReport build(const DiagnosticInputs& inputs, const std::shared_ptr<Database>& database) {
        return DiagnosticReportBuilder::build(inputs, database, paths_, scrubber(inputs.settings), now, berlin);
    }

    void writeInbox(size_t bytes) {
        paths_.createInboxIfNeeded();
        testing::writeFile(paths_.claudeInboxURL(), std::string(bytes, 'x'));
    }

    testing::TemporaryDirectory folder_;
    testing::ScopedTimeZone zone_;
    testing::NonTemporaryDirectory ordinary_;
    std::filesystem::path home_;
    testing::ScopedEnvironment homeVariable_;
    AppPaths paths_;
};

TEST_F(DiagnosticReportBuilderTest, ReportWithEverythingMatchesItsGolden) {
    std::shared_ptr<Database> database = fixtureDatabase();
    testing::writeFile(paths_.preMigrationBackupURL(), "backup");
    writeInbox(1600);
    DiagnosticReport report = build(fixtureInputs(), database);

    EXPECT_EQ(report.createdAt, now);
    EXPECT_EQ(titles(report),
              (std::vector<std::string>{"App", "Computer", "Permissions", "Settings", "Database", "Recent activity",
                                        "Maintenance", "Recent log", "Crash reports (last 30 days)"}));
    expectSameAsGolden(report.text, "ReportWithEverything.txt");
}

TEST_F(DiagnosticReportBuilderTest, ReportWithoutADatabaseMatchesItsGolden) {
    DiagnosticInputs inputs;
    inputs.app = {"development", "\u2014", "\u2014", "not checked", "the command-line tool", std::nullopt};
    inputs.mac = {"Linux", "unknown", 4, uint64_t{8} << 30, std::nullopt, true, "unknown"};
    inputs.state = "unknown (this report was made by morrowlake-cli)";
    inputs.settings = Settings();
    inputs.hook = ClaudeHookStatus::makeNotInstalled();
    inputs.sections = {Section{"Collectors (as last saved)", {}, {}}};
    DiagnosticReport report = build(inputs, nullptr);

    EXPECT_EQ(titles(report),
              (std::vector<std::string>{"App", "Computer", "Collectors (as last saved)", "Settings", "Database",
                                        "Maintenance", "Recent log", "Crash reports (last 30 days)"}));
    EXPECT_EQ(section(report, "Database").rows, (std::vector<DiagnosticReport::Row>{{"state", "not open"}}));
    expectSameAsGolden(report.text, "ReportWithoutDatabase.txt");
}

TEST_F(DiagnosticReportBuilderTest, ReportWithAFailedFactsLoadMatchesItsGolden) {
    // Agent work without last_ts (an older schema) fails the facts' newest-moment statement.
    std::shared_ptr<Database> database = openDatabase(5);
    database->write([&](Connection& db) {
        db.execute("INSERT OR REPLACE INTO collector_state (key, value) VALUES ('maintenance.last_day', '2025-03-04')");
    });
    writeInbox(10);
    DiagnosticInputs inputs = fixtureInputs();
    inputs.maintenance = MaintenanceStatus{};
    inputs.maintenance->isRunning = true;
    inputs.log = std::vector<DiagnosticLog::Entry>{};
    inputs.crashes = std::nullopt;
    inputs.sections = {};
    DiagnosticReport report = build(inputs, database);

    EXPECT_EQ(titles(report), (std::vector<std::string>{"App", "Computer", "Settings", "Database", "Maintenance",
                                                        "Recent log", "Crash reports (last 30 days)"}));
    EXPECT_EQ(value(section(report, "Maintenance"), "last day done"), "\u2014");
    expectSameAsGolden(report.text, "ReportWithFailedFactsLoad.txt");
}

TEST_F(DiagnosticReportBuilderTest, ReportWithoutSettingsAndMaintenanceMatchesItsGolden) {
    std::shared_ptr<Database> database = openDatabase();
    database->truncateWriteAheadLog();
    chmod(paths_.container().c_str(), 0755);
    chmod(paths_.databaseURL().c_str(), 0644);
    DiagnosticInputs inputs = fixtureInputs();
    inputs.settings.reset();
    inputs.maintenance.reset();
    inputs.hook.reset();
    inputs.trackers.reset();
    inputs.app.runningFor.reset();
    inputs.log.reset();
    inputs.crashes = std::vector<CrashReportSummary>{};
    DiagnosticReport report = build(inputs, database);

    EXPECT_EQ(titles(report),
              (std::vector<std::string>{"App", "Computer", "Permissions", "Database", "Recent activity", "Maintenance",
                                        "Recent log", "Crash reports (last 30 days)"}));
    EXPECT_EQ(section(report, "Maintenance").rows.size(), 2u);
    EXPECT_FALSE(hasRow(section(report, "Recent activity"), "Claude inbox"));  // no inbox file
    expectSameAsGolden(report.text, "ReportWithoutSettingsAndMaintenance.txt");
}

TEST_F(DiagnosticReportBuilderTest, NothingPersonalSurvives) {
    std::shared_ptr<Database> database = fixtureDatabase();
    DiagnosticInputs inputs = fixtureInputs();
    std::string personal = home_.string() + "/notes " + hostName + " " + prettyHostName + " " + userName + " " +
                           fullName + " " + token;
    inputs.state = personal;
    inputs.app.location = personal;  // written unscrubbed: only the final pass covers it
    inputs.maintenance->lastError = personal;
    inputs.sections.push_back(Section{"Services", {{"helper", personal}}, {personal}});
    inputs.log->push_back({now, DiagnosticLog::Level::error, "app", personal});
    inputs.crashes->front().messages = {personal};
    inputs.crashes->back().frames.front().symbol = personal;
    database->write([&](Connection& db) {
        db.execute("INSERT OR REPLACE INTO collector_state (key, value) VALUES ('maintenance.last_day', ?)",
                   {std::string(token)});
    });
    DiagnosticReport report = build(inputs, database);

    for (const std::string& secret :
         {home_.string(), std::string(hostName), std::string(prettyHostName), std::string(userName),
          std::string(fullName), std::string(token), paths_.container().string(), ordinary_.path().string()}) {
        EXPECT_EQ(report.text.find(secret), std::string::npos) << secret << "\n" << report.text;
    }
    // The location row is kept as given in the sections: only `text` had the final pass.
    EXPECT_EQ(value(section(report, "App"), "location"), personal);
}

TEST_F(DiagnosticReportBuilderTest, ExtraSectionsKeepTitleAndLabelsAndScrubValuesAndLines) {
    DiagnosticInputs inputs = fixtureInputs();
    inputs.sections = {Section{"Services of " + home_.string(),
                               {{"at " + home_.string(), home_.string() + "/file.txt"}},
                               {"see https://example.com/x", ""}}};
    DiagnosticReport report = build(inputs, nullptr);
    const Section& extra = report.sections[2];
    EXPECT_EQ(extra.title, "Services of " + home_.string());
    EXPECT_EQ(extra.rows[0].label, "at " + home_.string());
    EXPECT_EQ(extra.rows[0].value, "\u2039path\u203A");
    EXPECT_EQ(extra.lines, (std::vector<std::string>{"see \u2039url\u203A", ""}));
    // The final pass still removes the home folder from the title and label in the text.
    EXPECT_EQ(report.text.find(home_.string()), std::string::npos);
}

TEST_F(DiagnosticReportBuilderTest, SettingsRowsFollowTheirWordings) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> change;
        const char* label;
        const char* expected;
    } cases[] = {
        {"defaults", [](Settings&) {}, "vs. defaults", "unchanged"},
        {"defaults", [](Settings&) {}, "exclusions",
         "apps 0 \u00B7 websites 0 \u00B7 keywords 0 \u00B7 paths 2 \u00B7 folder names 13 \u00B7 file rules 11"},
        {"websites", [](Settings& s) { s.ignoredDomains = {"a.example", "b.example", "a.example"}; }, "vs. defaults",
         "websites +2 \u22120"},
        {"paths removed", [](Settings& s) { s.ignoredPaths = {"~/.cache", "~/.cache", "/srv"}; }, "vs. defaults",
         "paths +1 \u22121"},
        {"two lists",
         [](Settings& s) {
             s.ignoredBundleIDs = {"x"};
             s.ignoredFileNames.clear();
         },
         "vs. defaults", "apps +1 \u22120 \u00B7 file rules +0 \u221211"},
        {"case matters", [](Settings& s) { s.ignoredDirectoryNames.push_back(".GIT"); }, "vs. defaults",
         "folder names +1 \u22120"},
        {"access off", [](Settings& s) { s.externalAccess.enabled = false; }, "external access", "off"},
        {"access on, nothing granted",
         [](Settings& s) {
             s.externalAccess = {true, false, false, false, false, false, 47615};
         },
         "external access", "on \u00B7 HTTP off \u00B7 no scope"},
        {"access on with HTTP",
         [](Settings& s) {
             s.externalAccess = {true, true, false, true, true, true, 8080};
         },
         "external access", "on \u00B7 HTTP on, port 8080 \u00B7 places, stats, raw events"},
        {"retention days", [](Settings& s) { s.retention.rawRetentionDays = 30; }, "retention",
         "30 days raw \u00B7 budget 250 MB (default)"},
        {"retention defaults", [](Settings&) {}, "retention", "14 days raw (default) \u00B7 budget 250 MB (default)"},
        {"retention budget", [](Settings& s) { s.retention.budgetMegabytes = 500; }, "retention",
         "14 days raw (default) \u00B7 budget 500 MB"},
        {"accent lower case", [](Settings& s) { s.accentHex = "#c8963e"; }, "accent", "default"},
        {"accent other", [](Settings& s) { s.accentHex = "#112233"; }, "accent", "custom"},
        {"private windows", [](Settings& s) { s.extraPrivateMarkers = {"a", "b"}; }, "private windows",
         "not recorded \u00B7 2 extra marker(s)"},
        {"private recorded", [](Settings& s) { s.ignorePrivateBrowsing = false; }, "private windows",
         "recorded \u00B7 0 extra marker(s)"},
        {"codex folder", [](Settings& s) { s.codexSessionsDirectory = ""; }, "Codex",
         "on \u00B7 custom sessions folder"},
        {"codex off", [](Settings& s) { s.codexWatchingEnabled = false; }, "Codex", "off"},
        {"devices", [](Settings& s) { s.deviceUsageEnabled = false; }, "microphone & camera",
         "off \u00B7 keeps uses from 60 s"},
        {"updates", [](Settings&) {}, "updates", "automatic checks on \u00B7 silent install off \u00B7 stable"},
        {"startup", [](Settings& s) { s.showDockIcon = true; }, "startup",
         "launch at login off \u00B7 taskbar icon on"},
        {"onboarding", [](Settings&) {}, "onboarding", "not finished"},
        {"claude hook", [](Settings&) {}, "Claude hook", "not set up"},
        {"folders", [](Settings& s) { s.roots = {"/tmp", "/nonexistent-morrowlake", "/"}; }, "folders",
         "3 chosen \u00B7 1 missing \u00B7 1 temporary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        c.change(settings);
        Section s = DiagnosticReportBuilder::settings(settings, std::nullopt, std::nullopt, home_.string(), {});
        EXPECT_EQ(s.title, "Settings");
        EXPECT_EQ(s.rows.size(), 17u);
        EXPECT_EQ(value(s, c.label), c.expected);
    }
    Section withAll = DiagnosticReportBuilder::settings(Settings(), ClaudeHookStatus::makeInstalled("/h"), 0,
                                                        home_.string(), {});
    EXPECT_EQ(withAll.rows.size(), 18u);
    EXPECT_EQ(value(withAll, "trackers"), "0");
    EXPECT_EQ(value(withAll, "Claude hook"), "not set up \u00B7 hook installed");
}

TEST(DiagnosticReportBuilderHookTest, HookTextByCase) {
    EXPECT_EQ(DiagnosticReportBuilder::hookText(ClaudeHookStatus::makeInstalled("/a")), "hook installed");
    EXPECT_EQ(DiagnosticReportBuilder::hookText(ClaudeHookStatus::makeInstalledElsewhere("/a")),
              "hook points at another copy of the app");
    EXPECT_EQ(DiagnosticReportBuilder::hookText(ClaudeHookStatus::makeInstalledPartially("/a", {"Stop", "SessionEnd"})),
              "hook installed for some events, 2 missing");
    EXPECT_EQ(DiagnosticReportBuilder::hookText(ClaudeHookStatus::makeSettingsUnreadable("bad")),
              "settings file unreadable");
    EXPECT_EQ(DiagnosticReportBuilder::hookText(ClaudeHookStatus::makeNotInstalled()), "no Morrowlake hook");
}

TEST_F(DiagnosticReportBuilderTest, OwnerOnlyReadsBothModes) {
    testing::writeFile(paths_.databaseURL(), "");
    struct Case {
        mode_t folder;
        mode_t file;
        const char* expected;
    } cases[] = {
        {0700, 0600, "yes"},
        {0700, 0400, "yes"},
        {0755, 0644, "no (folder 755, database 644)"},
        {0700, 0640, "no (folder 700, database 640)"},
        {0701, 0600, "no (folder 701, database 600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        chmod(paths_.container().c_str(), c.folder);
        chmod(paths_.databaseURL().c_str(), c.file);
        EXPECT_EQ(DiagnosticReportBuilder::ownerOnly(paths_), c.expected);
    }
    std::filesystem::remove(paths_.databaseURL());
    EXPECT_EQ(DiagnosticReportBuilder::ownerOnly(paths_), "unknown");
    EXPECT_EQ(DiagnosticReportBuilder::ownerOnly(AppPaths(folder_.path() / "missing")), "unknown");
}

TEST_F(DiagnosticReportBuilderTest, DatabaseSectionWordings) {
    EXPECT_EQ(DiagnosticReportBuilder::database(std::nullopt, std::nullopt, paths_).rows,
              (std::vector<DiagnosticReport::Row>{{"state", "not open"}}));
    EXPECT_EQ(DiagnosticReportBuilder::database(std::nullopt, std::string("disk I/O error"), paths_).rows,
              (std::vector<DiagnosticReport::Row>{{"state", "unreadable: disk I/O error"}}));

    DiagnosticDatabaseFacts facts;
    facts.autoVacuum = 3;
    facts.pageSize = 4096;
    facts.pageCount = 12'345;
    facts.eventsByKind = {{"window", 5}, {"session", 5}, {"prompt", 9}, {"device", 1}};
    facts.rows = {{"events", 20}};
    Section s = DiagnosticReportBuilder::database(facts, std::nullopt, paths_);
    EXPECT_EQ(s.rows.size(), 15u);
    EXPECT_EQ(value(s, "journal"), " \u00B7 auto-vacuum 3");
    EXPECT_EQ(value(s, "migrations"), "0 \u00B7 latest none");
    EXPECT_EQ(value(s, "pages"), "12,345 \u00D7 4 KB \u00B7 0 free");
    EXPECT_EQ(value(s, "events"),
              "20 \u00B7 prompt 9 \u00B7 session 5 \u00B7 window 5 \u00B7 device 1");
    EXPECT_EQ(value(s, "raw history from"), "\u2014");
    EXPECT_EQ(value(s, "owner-only"), "unknown");
    EXPECT_FALSE(hasRow(s, "legacy records"));
    facts.rows["questions"] = 1'200;
    facts.rows["thread_days"] = 3;
    EXPECT_EQ(value(DiagnosticReportBuilder::database(facts, std::nullopt, paths_), "legacy records"), "1,203");
}

TEST_F(DiagnosticReportBuilderTest, ClaudeInboxIsWhatRemainsPastTheOffset) {
    DiagnosticDatabaseFacts facts;
    EXPECT_FALSE(hasRow(DiagnosticReportBuilder::activity(facts, paths_, now), "Claude inbox"));
    writeInbox(2'500);
    EXPECT_EQ(value(DiagnosticReportBuilder::activity(facts, paths_, now), "Claude inbox"), "2.5 KB waiting");
    facts.claudeInboxOffset = 2'000;
    EXPECT_EQ(value(DiagnosticReportBuilder::activity(facts, paths_, now), "Claude inbox"), "500 bytes waiting");
    facts.claudeInboxOffset = 9'000;  // the file was replaced by a shorter one
    EXPECT_EQ(value(DiagnosticReportBuilder::activity(facts, paths_, now), "Claude inbox"), "0 bytes waiting");
}

TEST(DiagnosticReportBuilderLogTest, LogLinesAndTheCategoryColumn) {
    EXPECT_EQ(DiagnosticReportBuilder::log(std::nullopt, berlin).lines,
              (std::vector<std::string>{"Only the app can read its own log; create the report there."}));
    EXPECT_EQ(DiagnosticReportBuilder::log(std::vector<DiagnosticLog::Entry>{}, berlin).lines,
              (std::vector<std::string>{"No notices or errors since launch."}));

    Instant when = at(builderLocal(2025, 3, 4, 9, 5) + 7);
    std::vector<DiagnosticLog::Entry> entries = {
        {when, DiagnosticLog::Level::notice, "twenty-characters-xx", "long"},
        {when, DiagnosticLog::Level::error, "app", "short"},
    };
    Section s = DiagnosticReportBuilder::log(entries, berlin);
    ASSERT_EQ(s.lines.size(), 4u);
    EXPECT_EQ(s.lines[0],
              "Notices and errors since launch, newest last. A value the code did not mark public reads "
              "\u2039private\u203A.");
    EXPECT_EQ(s.lines[1], "");
    // A column of 12: the 20-character category pushes its message 8 characters right.
    EXPECT_EQ(s.lines[2], "03-04 09:05:07  notice  twenty-characters-xx  long");
    EXPECT_EQ(s.lines[3], "03-04 09:05:07  error   app           short");
}

TEST(DiagnosticReportBuilderCrashTest, SummariesAreSeparatedByOneEmptyLine) {
    EXPECT_EQ(DiagnosticReportBuilder::crashes(std::vector<CrashReportSummary>{}).lines,
              (std::vector<std::string>{"None."}));
    EXPECT_EQ(DiagnosticReportBuilder::crashes(std::nullopt).lines,
              (std::vector<std::string>{"Not available on this system."}));
    CrashReportSummary first = crash("2025-03-01 10:02:03", "SIGSEGV", "a");
    CrashReportSummary second = crash("2025-02-27 08:00:00", "SIGABRT", "b");
    Section s = DiagnosticReportBuilder::crashes(std::vector<CrashReportSummary>{first, second});
    EXPECT_EQ(s.title, "Crash reports (last 30 days)");
    std::vector<std::string> expected = first.lines();
    expected.emplace_back();
    for (const std::string& line : second.lines()) expected.push_back(line);
    EXPECT_EQ(s.lines, expected);
    EXPECT_FALSE(s.lines.back().empty());
}

TEST_F(DiagnosticReportBuilderTest, MaintenanceRowsWithoutAStatusOrFacts) {
    DiagnosticScrubber none({}, home_.string(), {});
    Section s = DiagnosticReportBuilder::maintenance(std::nullopt, std::nullopt, none, berlin);
    EXPECT_EQ(s.rows, (std::vector<DiagnosticReport::Row>{{"last day done", "\u2014"}, {"last vacuum", "\u2014"}}));
    std::shared_ptr<Database> database = Database::openInMemory();
    database->write([](Connection& db) {
        db.execute("INSERT INTO collector_state (key, value) VALUES ('maintenance.last_day', '2025-03-01')");
        // Beyond any date: no date rather than a wrapped one.
        db.execute("INSERT INTO collector_state (key, value) VALUES ('retention.last_vacuum', '9223372036854775807')");
    });
    DiagnosticDatabaseFacts facts = DiagnosticDatabaseFacts::load(*database, now, berlin);
    s = DiagnosticReportBuilder::maintenance(MaintenanceStatus{}, facts, none, berlin);
    EXPECT_EQ(value(s, "last pass"), "none since launch");
    EXPECT_EQ(value(s, "running"), "no");
    EXPECT_EQ(value(s, "next automatic"), "when the computer is next idle");
    EXPECT_EQ(value(s, "last error"), "\u2014");
    EXPECT_EQ(value(s, "warnings"), "0");
    EXPECT_EQ(value(s, "last day done"), "2025-03-01");
    EXPECT_EQ(value(s, "last vacuum"), "\u2014");
}

}  // namespace
}  // namespace morrowlake
