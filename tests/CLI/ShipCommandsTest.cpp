#include "CLI/Commands/ShipCommands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIOptions.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Events/EventSource.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/NonTemporaryDirectory.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

constexpr const char* events = "hook events: UserPromptSubmit, Stop, StopFailure, SessionEnd\n";

class ShipCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        settings = root / "claude" / "settings.json";
        script = root / "share" / "morrowlake-claude-hook.sh";
        fs::create_directories(home);
        fs::create_directories(settings.parent_path());
        fs::create_directories(script.parent_path());
        writeFile(script, "#!/bin/sh\nexit 0\n");
        fs::permissions(script, fs::perms(0755));
        environment = {{"HOME", home.string()}};
        database = std::make_shared<CLIDatabase>(environment, [] { return nullptr; }, SystemClock::shared());
    }

    // One in-process run of the shipping commands; `input` is standard input.
    CLIOutcome run(const std::vector<std::string>& words, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        ShipCommands commands(*database, environment, in, out, err);
        int status = commands.dispatch(words.empty() ? "" : words.front(), words);
        return {status, out.str(), err.str()};
    }

    std::vector<std::string> hook(std::vector<std::string> words) {
        words.insert(words.begin(), "hook");
        for (const std::string& word : {std::string("--settings"), settings.string(), std::string("--hook"),
                                        script.string()}) {
            words.push_back(word);
        }
        return words;
    }

    ClaudeHookInstaller installer(const fs::path& scriptPath) const {
        return ClaudeHookInstaller(settings, scriptPath, false, home);
    }

    std::string statusTail() const { return std::string(events) + "hook script: " + script.string() + "\n"; }

    TemporaryDirectory dir;
    fs::path root, home, settings, script;
    Environment environment;
    std::shared_ptr<CLIDatabase> database;
};

TEST_F(ShipCommandsTest, OptionsTakeTheirValuesAndKeepTheRestInOrder) {
    ShipOptions options({"hook", "--db", "a.sqlite", "install", "-y", "--settings", "~/s.json", "--hook", "h.sh", "x"});
    EXPECT_EQ(options.positional, (std::vector<std::string>{"hook", "install", "x"}));
    EXPECT_EQ(options.databasePath, "a.sqlite");
    EXPECT_EQ(options.settingsPath, "~/s.json");
    EXPECT_EQ(options.hookPath, "h.sh");
    EXPECT_TRUE(options.yes);

    // A value-taking option consumes whatever follows; as the last word it sets nothing.
    ShipOptions trailing({"retention", "run", "--settings", "--yes", "--db"});
    EXPECT_EQ(trailing.positional, (std::vector<std::string>{"retention", "run"}));
    EXPECT_EQ(trailing.settingsPath, "--yes");
    EXPECT_FALSE(trailing.yes);
    EXPECT_EQ(trailing.databasePath, std::nullopt);
    EXPECT_TRUE(ShipOptions({"hook", "--yes"}).yes);
}

TEST_F(ShipCommandsTest, StatusLineForEachCase) {
    const fs::path elsewhere = root / "old" / "morrowlake-claude-hook.sh";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string out;
        int status;
    };
    const Case cases[] = {
        {"no settings file", [] {}, "not installed in " + settings.string() + "\n" + statusTail(), 0},
        {"other hooks only",
         [&] { writeFile(settings, R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"lint"}]}]}})"); },
         "not installed in " + settings.string() + "\n" + statusTail(), 0},
        {"installed", [&] { installer(script).install(); }, "installed → " + script.string() + "\n" + statusTail(), 0},
        {"pointing elsewhere", [&] { installer(elsewhere).install(); },
         "installed, but pointing at " + elsewhere.string() + "\n" + statusTail(), 0},
        {"two events missing",
         [&] {
             installer(script).install();
             json value = json::parse(readFile(settings));
             value["hooks"].erase("Stop");
             value["hooks"].erase("SessionEnd");
             writeFile(settings, value.dump());
         },
         "installed → " + script.string() + ", but missing Stop, SessionEnd\n" + statusTail(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(settings);
        c.arrange();
        for (const auto& words : {hook({}), hook({"status"})}) {
            CLIOutcome outcome = run(words);
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(outcome.out, c.out);
            EXPECT_EQ(outcome.err, "");
        }
    }

    // Unreadable: the reason alone, status 1, and the file is left as it was.
    writeFile(settings, "{\"hooks\": [");
    const std::string reason = installer(script).status().reason;
    ASSERT_FALSE(reason.empty());
    CLIOutcome unreadable = run(hook({"status"}));
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.out, "unreadable: " + reason + "\n");
    EXPECT_EQ(unreadable.err, "");
    EXPECT_EQ(readFile(settings), "{\"hooks\": [");
}

TEST_F(ShipCommandsTest, DiffShowsTheInstallAndNeverWrites) {
    CLIOutcome fresh = run(hook({"diff"}), "y\n");
    EXPECT_EQ(fresh.status, 0);
    EXPECT_EQ(fresh.out, installer(script).plannedChange(true).diff + "\n");
    EXPECT_NE(fresh.out.find("UserPromptSubmit"), std::string::npos);
    EXPECT_EQ(fresh.out.find("[y/N]"), std::string::npos);
    EXPECT_FALSE(fs::exists(settings));

    installer(script).install();
    const std::string installed = readFile(settings);
    const auto modified = fs::last_write_time(settings);
    CLIOutcome again = run(hook({"diff"}));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "(no change)\n");
    EXPECT_EQ(readFile(settings), installed);
    EXPECT_EQ(fs::last_write_time(settings), modified);
}

// Install and uninstall with every way of saying yes or no; a backup line only when the
// settings file existed before the write.
TEST_F(ShipCommandsTest, InstallAndUninstallAskUnlessTold) {
    const std::string question = "\nApply this to " + settings.string() + "? [y/N] ";
    const std::string other = R"({"model":"opus"})";
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string input;
        bool existing;
        bool applies;
    };
    const Case cases[] = {
        {"--yes, no file", {"--yes"}, "", false, true},
        {"-y, existing file", {"-y"}, "", true, true},
        {"YES with spaces", {}, " YES \n", true, true},
        {"y with tabs and CR LF", {}, "\ty\t\r\n", false, true},
        {"n", {}, "n\n", true, false},
        {"an empty line", {}, "\n", true, false},
        {"yess", {}, "yess\n", true, false},
        {"end of input", {}, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(settings);
        fs::remove(installer(script).backupURL());
        if (c.existing) writeFile(settings, other);
        const std::string before = c.existing ? other : "";
        std::vector<std::string> words{"install"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const std::string diff = installer(script).plannedChange(true).diff;

        CLIOutcome outcome = run(hook(words), c.input);
        const bool asked = c.extra.empty();
        std::string expected = diff + "\n" + (asked ? question : "");
        if (!c.applies) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, expected + "cancelled\n");
            EXPECT_EQ(fs::exists(settings), c.existing);
            if (c.existing) {
                EXPECT_EQ(readFile(settings), other);
            }
            EXPECT_FALSE(fs::exists(installer(script).backupURL()));
            continue;
        }
        expected += "installed\n";
        if (c.existing) expected += "backup: " + installer(script).backupURL().string() + "\n";
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, expected);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(installer(script).status(), ClaudeHookStatus::makeInstalled(script.string()));
        if (c.existing) {
            EXPECT_EQ(readFile(installer(script).backupURL()), before);
        }
        EXPECT_EQ(json::parse(readFile(settings)).value("model", ""), c.existing ? "opus" : "");
    }

    // Uninstall: the same diff-then-ask order, and the other settings stay.
    writeFile(settings, other);
    installer(script).install();
    const std::string diff = installer(script).plannedChange(false).diff;
    CLIOutcome declined = run(hook({"uninstall"}), "no\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_EQ(declined.out, diff + "\n" + question + "cancelled\n");
    EXPECT_TRUE(installer(script).status().isInstalled());

    CLIOutcome removed = run(hook({"uninstall"}), "Y\n");
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, diff + "\n" + question + "uninstalled\nbackup: " + installer(script).backupURL().string() + "\n");
    EXPECT_EQ(installer(script).status(), ClaudeHookStatus::makeNotInstalled());
    EXPECT_EQ(json::parse(readFile(settings)).value("model", ""), "opus");
}

// Claude Code runs the installed command itself: a script it could not run is refused with
// one line before anything is shown or written, asked for or not.
TEST_F(ShipCommandsTest, InstallRefusesAScriptThatIsNoExecutableFile) {
    fs::permissions(script, fs::perms(0644));
    writeFile(settings, R"({"model":"opus"})");
    for (const fs::path& given : {root / "no" / "such" / "script.sh", script, script.parent_path()}) {
        for (const std::vector<std::string>& extra : {std::vector<std::string>{"--yes"}, std::vector<std::string>{}}) {
            SCOPED_TRACE(given.string() + (extra.empty() ? " asked" : " --yes"));
            std::vector<std::string> words{"hook", "install", "--settings", settings.string(), "--hook", given.string()};
            words.insert(words.end(), extra.begin(), extra.end());
            CLIOutcome outcome = run(words, "y\n");
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, "No executable hook script at " + given.string() + ".\n");
            EXPECT_EQ(readFile(settings), R"({"model":"opus"})");
            EXPECT_FALSE(fs::exists(installer(given).backupURL()));
        }
    }
    // The same through the program, and with the script made executable it installs.
    const auto cli = cliEnvironment({{"HOME", home.string()}});
    CLIOutcome program = CLIProcess::run(
        {"hook", "install", "--yes", "--settings", settings.string(), "--hook", (root / "none.sh").string()}, cli);
    EXPECT_EQ(program.status, 1);
    EXPECT_EQ(program.err, "No executable hook script at " + (root / "none.sh").string() + ".\n");
    fs::permissions(script, fs::perms(0700));
    EXPECT_EQ(run(hook({"install", "--yes"})).status, 0);
    EXPECT_EQ(installer(script).status(), ClaudeHookStatus::makeInstalled(script.string()));
}

TEST_F(ShipCommandsTest, NothingToChangeNeverAsks) {
    CLIOutcome nothing = run(hook({"uninstall"}), "y\n");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "(no change)\n");
    EXPECT_FALSE(fs::exists(settings));

    // A file without our hook is not rewritten in another layout either.
    writeFile(settings, R"({"model":"opus"})");
    CLIOutcome untouched = run(hook({"uninstall"}), "y\n");
    EXPECT_EQ(untouched.status, 0);
    EXPECT_EQ(untouched.out, "(no change)\n");
    EXPECT_EQ(readFile(settings), R"({"model":"opus"})");
    EXPECT_FALSE(fs::exists(installer(script).backupURL()));

    installer(script).install();
    CLIOutcome already = run(hook({"install"}));
    EXPECT_EQ(already.status, 0);
    EXPECT_EQ(already.out, "(no change)\n");
}

TEST_F(ShipCommandsTest, ErrorsGoToStandardErrorAndUsageToStandardOutput) {
    // Settings that are not JSON: planning fails before anything is printed.
    writeFile(settings, "not json");
    for (const char* subcommand : {"diff", "install", "uninstall"}) {
        SCOPED_TRACE(subcommand);
        CLIOutcome outcome = run(hook({subcommand, "--yes"}));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err, "");
        EXPECT_EQ(outcome.err.back(), '\n');
        EXPECT_EQ(readFile(settings), "not json");
    }

    const std::string usage = CLIOptions::helpText("hook") + "\n";
    for (const auto& words : {hook({"nonsense"}), std::vector<std::string>{"other"}}) {
        CLIOutcome outcome = run(words);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, usage);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(ShipCommandsTest, TheInstallerDefaultsToTheUsersSettingsAndTheShippedScript) {
    std::istringstream in;
    std::ostringstream out, err;
    ShipCommands commands(*database, environment, in, out, err);
    ClaudeHookInstaller defaults = commands.installer(ShipOptions({"hook"}));
    EXPECT_EQ(defaults.settingsURL(), home / ".claude" / "settings.json");
    EXPECT_EQ(defaults.scriptURL(), ClaudeHookInstaller::bundledScriptURL());
    EXPECT_TRUE(defaults.verifiesLocation());

    ClaudeHookInstaller given = commands.installer(ShipOptions({"hook", "--settings", "~/c.json", "--hook", "~/h.sh"}));
    EXPECT_EQ(given.settingsURL(), home / "c.json");
    EXPECT_EQ(given.scriptURL(), home / "h.sh");
}

TEST_F(ShipCommandsTest, RefusesOnlyTheLiveDataFolder) {
    const fs::path live = home / ".local" / "share" / "Morrowlake";
    fs::create_directories(live);
    const fs::path link = root / "link";
    fs::create_directory_symlink(live, link);
    for (const fs::path& inside : {live / "morrowlake.sqlite", live, home / ".local/share/MORROWLAKE/x.sqlite",
                                   link / "morrowlake.sqlite"}) {
        SCOPED_TRACE(inside.string());
        EXPECT_EQ(ShipCommands::refuseTheLiveContainer(inside, "retention run", *database),
                  "refusing to write " + inside.string() +
                      " — that is the live container, which only Morrowlake writes.\nPoint retention run at a "
                      "throwaway directory.");
    }
    for (const fs::path& outside : {root / "copy" / "morrowlake.sqlite", home / ".local/share/Morrowlake2/x"}) {
        EXPECT_EQ(ShipCommands::refuseTheLiveContainer(outside, "demo-db", *database), std::nullopt);
    }
}

// The built program: its help, the status through the table, and a closed standard input
// that cancels.
TEST_F(ShipCommandsTest, TheProgramRunsTheHookCommands) {
    const auto cli = cliEnvironment({{"HOME", home.string()}});
    CLIOutcome help = CLIProcess::run({"hook", "--help"}, cli);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, CLIOptions::helpText("hook") + "\n");

    CLIOutcome status = CLIProcess::run(hook({}), cli);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "not installed in " + settings.string() + "\n" + statusTail());

    CLIOutcome closed = CLIProcess::run(hook({"install"}), cli);
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.out, installer(script).plannedChange(true).diff + "\n\nApply this to " + settings.string() +
                              "? [y/N] cancelled\n");
    EXPECT_EQ(closed.err, "");
    EXPECT_FALSE(fs::exists(settings));

    CLIOutcome yes = CLIProcess::run(hook({"install", "-y"}), cli);
    EXPECT_EQ(yes.status, 0);
    EXPECT_EQ(installer(script).status(), ClaudeHookStatus::makeInstalled(script.string()));

    // Without --settings: the Claude Code settings in the home folder.
    CLIOutcome own = CLIProcess::run({"hook", "status", "--hook", script.string()}, cli);
    EXPECT_EQ(own.out, "not installed in " + (home / ".claude" / "settings.json").string() + "\n" + statusTail());
}


// A throwaway data folder: an encrypted database with its key file, events on each of the last
// 50 days (one session start and one window each) and change rows of a watched folder.
class RetentionCommandTest : public ShipCommandsTest {
protected:
    void SetUp() override {
        ShipCommandsTest::SetUp();
        fixture = root / "fixture";
        live = home / ".local" / "share" / "Morrowlake";
        code = tree.path() / "code";
        gone = tree.path() / "gone";
        fs::create_directories(fixture);
        fs::create_directories(live);
        fs::create_directories(code);
        fs::create_directories(gone);

        std::shared_ptr<Database> db = database->openForWriting(fixture / "morrowlake.sqlite", "fixture");
        const Calendar calendar = Calendar::current();
        EventStore events(db, SystemClock::shared(), calendar);
        ChangeStore changes(db, calendar);
        now = unixSeconds(SystemClock::shared()->now());
        for (int offset = 1; offset <= 50; ++offset) {
            const int64_t at = noon(offset);
            events.insert(Event{{}, at, EventKind::session, EventSource::session, "active_start",
                                R"({"reason":"launch"})", at, 1});
            events.insert(Event{{}, at + 60, EventKind::window, "window", "com.example.editor",
                                R"({"title":"main.c"})", at + 600, 30});
        }
        // Yesterday: a file of a folder that is gone and one of a worktree that is gone.
        changeDay = dayKey(1);
        changes.record(gone.string(), "a.txt", noon(1), false, 1, 0, 0, ChangeFlags());
        changes.record(code.string(), "repo/.claude/worktrees/feature/src/a.c", noon(1), false, 1, 0, 0,
                       ChangeFlags());
        changes.record(code.string(), "top.txt", noon(1), false, 1, 0, 0, ChangeFlags());
        db.reset();
        fs::remove_all(gone);
    }

    // Calendar days, not multiples of 86400 s, so a day change of the clock or a DST shift
    // within the last 50 days moves no row into another day.
    std::string dayKey(int daysAgo) const {
        const Calendar calendar = Calendar::current();
        return *LocalDay::dayKey(-daysAgo, LocalDay::dayKey(instantFromUnixSeconds(static_cast<double>(now)), calendar),
                                 calendar);
    }
    int64_t noon(int daysAgo) const {
        return unixSeconds(*LocalDay::date(dayKey(daysAgo), Calendar::current())) + 12 * 3600;
    }

    // A copy of the fixture folder, as the command asks for.
    fs::path copy(const std::string& name) {
        const fs::path folder = root / name;
        fs::copy(fixture, folder, fs::copy_options::recursive);
        return folder / "morrowlake.sqlite";
    }

    std::map<std::string, std::string> cli() const {
        return cliEnvironment({{"HOME", home.string()}});
    }

    testing::NonTemporaryDirectory tree;
    fs::path fixture, live, code, gone;
    std::string changeDay;
    int64_t now = 0;
};

TEST_F(RetentionCommandTest, UsageCasesGiveTwoOnStandardOutput) {
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    const std::string usage = "usage: morrowlake-cli retention run|sweep --db PATH\n";
    const std::vector<Case> cases{
        {{"retention"}, usage},
        {{"retention", "purge", "--db", "x.sqlite"}, usage},
        {{"retention", "--db", "x.sqlite"}, usage},
        {{"retention", "run"}, "retention run needs --db PATH (a copy; it deletes rows)\n"},
        {{"retention", "sweep", "--db"}, "retention sweep needs --db PATH (a copy; it deletes rows)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : "alone");
        const CLIOutcome outcome = run(c.words);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_FALSE(fs::exists(root / "x.sqlite"));
    // The same through the program's table.
    const CLIOutcome program = CLIProcess::run({"retention"}, cli());
    EXPECT_EQ(program.status, 2);
    EXPECT_EQ(program.out, usage);
}

TEST_F(RetentionCommandTest, TheLiveFolderIsRefusedBeforeAnythingOpens) {
    for (const std::string subcommand : {"run", "sweep"}) {
        const fs::path target = live / "morrowlake.sqlite";
        const CLIOutcome outcome = CLIProcess::run({"retention", subcommand, "--db", target.string()}, cli());
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "refusing to write " + target.string() +
                                   " — that is the live container, which only Morrowlake writes.\nPoint retention " +
                                   subcommand + " at a throwaway directory.\n");
        // No database, no key file, nothing.
        EXPECT_TRUE(testing::folderEntries(live).empty());
    }
    // Below the live folder, too.
    const fs::path nested = live / "copies" / "old.sqlite";
    const CLIOutcome outcome = run({"retention", "run", "--db", nested.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("Point retention run at a throwaway directory."), std::string::npos);
    EXPECT_TRUE(testing::folderEntries(live).empty());
}

// A path with no database: one line, status 1, and neither a database nor a key appears.
TEST_F(RetentionCommandTest, NoDatabaseAtThePathCreatesNothing) {
    const fs::path empty = root / "empty";
    fs::create_directories(empty);
    writeFile(empty / "settings.json", R"({"roots":[]})");
    // A folder is no database either.
    for (const fs::path& target : {empty / "morrowlake.sqlite", empty, root / "absent" / "morrowlake.sqlite"}) {
        for (const std::string subcommand : {"run", "sweep"}) {
            SCOPED_TRACE(target.string() + " " + subcommand);
            const CLIOutcome outcome = CLIProcess::run({"retention", subcommand, "--db", target.string()}, cli());
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, "No database at " + target.string() + ". Point --db at a copy of one.\n");
            EXPECT_EQ(testing::folderEntries(empty), std::set<std::string>{"settings.json"});
            EXPECT_EQ(readFile(empty / "settings.json"), R"({"roots":[]})");
            EXPECT_FALSE(fs::exists(root / "absent"));
        }
    }
}

TEST_F(RetentionCommandTest, RunPrintsTheSummaryOfThePass) {
    const fs::path target = copy("run");
    const CLIOutcome outcome = CLIProcess::run({"retention", "run", "--db", target.string()}, cli());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // Every day gets its records first, so days 15 to 50 go with both their events; no warning.
    std::istringstream lines(outcome.out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 1u) << outcome.out;
    EXPECT_NE(printed[0].find(" · purged 36 day(s), 72 event(s) · "), std::string::npos) << printed[0];
    EXPECT_NE(printed[0].find("dropped 1 row(s) of 1 folder(s) that are gone"), std::string::npos);

    // The fixture itself is untouched; the copy kept its key and lost the rows.
    std::shared_ptr<Database> original = database->openForWriting(fixture / "morrowlake.sqlite", "check");
    EXPECT_EQ(EventStore(original, SystemClock::shared(), Calendar::current()).count(), 100);
    std::shared_ptr<Database> copied = database->openForWriting(target, "check");
    EXPECT_EQ(EventStore(copied, SystemClock::shared(), Calendar::current()).count(), 28);
}

TEST_F(RetentionCommandTest, RunPrintsTheWarningsOfThePass) {
    const fs::path target = copy("warnings");
    // Statistics that cannot be written: every day counts as lacking its records, so only the
    // 45-day fallback purges, and the warning names those days.
    database->openForWriting(target, "check")->write([](Connection& db) {
        db.execute("CREATE TRIGGER no_stats BEFORE INSERT ON days BEGIN SELECT RAISE(ABORT, 'full'); END");
    });
    const CLIOutcome outcome = CLIProcess::run({"retention", "run", "--db", target.string()}, cli());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> purged;
    for (int offset = 50; offset >= 46; --offset) purged.push_back(dayKey(offset));
    std::istringstream lines(outcome.out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 2u) << outcome.out;
    EXPECT_NE(printed[0].find(" · purged 5 day(s), 10 event(s) · 5 without a digest · "), std::string::npos)
        << printed[0];
    EXPECT_EQ(printed[1], "  ! Purged after 45 days without everything derived from them: " + purged[0] + ", " +
                              purged[1] + ", " + purged[2] + ", " + purged[3] + ", " + purged[4] + ".");
    std::shared_ptr<Database> copied = database->openForWriting(target, "check");
    EXPECT_EQ(EventStore(copied, SystemClock::shared(), Calendar::current()).count(), 90);
}

TEST_F(RetentionCommandTest, SweepPrintsItsLinesWithNineCharacterPrefixes) {
    const fs::path target = copy("sweep");
    const CLIOutcome outcome = CLIProcess::run({"retention", "sweep", "--db", target.string()}, cli());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::string worktree = (code / "repo/.claude/worktrees/feature").string();
    std::istringstream lines(outcome.out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_GE(printed.size(), 4u) << outcome.out;
    EXPECT_NE(printed[0].find("1 row(s) of 1 folder(s) that are gone"), std::string::npos) << printed[0];
    EXPECT_EQ(printed[1], "  swept  " + worktree);
    EXPECT_EQ(printed[2], "  gone   " + gone.string());
    // No day had its places yet: every day with rows is rebuilt, the one with changes too.
    const std::vector<std::string> places(printed.begin() + 3, printed.end());
    for (const std::string& line : places) EXPECT_TRUE(line.starts_with("  places ")) << line;
    EXPECT_NE(std::find(places.begin(), places.end(), "  places " + changeDay), places.end());

    // Swept once, nothing is left: only the summary line.
    const CLIOutcome again = CLIProcess::run({"retention", "sweep", "--db", target.string()}, cli());
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "nothing to sweep\n");
}

TEST_F(RetentionCommandTest, AKeyThatDoesNotFitIsRefusedNotSetAside) {
    const fs::path target = copy("wrongkey");
    // Another folder's key file: the database cannot be opened with it.
    const fs::path other = root / "other";
    fs::create_directories(other);
    database->openForWriting(other / "morrowlake.sqlite", "other").reset();
    fs::copy_file(other / "database.key", target.parent_path() / "database.key",
                  fs::copy_options::overwrite_existing);
    const std::set<std::string> before = testing::folderEntries(target.parent_path());

    const CLIOutcome outcome = run({"retention", "run", "--db", target.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(outcome.err.empty());
    EXPECT_EQ(testing::folderEntries(target.parent_path()), before);
}

}  // namespace
}  // namespace morrowlake
