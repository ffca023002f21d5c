#include "CLI/CLIEntry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include <sqlite3.h>

#include "CLI/CLIFormat.hpp"
#include "Access/MCPTools.hpp"
#include "Access/OpenAPIDocument.hpp"
#include "App/Startup/LoginItem.hpp"
#include "CLI/Commands/AccessCommands.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/MacWords.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::MemoryDatabaseKeyStore;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

DayRecord dayRecord(std::string date, DayStatus status, int64_t minutes, std::optional<std::string> model = {}) {
    DayRecord record;
    record.date = std::move(date);
    record.status = status;
    record.activeMinutes = minutes;
    record.model = std::move(model);
    return record;
}

std::map<std::string, std::string> folderSnapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    }
    return files;
}

class CLIEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        live = home / ".local" / "share" / "Morrowlake";
        throwaway = root / "throwaway";
        fs::create_directories(live);
        fs::create_directories(throwaway);
        homeVariable.emplace("HOME", home.c_str());
    }

    // One in-process run over the fixture's environment; the live key store counts reads.
    CLIOutcome run(const std::vector<std::string>& words, Environment extra = {}) {
        Environment environment{{"HOME", home.string()}};
        for (auto& [name, value] : extra) environment[name] = value;
        auto database = std::make_shared<CLIDatabase>(
            environment,
            [this] {
                ++keychainReads;
                return std::make_unique<MemoryDatabaseKeyStore>();
            },
            SystemClock::shared());
        std::ostringstream out, err;
        CLIEntry entry(environment, out, err, database);
        int status = entry.run(words);
        return {status, out.str(), err.str()};
    }

    // A throwaway database with the schema, plaintext, and a few day records.
    fs::path daysDatabase() {
        const fs::path file = throwaway / "morrowlake.sqlite";
        auto database = Database::open(file, std::nullopt);
        DayStore store(database, SystemClock::shared());
        store.setActiveMinutes(90, "2026-03-01");
        store.setActiveMinutes(45, "2026-03-03");
        store.markDone("2026-03-02", DayDigest{}, "model-a", 120, std::nullopt);
        return file;
    }

    std::string liveRefusal(const std::string& command) const {
        return std::string(CLIDatabase::Failure::liveContainer(command).what()) + "\n";
    }

    TemporaryDirectory dir;
    fs::path root, home, live, throwaway;
    int keychainReads = 0;
    // Options expand "~" with this process's HOME.
    std::optional<testing::ScopedEnvironment> homeVariable;
};

TEST_F(CLIEntryTest, WordsToStatusAndStreams) {
    const std::string whole = CLIOptions::helpText("") + "\n";
    const std::string access = CLIOptions::helpText("access") + "\n";
    const std::string usage = CLIOptions::generalSection() + "\n";
    const std::string sqlUsage = std::string(CLIEntry::sqlUsage) + "\n";
    const fs::path defaultDatabase = live / "morrowlake.sqlite";
    writeFile(defaultDatabase, "");  // a default database exists: `debug sql` still wants --db
    const fs::path cwd = fs::current_path();

    struct Case {
        const char* name;
        std::vector<std::string> words;
        int status;
        std::string out;
        std::string err;
        Environment extra = {};
    };
    const Case cases[] = {
        {"no words", {}, 0, whole, ""},
        {"help", {"help"}, 0, whole, ""},
        {"--help", {"--help"}, 0, whole, ""},
        {"-h", {"-h"}, 0, whole, ""},
        {"--help with debug", {"--help", "debug"}, 0, whole, ""},
        {"help mcp", {"help", "mcp"}, 0, access, ""},
        {"access --help", {"access", "--help"}, 0, access, ""},
        {"help places", {"help", "places"}, 0, CLIOptions::helpText("places") + "\n", ""},
        {"help before an unknown command", {"nonsense", "-h"}, 0, whole, ""},
        {"an unknown debug subcommand", {"debug", "nonsense"}, 2, "", "Unknown command “debug nonsense”.\n" + usage},
        {"debug alone", {"debug"}, 2, "", "morrowlake-cli debug needs a subcommand.\n" + usage},
        {"db alone", {"db"}, 2, "", "morrowlake-cli db needs a subcommand.\n" + usage},
        {"an unknown command", {"frobnicate"}, 2, "", "Unknown command “frobnicate”.\n" + usage},
        {"words match exactly", {"Debug", "days"}, 2, "", "Unknown command “Debug days”.\n" + usage},
        {"a late --relaunch-after", {"debug", "--relaunch-after", "42", "/x/morrowlake"}, 2, "",
         "Unknown command “debug --relaunch-after”.\n" + usage},
        {"db path", {"db", "path"}, 0, defaultDatabase.string() + "\n", ""},
        {"db path follows MORROWLAKE_HOME", {"db", "path"}, 0, (root / "m" / "morrowlake.sqlite").string() + "\n", "",
         {{"MORROWLAKE_HOME", (root / "m").string()}}},
        {"db path with --db", {"db", "path", "--db", "~/x.sqlite"}, 0, (home / "x.sqlite").string() + "\n", "",
         {{"MORROWLAKE_HOME", (root / "m").string()}}},
        {"--db --follow names a file", {"db", "path", "--db", "--follow"}, 0, (cwd / "--follow").string() + "\n", ""},
        {"sql without --db", {"debug", "sql", "SELECT 1"}, 1, "", sqlUsage},
        {"sql without a statement", {"debug", "sql", "--db", (throwaway / "x.sqlite").string()}, 1, "", sqlUsage},
        {"sql with an empty statement", {"debug", "sql", "", "--db", (throwaway / "x.sqlite").string()}, 1, "",
         sqlUsage},
        {"sql with white space only", {"debug", "sql", " \n ", "--db", (throwaway / "x.sqlite").string()}, 1, "",
         sqlUsage},
        {"days on a missing database", {"debug", "days", "--db", (throwaway / "none.sqlite").string()}, 1, "",
         "No database at " + (throwaway / "none.sqlite").string() +
             ". Point MORROWLAKE_HOME at a throwaway container, or pass --db PATH.\n"},
        {"days on the live database by default", {"debug", "days"}, 1, "", liveRefusal("morrowlake-cli debug days")},
        {"sql on the live database", {"debug", "sql", "SELECT 1", "--db", defaultDatabase.string()}, 1, "",
         liveRefusal("debug sql")},
        {"sql writing on the live database", {"debug", "sql", "DELETE FROM events", "--db", defaultDatabase.string()},
         1, "", liveRefusal("debug sql")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLIOutcome outcome = run(c.words, c.extra);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
    EXPECT_EQ(keychainReads, 0);
    EXPECT_EQ(readFile(defaultDatabase), "");
    EXPECT_FALSE(fs::exists(throwaway / "x.sqlite"));
}

TEST_F(CLIEntryTest, DebugDaysListsTheNewestOldestFirst) {
    const std::string file = daysDatabase().string();
    const DayRecord first = dayRecord("2026-03-01", DayStatus::pending, 90);
    const DayRecord second = dayRecord("2026-03-02", DayStatus::done, 120, "model-a");
    const DayRecord third = dayRecord("2026-03-03", DayStatus::pending, 45);
    auto lines = [](std::initializer_list<const DayRecord*> records) {
        std::string text;
        for (const DayRecord* record : records) text += CLIFormat::line(*record) + "\n";
        return text;
    };
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, lines({&first, &second, &third})},
        {{"--last", "2"}, lines({&second, &third})},
        {{"-n", "1"}, lines({&third})},
    };
    for (const auto& [options, expected] : cases) {
        std::vector<std::string> words{"debug", "days", "--db", file};
        words.insert(words.end(), options.begin(), options.end());
        CLIOutcome outcome = run(words);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, expected);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(CLIEntryTest, DebugDaysOnAnEmptyTableAndOnFilesItCannotOpen) {
    const fs::path empty = throwaway / "empty" / "morrowlake.sqlite";
    fs::create_directories(empty.parent_path());
    Database::open(empty, std::nullopt);
    CLIOutcome outcome = run({"debug", "days", "--db", empty.string()});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "No stored day records yet.\n");

    // An encrypted database with the wrong key file: the opening's own error.
    const fs::path locked = throwaway / "locked" / "morrowlake.sqlite";
    fs::create_directories(locked.parent_path());
    Database::open(locked, DatabaseKey::random());
    writeFile(locked.parent_path() / ContainerKeyFile::fileName, DatabaseKey::random().hex());
    outcome = run({"debug", "days", "--db", locked.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, std::string(CLIDatabase::Failure::keyDoesNotOpen(locked).what()) + "\n");
    EXPECT_NE(outcome.err.find("The stored key does not open " + locked.string()), std::string::npos);

    // Without its key file, and with a key file that holds no key: the key choice's own texts.
    fs::remove(locked.parent_path() / ContainerKeyFile::fileName);
    outcome = run({"debug", "days", "--db", locked.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, std::string(CLIDatabase::Failure::noKey(locked).what()) + "\n");
    writeFile(locked.parent_path() / ContainerKeyFile::fileName, "not a key");
    outcome = run({"debug", "days", "--db", locked.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "The database key file " + (locked.parent_path() / "database.key").string() +
                               " cannot be read or does not hold a valid key.\n");

    // A plaintext database without the table: the read fails after the open, through `fail`.
    const fs::path bare = throwaway / "bare.sqlite";
    Connection::open(bare, std::nullopt, Connection::Access::readWrite)->execute("CREATE TABLE t(x)");
    outcome = run({"debug", "days", "--db", bare.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("no such table: days"), std::string::npos) << outcome.err;
}

TEST_F(CLIEntryTest, DateOptionMustNameACalendarDay) {
    EXPECT_EQ(CLIEntry::dayKey(std::string("2024-02-29")), "2024-02-29");
    for (const char* typo : {"2024-02-30", "2024-2-3", "yesterday", ""}) {
        try {
            CLIEntry::dayKey(std::string(typo));
            ADD_FAILURE() << typo;
        } catch (const CLIExit& exit) {
            EXPECT_EQ(exit.status, 2);
            EXPECT_EQ(exit.message, std::string("Not a day: ") + typo + " (use YYYY-MM-DD).");
        }
    }
    EXPECT_TRUE(DayStore::isDayKey(CLIEntry::dayKey(std::nullopt)));
}

// The built program against a live folder made of fixture files: every database command is
// refused before a key store is touched (there is no session bus, so a keyring read would show
// as another error), and not one byte of the folder changes.
TEST_F(CLIEntryTest, TheProgramRefusesTheLiveFolderAndLeavesItByteIdentical) {
    const fs::path xdg = root / "xdg";
    const fs::path xdgLive = xdg / "Morrowlake";
    for (const fs::path& folder : {live, xdgLive}) {
        fs::create_directories(folder);
        Database::open(folder / "morrowlake.sqlite", DatabaseKey::random());
        writeFile(folder / "settings.json", "{}");
    }
    fs::create_directories(live / "sub");
    Connection::open(live / "sub" / "morrowlake.sqlite", std::nullopt, Connection::Access::readWrite)
        ->execute("CREATE TABLE t(x)");
    fs::create_directory_symlink(live, throwaway / "link");
    const auto before = folderSnapshot(live);
    const auto xdgBefore = folderSnapshot(xdgLive);

    const std::map<std::string, std::string> onHome{{"HOME", home.string()}};
    const std::map<std::string, std::string> onXDG{{"HOME", home.string()}, {"XDG_DATA_HOME", xdg.string()}};
    const std::string liveFile = (live / "morrowlake.sqlite").string();
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::map<std::string, std::string> environment;
        std::string command;
    };
    const Case cases[] = {
        {"the default database", {"debug", "days"}, onHome, "morrowlake-cli debug days"},
        {"--db on it", {"debug", "days", "--db", liveFile}, onHome, "morrowlake-cli debug days"},
        {"another letter case",
         {"debug", "sql", "VACUUM", "--db", (home / ".local" / "share" / "morrowlake" / "morrowlake.sqlite").string()},
         onHome, "debug sql"},
        {"through a link", {"debug", "days", "--db", (throwaway / "link" / "morrowlake.sqlite").string()}, onHome,
         "morrowlake-cli debug days"},
        {"MORROWLAKE_HOME inside it", {"debug", "days"},
         {{"HOME", home.string()}, {"MORROWLAKE_HOME", (live / "sub").string()}}, "morrowlake-cli debug days"},
        {"the XDG data folder", {"debug", "days"}, onXDG, "morrowlake-cli debug days"},
        {"sql reading", {"debug", "sql", "SELECT count(*) FROM events", "--db", liveFile}, onHome, "debug sql"},
        {"sql writing", {"debug", "sql", "DELETE FROM events", "--db", liveFile}, onHome, "debug sql"},
        {"sql writing a plaintext database below it",
         {"debug", "sql", "PRAGMA user_version = 7", "--db", (live / "sub" / "morrowlake.sqlite").string()}, onHome,
         "debug sql"},
        {"sql writing on the XDG folder",
         {"debug", "sql", "DROP TABLE events", "--db", (xdgLive / "morrowlake.sqlite").string()}, onXDG,
         "debug sql"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLIOutcome outcome = CLIProcess::run(c.words, cliEnvironment(c.environment));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, liveRefusal(c.command));
    }
    EXPECT_EQ(folderSnapshot(live), before);
    EXPECT_EQ(folderSnapshot(xdgLive), xdgBefore);
}

// Each mistake a newcomer makes is named in one line on standard error, followed by the usage
// where the command prints it, with status 2; nothing in the data folder changes.
TEST_F(CLIEntryTest, MistakesAreNamedThenTheUsageFollowsWithStatusTwo) {
    const fs::path demo = throwaway / "demo";
    const auto environment = cliEnvironment(
        {{"HOME", home.string()}, {"MORROWLAKE_HOME", demo.string()}, {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}});
    ASSERT_EQ(CLIProcess::run({"demo-db", demo.string(), "--weeks", "1"}, environment).status, 0);
    const auto before = folderSnapshot(demo);

    const std::string general = CLIOptions::generalSection() + "\n";
    const std::string places = CLIOptions::helpText("places") + "\n";
    const std::string access = CLIOptions::helpText("access") + "\n";
    const std::string query = std::string(AccessCommands::queryUsage) + "\n";
    const std::string demoUsage = std::string(CLIEntry::demoDatabaseUsage) + "\n";
    const std::string other = (throwaway / "other").string();
    struct Case {
        std::vector<std::string> words;
        std::string line;
        std::string usage;
        bool usageToOutput = false;
    };
    const std::vector<Case> cases = {
        {{"frobnicate"}, "Unknown command “frobnicate”.", general},
        {{"debug", "frob"}, "Unknown command “debug frob”.", general},
        {{"places", "--tree", "foo"}, "--tree must be one of changes, attention, websites, agents, got “foo”.", places,
         true},
        {{"places", "--date"}, "--date needs a value: a day as YYYY-MM-DD.", places, true},
        {{"places", "--range", "year"}, "--range must be one of day, week, 4weeks, quarter, got “year”.", places, true},
        {{"places", "--date", "2026-13-45"}, "--date must be a day as YYYY-MM-DD, got “2026-13-45”.", places, true},
        {{"places", "frob"}, "Unknown command “places frob”.", places, true},
        {{"debug", "events", "--last", "abc"}, "--last must be a whole number of 1 or more, got “abc”.", general},
        {{"debug", "events", "--last", "-5"}, "--last must be a whole number of 1 or more, got “-5”.", general},
        {{"debug", "events", "--bogus"}, "morrowlake-cli debug events has no option “--bogus”.", general},
        {{"debug", "events", "--date", "2026-01-01"}, "morrowlake-cli debug events has no option “--date”.", general},
        {{"debug", "wifi", "--date", "yesterday"}, "--date must be a day as YYYY-MM-DD, got “yesterday”.", general},
        {{"access", "status", "--nope"}, "morrowlake-cli access status has no option “--nope”.", access},
        {{"access", "query", "places", "[1]"}, "The arguments must be a JSON object, got [1].", query},
        {{"access", "query", "places", R"({"range":7})"}, "`range` must be text, got 7.", query},
        {{"access", "query", "places", R"({"foo":1})"},
         "`foo` is not an argument of morrowlake_places; it takes date, explain, from, range, to, tree.", query},
        {{"demo-db", other, "--seed", "-1"}, "--seed must be a whole number from 0 to 18446744073709551615, got “-1”.",
         demoUsage},
        {{"demo-db", other, "--weeks", "100000"}, "--weeks must be a whole number from 1 to 520, got “100000”.",
         demoUsage},
        {{"demo-db", other, "--weeks"}, "--weeks needs a value: a whole number from 1 to 520.", demoUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        CLIOutcome outcome = CLIProcess::run(c.words, environment);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.line + "\n" + (c.usageToOutput ? "" : c.usage));
        EXPECT_EQ(outcome.out, c.usageToOutput ? c.usage : "");
    }
    EXPECT_EQ(folderSnapshot(demo), before);
    EXPECT_FALSE(fs::exists(other));

    // What the tool does take still runs: a websites tree, a free text that starts with "-".
    CLIOutcome websites = CLIProcess::run({"places", "--tree", "websites", "--range", "week"}, environment);
    EXPECT_EQ(websites.status, 0) << websites.err;
    EXPECT_NE(websites.out.find("WEBSITES"), std::string::npos) << websites.out;
    CLIOutcome comment =
        CLIProcess::run({"debug", "sql", "-- a comment\nSELECT 1", "--db", (demo / "morrowlake.sqlite").string()},
                        environment);
    EXPECT_EQ(comment.status, 0) << comment.err;
    EXPECT_EQ(comment.out, "1\n");
}

// A damaged page makes the database layer log; the person at the terminal reads one sentence,
// never a record in the journal's format, whether or not a journal listens.
TEST_F(CLIEntryTest, ItsLogNeverReachesStandardError) {
    const fs::path demo = throwaway / "damaged";
    auto environment = cliEnvironment(
        {{"HOME", home.string()}, {"MORROWLAKE_HOME", demo.string()}, {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}});
    ASSERT_EQ(CLIProcess::run({"demo-db", demo.string(), "--weeks", "1"}, environment).status, 0);
    {
        std::fstream file(demo / "morrowlake.sqlite", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 50 + 100);
        file.write(std::string(64, '\0').data(), 64);
    }
    environment.erase("MORROWLAKE_LOG_LEVEL");
    CLIOutcome outcome = CLIProcess::run({"debug", "status"}, environment);
    EXPECT_EQ(outcome.status, 1);
    // Where the damage is met (opening, or a later read) decides whether the file is named.
    const std::string sentence = *DatabaseError::sentence(SQLITE_CORRUPT) + " (database disk image is malformed)\n";
    EXPECT_TRUE(outcome.err == sentence ||
                outcome.err == "Could not open " + (demo / "morrowlake.sqlite").string() + ": " + sentence)
        << outcome.err;
}

// Every text a person or an AI client reads from the tool, over a demonstration folder with
// access on: the help of every command, the commands' output and refusals, every MCP tool's
// description and error, the OpenAPI documents, the diagnostic report and the desktop entry.
// None names the other desktop's computer or its parts (testing::macWords).
TEST_F(CLIEntryTest, NoOutputNamesTheMacOrItsParts) {
    const fs::path demo = throwaway / "demo";
    const std::string db = (demo / "morrowlake.sqlite").string();
    const auto environment = cliEnvironment(
        {{"HOME", home.string()}, {"MORROWLAKE_HOME", demo.string()}, {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}});
    // What was read, and where.
    std::vector<std::pair<std::string, std::string>> read;
    std::set<std::vector<std::string>> asked;
    auto run = [&](const std::vector<std::string>& words) {
        if (!asked.insert(words).second) return CLIOutcome{};
        CLIOutcome outcome = CLIProcess::run(words, environment);
        std::string where = "morrowlake-cli";
        for (const std::string& word : words) where += " " + word;
        read.emplace_back(where, outcome.out + outcome.err);
        return outcome;
    };
    ASSERT_EQ(run({"demo-db", demo.string(), "--weeks", "2"}).status, 0);
    ASSERT_EQ(run({"debug", "sql",
                   "INSERT OR REPLACE INTO access_consent (id, settings_json, updated_at) VALUES (1, "
                   "'{\"digests\":true,\"enabled\":true,\"httpEnabled\":true,\"httpPort\":47615,\"places\":true,"
                   "\"rawEvents\":true,\"stats\":true}', 0)",
                   "--db", db})
                  .status,
              0);
    const std::string day = run({"debug", "sql", "SELECT max(date) FROM day_places", "--db", db}).out.substr(0, 10);
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {}, {"help", "places"}, {"help", "access"}, {"help", "hook"}, {"db", "path"},
             {"debug", "events"}, {"debug", "changes"}, {"debug", "status"}, {"debug", "days"}, {"debug", "tail"},
             {"debug", "wifi", "--date", day}, {"debug", "devices", "--date", day}, {"debug", "power", "--date", day},
             {"debug", "vpn", "--date", day}, {"debug", "report"}, {"debug", "ignore", "Quarterly plan"},
             {"places", "--range", "week"}, {"places", "explain", "--date", day}, {"places", "--tree", "websites"},
             {"access", "status"}, {"access", "tools"}, {"hook", "status"},
             // Refusals and mistakes are read too.
             {"debug", "days", "--db", (live / "morrowlake.sqlite").string()}, {"frobnicate"},
             {"access", "query", "places", R"({"range":7})"}}) {
        run(words);
    }
    for (const CLICommand& command : CLIEntry::table()) {
        std::vector<std::string> words{"help"};
        if (!command.command.empty()) words.push_back(command.command);
        run(words);
        if (command.command.empty() || command.command == "help") continue;
        words.erase(words.begin());
        if (command.subcommand) words.push_back(*command.subcommand);
        words.push_back("--help");
        run(words);
        // A mistake is answered with the command's usage.
        words.back() = "--no-such-option";
        run(words);
    }
    const std::string dated = R"({"date":")" + day + R"("})";
    std::string session = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})" "\n"
                          R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})" "\n";
    int id = 2;
    for (const MCPTool& tool : MCPTools::all()) {
        const std::string arguments = tool.name == "morrowlake_day_lanes" || tool.name == "morrowlake_get_day" ? dated
                                      : tool.name == "morrowlake_get_thread"                              ? R"({"thread_id":"abcdefgh"})"
                                      : tool.name == "morrowlake_search"                                  ? R"({"q":"plan"})"
                                                                                                          : "{}";
        run({"access", "query", tool.name, arguments});
        session += R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) + R"(,"method":"tools/call","params":{"name":")" +
                   tool.name + R"(","arguments":)" + arguments + "}}\n";
    }
    // Mistakes an AI client makes: an unknown tool, arguments of the wrong kind, a bad date.
    for (const std::string& call :
         {std::string(R"({"name":"morrowlake_no_such_tool","arguments":{}})"),
          std::string(R"({"name":"morrowlake_get_day","arguments":{"date":"yesterday"}})"),
          std::string(R"({"name":"morrowlake_get_day","arguments":{"date":7}})"),
          std::string(R"({"name":"morrowlake_search","arguments":{}})"),
          std::string(R"({"name":"morrowlake_get_thread","arguments":{"thread_id":"nothing-here"}})")}) {
        session += R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) + R"(,"method":"tools/call","params":)" + call +
                   "}\n";
    }
    session += R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) + R"(,"method":"no/such/method"})" "\n";
    CLIProcess mcp({"mcp"}, environment, {}, true);
    mcp.send(session);
    CLIOutcome served = mcp.finish();
    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_EQ(std::count(served.out.begin(), served.out.end(), '\n'), id) << served.out.substr(0, 2000);
    read.emplace_back("the MCP session", served.out + served.err);

    ExternalAccessSettings everyScope;
    everyScope.enabled = true;
    everyScope.httpEnabled = true;
    for (const auto& [name, settings] : {std::pair{"all scopes", everyScope}, std::pair{"access off", ExternalAccessSettings{}}})
        read.emplace_back(std::string("the OpenAPI document, ") + name,
                          OpenAPIDocument::make(ExternalAccessSettings::defaultHTTPPort, settings).encoded(true));
    read.emplace_back("the desktop entry", LoginItem::desktopEntry("/usr/bin/morrowlake"));

    size_t total = 0;
    for (const auto& [where, text] : read) {
        total += text.size();
        const std::vector<std::string> words = testing::macWordsIn(text);
        if (words.empty()) continue;
        std::string lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            if (!testing::macWordsIn(line).empty()) lines += "\n    " + line.substr(0, 400);
        ADD_FAILURE() << where << " says " << words.front() << ":" << lines;
    }
    EXPECT_GT(total, 100'000u);  // the run read real answers
}

TEST_F(CLIEntryTest, TheProgramEndsWithTheStatusOfItsCommand) {
    const auto environment = cliEnvironment({{"HOME", home.string()}});
    CLIOutcome help = CLIProcess::run({}, environment);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, CLIOptions::helpText("") + "\n");
    EXPECT_EQ(help.err, "");

    CLIOutcome unknown = CLIProcess::run({"debug", "nonsense"}, environment);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "Unknown command “debug nonsense”.\n" + CLIOptions::generalSection() + "\n");

    CLIOutcome path = CLIProcess::run({"db", "path"}, environment);
    EXPECT_EQ(path.status, 0);
    EXPECT_EQ(path.out, (live / "morrowlake.sqlite").string() + "\n");

    const std::string file = daysDatabase().string();
    CLIOutcome days = CLIProcess::run({"debug", "days", "--db", file, "--last", "1"}, environment);
    EXPECT_EQ(days.status, 0);
    EXPECT_EQ(days.out, CLIFormat::line(dayRecord("2026-03-03", DayStatus::pending, 45)) + "\n");

    CLIOutcome sql = CLIProcess::run({"debug", "sql", "SELECT date FROM days ORDER BY date", "--db", file}, environment);
    EXPECT_EQ(sql.status, 0);
    EXPECT_EQ(sql.out, "2026-03-01\n2026-03-02\n2026-03-03\n");
    EXPECT_EQ(sql.err, "");

    // A writing statement gives the plaintext file its key file; the debug commands then read
    // it with that key.
    CLIOutcome write = CLIProcess::run({"debug", "sql", "DELETE FROM days WHERE date < '2026-03-03'", "--db", file},
                                       environment);
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.err, "");
    EXPECT_TRUE(fs::exists(throwaway / ContainerKeyFile::fileName));
    days = CLIProcess::run({"debug", "days", "--db", file}, environment);
    EXPECT_EQ(days.status, 0);
    EXPECT_EQ(days.out, CLIFormat::line(dayRecord("2026-03-03", DayStatus::pending, 45)) + "\n");

    // A key file that does not fit: the opening's error alone, no line of the engine's own log.
    const fs::path locked = root / "locked" / "morrowlake.sqlite";
    fs::create_directories(locked.parent_path());
    Database::open(locked, DatabaseKey::random());
    writeFile(locked.parent_path() / ContainerKeyFile::fileName, DatabaseKey::random().hex());
    CLIOutcome wrongKey = CLIProcess::run({"debug", "days", "--db", locked.string()}, environment);
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_EQ(wrongKey.out, "");
    EXPECT_EQ(wrongKey.err, std::string(CLIDatabase::Failure::keyDoesNotOpen(locked).what()) + "\n");
    // Every command that opens it says the same.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"places", "--db", locked.string()},
             {"access", "status", "--db", locked.string()},
             {"debug", "sql", "SELECT 1", "--db", locked.string()},
             {"debug", "sql", "DELETE FROM events", "--db", locked.string()}}) {
        CLIOutcome outcome = CLIProcess::run(words, environment);
        EXPECT_EQ(outcome.status, 1) << words[0];
        EXPECT_EQ(outcome.err, wrongKey.err) << words[0];
    }

    CLIOutcome failing = CLIProcess::run({"debug", "sql", "SELECT 'kept'; SELECT * FROM nowhere", "--db", file},
                                         environment);
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out, "kept\n");
    EXPECT_EQ(failing.err, "no such table: nowhere\n");
}

}  // namespace
}  // namespace morrowlake
