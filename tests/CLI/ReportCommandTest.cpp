#include "CLI/Commands/ReportCommand.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "App/Shell/AccessHelper.hpp"
#include "CLI/CLIDatabase.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Core/Diagnostics/DiagnosticInputs.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

// The value of a report row "  label   value"; none when the report has no such row.
std::optional<std::string> row(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  " + label + " ", 0) != 0) continue;
        size_t start = line.find_first_not_of(' ', 2 + label.size());
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return std::nullopt;
}

// The lines of one section, from its upper-case title to the next blank line.
std::string section(const std::string& report, const std::string& title) {
    size_t start = report.find("\n" + title + "\n");
    if (start == std::string::npos) return {};
    size_t end = report.find("\n\n", start + 1);
    return report.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

constexpr const char* emptyCollectors = "COLLECTORS (AS LAST SAVED)\n  state              none has reported yet";

class ReportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        // The default data folder of that home: the live one by either reading of "live".
        live = home / ".local" / "share" / "Morrowlake";
        other = root / "other";
        for (const fs::path& folder : {home, live, other}) fs::create_directories(folder);
    }

    CLIOutcome report(std::vector<std::string> words = {}) {
        words.insert(words.begin(), {"debug", "report"});
        return CLIProcess::run(words, cliEnvironment({{"HOME", home.string()}}));
    }

    // A throwaway database with its "database.key" and one stored collector status.
    void makeDatabase(const fs::path& folder) {
        // A chooser whose live folder lies elsewhere, so that it writes this one as a throwaway.
        CLIDatabase chooser(Environment{{"HOME", (root / "elsewhere").string()}}, nullptr, SystemClock::shared());
        std::shared_ptr<Database> database = chooser.openForWriting(folder / "morrowlake.sqlite", "test");
        database->writer()->write([](Connection& db) {
            db.execute("INSERT OR REPLACE INTO collector_state (key, value) VALUES (?, ?)",
                       {std::string("collector.status.window"), CollectorStatus::makeRunning().jsonText()});
        });
    }

    TemporaryDirectory dir;
    fs::path root, home, live, other;
};

TEST_F(ReportCommandTest, ApplicationFactsComeFromTheBuild) {
    writeFile(other / "settings.json", R"({"roots": ["/srv/secret-project-folder"]})");
    CLIOutcome outcome = report({"--db", (other / "morrowlake.sqlite").string()});

    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    DiagnosticInputs::App build = DiagnosticInputs::thisBuild("the command-line tool");
    EXPECT_EQ(row(outcome.out, "version"), AppVersion::display(build.version, build.build));
    EXPECT_EQ(row(outcome.out, "bundle"), "com.morrowlake.app");
    EXPECT_EQ(row(outcome.out, "signature"), "not available on this system");
    EXPECT_EQ(row(outcome.out, "location"), "the command-line tool");
    EXPECT_EQ(row(outcome.out, "state"), "unknown (this report was made by morrowlake-cli)");
    EXPECT_EQ(row(outcome.out, "running for"), std::nullopt);
    // No database in that folder: no facts, an empty collectors section, the rest still there.
    EXPECT_EQ(section(outcome.out, "DATABASE"), "DATABASE\n  state              not open") << outcome.out;
    EXPECT_EQ(section(outcome.out, "COLLECTORS (AS LAST SAVED)"), emptyCollectors);
    EXPECT_NE(outcome.out.find("\nCOMPUTER\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("\nCRASH"), std::string::npos);
    // The watched folder is one of the literals the report never shows.
    EXPECT_EQ(outcome.out.find("secret-project-folder"), std::string::npos);
    // The text as built: one line feed at its end, none added.
    ASSERT_GE(outcome.out.size(), 2u);
    EXPECT_EQ(outcome.out.back(), '\n');
    EXPECT_NE(outcome.out[outcome.out.size() - 2], '\n');
}

TEST_F(ReportCommandTest, UnreadableSettingsGiveTheStateLineAndLeaveTheFile) {
    const std::string broken = "{\"roots\": [";
    writeFile(other / "settings.json", broken);
    CLIOutcome outcome = report({"--db", (other / "morrowlake.sqlite").string()});

    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(row(outcome.out, "state"), "the settings file could not be read");
    EXPECT_EQ(row(outcome.out, "capture"), std::nullopt) << "no settings rows without settings";
    EXPECT_EQ(readFile(other / "settings.json"), broken);
}

TEST_F(ReportCommandTest, ThrowawayDatabaseGivesItsFactsAndTheLiveOneNone) {
    makeDatabase(other);
    makeDatabase(live);
    const std::string liveBefore = readFile(live / "morrowlake.sqlite");

    CLIOutcome thrown = report({"--db", (other / "morrowlake.sqlite").string()});
    ASSERT_EQ(thrown.status, 0) << thrown.err;
    EXPECT_EQ(section(thrown.out, "DATABASE").find("not open"), std::string::npos);
    EXPECT_EQ(row(thrown.out, "Windows"), "running") << thrown.out;  // the stored status, read back

    // The live folder: the debug read purpose is refused there, so the report has no database.
    CLIOutcome liveReport = report();
    ASSERT_EQ(liveReport.status, 0) << liveReport.err;
    EXPECT_EQ(liveReport.err, "");
    EXPECT_EQ(section(liveReport.out, "DATABASE"), "DATABASE\n  state              not open");
    EXPECT_EQ(section(liveReport.out, "COLLECTORS (AS LAST SAVED)"), emptyCollectors);
    EXPECT_EQ(row(liveReport.out, "state"), "unknown (this report was made by morrowlake-cli)");
    EXPECT_EQ(readFile(live / "morrowlake.sqlite"), liveBefore);
}

TEST_F(ReportCommandTest, NeverALogExcerptMaintenanceStatusOrTrackerCount) {
    makeDatabase(other);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, std::vector<std::string>{"--db", (other / "morrowlake.sqlite").string()}}) {
        CLIOutcome outcome = report(words);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(section(outcome.out, "RECENT LOG"),
                  "RECENT LOG\n  Only the app can read its own log; create the report there.");
        EXPECT_EQ(row(outcome.out, "running"), std::nullopt);
        EXPECT_EQ(row(outcome.out, "running for"), std::nullopt);
        EXPECT_EQ(row(outcome.out, "trackers"), std::nullopt);
    }
}

// The consent row, not settings.json's mirror of it, is what the report and `access status`
// show: turned on and off through the row alone, the two agree each time.
TEST_F(ReportCommandTest, ExternalAccessIsTheStoredConsentAsAccessStatusShowsIt) {
    makeDatabase(other);
    writeFile(other / "settings.json", R"({"externalAccess": {"enabled": false}})");
    const std::string file = (other / "morrowlake.sqlite").string();
    struct Case {
        bool enabled;
        std::string reportLine;
        std::string statusLine;
    };
    const Case cases[] = {
        {true, "on \u00B7 HTTP off \u00B7 places, digests, stats, raw events", "  enabled    yes\n"},
        {false, "off", "  enabled    no — turn it on in Settings › Access\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled);
        ExternalAccessSettings consent;
        consent.enabled = c.enabled;
        CLIDatabase chooser(Environment{{"HOME", (root / "elsewhere").string()}}, nullptr, SystemClock::shared());
        AccessConsentStore(chooser.openForWriting(file, "test")->writer()).save(consent, SystemClock::shared()->now());

        CLIOutcome outcome = report({"--db", file});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(row(outcome.out, "external access"), c.reportLine) << outcome.out;
        CLIOutcome status = CLIProcess::run({"access", "status", "--db", file}, cliEnvironment({{"HOME", home.string()}}));
        ASSERT_EQ(status.status, 0) << status.err;
        EXPECT_NE(status.out.find(c.statusLine), std::string::npos) << status.out;
    }
    EXPECT_EQ(readFile(other / "settings.json"), R"({"externalAccess": {"enabled": false}})");
}

TEST(ReportCommandNamesTest, CrashesCoverBothProgramsAndUserNamesStartWithTheLogin) {
    EXPECT_EQ(ReportCommand::processNames(), (std::vector<std::string>{"morrowlake", "morrowlake-cli"}));
    EXPECT_EQ(ReportCommand::crashWindowSeconds, 2'592'000);
    std::vector<std::string> names = ReportCommand::userNames();
    ASSERT_FALSE(names.empty());
    EXPECT_LE(names.size(), 2u);
    for (const std::string& name : names) EXPECT_EQ(name.find(','), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
