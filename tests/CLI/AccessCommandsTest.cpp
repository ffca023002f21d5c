#include "CLI/Commands/AccessCommands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Access/MCPHandler.hpp"
#include "Access/MCPTools.hpp"
#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIFormat.hpp"
#include "CLI/CLIOptions.hpp"
#include "Core/Concurrency/AsyncEvent.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::AsyncTest;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::MemoryDatabaseKeyStore;
using testing::TemporaryDirectory;

// A token store that counts its reads, answers as told, and can hold a read until released.
class ProbedTokens final : public AccessTokenProviding {
public:
    explicit ProbedTokens(std::optional<std::string> token, bool blocks = false) : token_(std::move(token)), blocks_(blocks) {}

    std::optional<std::string> token() override {
        ++reads;
        std::unique_lock<std::mutex> guard(mutex_);
        released_.wait(guard, [&] { return !blocks_; });
        return token_;
    }
    std::string ensureToken() override { throw std::logic_error("the status never issues a token"); }
    std::string regenerate() override { throw std::logic_error("the status never issues a token"); }

    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        blocks_ = false;
        released_.notify_all();
    }

    std::atomic<int> reads{0};

private:
    std::optional<std::string> token_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool blocks_;
};

ExternalAccessSettings consent(bool enabled, std::initializer_list<AccessScope> off = {}, bool http = false) {
    ExternalAccessSettings settings;
    settings.enabled = enabled;
    settings.httpEnabled = http;
    settings.httpPort = 48123;
    for (AccessScope scope : off) {
        switch (scope) {
        case AccessScope::places: settings.places = false; break;
        case AccessScope::digests: settings.digests = false; break;
        case AccessScope::stats: settings.stats = false; break;
        case AccessScope::rawEvents: settings.rawEvents = false; break;
        }
    }
    return settings;
}

class AccessCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        live = home / ".local" / "share" / "Morrowlake";
        folder = root / "throwaway";
        fs::create_directories(live);
        fs::create_directories(folder);
        environment = {{"HOME", home.string()}, {"MORROWLAKE_HOME", folder.string()}};
        database = std::make_shared<CLIDatabase>(
            environment,
            [this]() -> std::unique_ptr<DatabaseKeyStoring> {
                ++liveKeyReads;
                if (liveKeyLocked) throw DatabaseKeyError::keychainLocked();
                return std::make_unique<MemoryDatabaseKeyStore>(liveKey);
            },
            SystemClock::shared());
    }

    // The throwaway folder's encrypted database with its key file, the consent (none: no row)
    // and three stored days.
    fs::path seed(std::optional<ExternalAccessSettings> stored) {
        const fs::path file = folder / "morrowlake.sqlite";
        const DatabaseKey key = DatabaseKey::random();
        ContainerKeyFile(folder).save(key);
        auto opened = Database::open(file, key);
        if (stored) AccessConsentStore(opened->writer()).save(*stored, SystemClock::shared()->now());
        opened->write([](Connection& db) {
            for (const char* date : {"2025-03-01", "2025-03-02", "2025-03-03"}) {
                db.execute("INSERT INTO days (date, status, day_note) VALUES (?, 'pending', 'notes')",
                           {std::string(date)});
            }
        });
        return file;
    }

    void logReads(const fs::path& file, int count) {
        auto opened = Database::open(file, ContainerKeyFile(folder).load());
        auto clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'750'000'000)));
        AccessLogStore log(*opened, clock);
        for (int i = 1; i <= count; ++i) {
            clock->set(Instant(std::chrono::seconds(1'750'000'000 + i * 60)));
            log.record("mcp", "morrowlake_list_days", "limit=" + std::to_string(i), i);
        }
    }

    CLIOutcome run(const std::vector<std::string>& words) {
        std::ostringstream out, err;
        AccessCommands commands(*database, environment, out, err, [this] { return tokens; });
        std::optional<size_t> position = CLIOptions::commandPosition(words);
        int status = commands.dispatch(position ? words[*position] : "", words);
        return {status, out.str(), err.str()};
    }

    TemporaryDirectory dir;
    fs::path root, home, live, folder;
    Environment environment;
    std::shared_ptr<CLIDatabase> database;
    std::shared_ptr<ProbedTokens> tokens = std::make_shared<ProbedTokens>("a-token");
    int liveKeyReads = 0;
    bool liveKeyLocked = false;
    std::optional<DatabaseKey> liveKey;
};

TEST_F(AccessCommandsTest, OptionsTakeTheirValuesAndKeepTheRestInOrder) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> positional;
        std::optional<std::string> databasePath;
        std::optional<int64_t> last;
        bool pretty;
    };
    const std::vector<Case> cases{
        {{}, {}, std::nullopt, std::nullopt, true},
        {{"status", "--db", "~/x.sqlite", "--last", "3"}, {"status"}, "~/x.sqlite", 3, true},
        {{"query", "places", "{}", "--compact"}, {"query", "places", "{}"}, std::nullopt, std::nullopt, false},
        {{"status", "-n", "many"}, {"status"}, std::nullopt, std::nullopt, true},
        {{"--db", "a", "--db"}, {}, std::nullopt, std::nullopt, true},
        {{"--last"}, {}, std::nullopt, std::nullopt, true},
        {{"--db", "--compact", "status"}, {"status"}, "--compact", std::nullopt, true},
        {{"--follow", "status"}, {"--follow", "status"}, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const AccessOptions options(c.words);
        EXPECT_EQ(options.positional, c.positional) << ::testing::PrintToString(c.words);
        EXPECT_EQ(options.databasePath, c.databasePath) << ::testing::PrintToString(c.words);
        EXPECT_EQ(options.last, c.last) << ::testing::PrintToString(c.words);
        EXPECT_EQ(options.pretty, c.pretty) << ::testing::PrintToString(c.words);
    }
}

TEST_F(AccessCommandsTest, TheCommandWordIsTakenOutWhereTheSharedParserFoundIt) {
    struct Case {
        std::vector<std::string> words;
        std::optional<size_t> position;
    };
    const std::vector<Case> cases{
        {{"access", "status"}, 0},
        {{"--db", "x", "access", "status"}, 2},
        {{"--last", "3", "-f", "mcp"}, 3},
        {{"--help", "--weeks", "2", "access"}, 3},
        {{"--db"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLIOptions::commandPosition(c.words), c.position) << ::testing::PrintToString(c.words);
        const CLIOptions parsed(c.words);
        if (c.position) {
            EXPECT_EQ(parsed.command, c.words[*c.position]);
        }
    }

    // A --db before the command word names the database that is read.
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path file = seed(consent(true));
    fs::rename(file, elsewhere / "morrowlake.sqlite");
    fs::rename(folder / "database.key", elsewhere / "database.key");
    CLIOutcome outcome = run({"--db", (elsewhere / "morrowlake.sqlite").string(), "access", "status"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("  database   " + (elsewhere / "morrowlake.sqlite").string() + "\n"),
              std::string::npos);
}

TEST_F(AccessCommandsTest, StatusReportsTheStoredConsent) {
    const std::string path = (folder / "morrowlake.sqlite").string();
    struct Case {
        std::string name;
        std::optional<ExternalAccessSettings> stored;
        std::vector<std::string> lines;  // the report up to the empty line
        std::string reads;
    };
    const std::string header = "Morrowlake external access\n  database   " + path +
                               "\n  consent    stored in the encrypted database; only Settings › Access changes it\n";
    const std::string history = "  history    places and activity; older interpretation records are read-only\n";
    const std::string httpOff = "  http       off\n  token      not needed — the HTTP API is off\n\n";
    const std::vector<Case> cases{
        {"no consent row",
         std::nullopt,
         {"  enabled    no — turn it on in Settings › Access", "  scopes     none",
          "  withheld   place_names, digests, stats, raw_events"},
         "Recent reads are listed here only while access is on. Settings › Access shows them any time.\n"},
        {"off",
         consent(false),
         {"  enabled    no — turn it on in Settings › Access", "  scopes     none",
          "  withheld   place_names, digests, stats, raw_events"},
         "Recent reads are listed here only while access is on. Settings › Access shows them any time.\n"},
        {"on",
         consent(true),
         {"  enabled    yes", "  scopes     place_names, digests, stats, raw_events"},
         "No external reads recorded.\n"},
        {"two scopes off",
         consent(true, {AccessScope::digests, AccessScope::rawEvents}),
         {"  enabled    yes", "  scopes     place_names, stats", "  withheld   digests, raw_events"},
         "No external reads recorded.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        seed(c.stored);
        CLIOutcome outcome = run({"access", "status"});
        std::string expected = header;
        for (const std::string& line : c.lines) expected += line + "\n";
        expected += history + httpOff + c.reads;
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, expected);
        EXPECT_EQ(outcome.err, "");
    }
    // With the HTTP API off the keyring is never asked for the token.
    EXPECT_EQ(tokens->reads, 0);
    EXPECT_EQ(liveKeyReads, 0);
}

TEST_F(AccessCommandsTest, StatusWithTheHTTPAPIOnProbesTheToken) {
    seed(consent(true, {}, true));
    CLIOutcome issued = run({"access", "status"});
    EXPECT_NE(issued.out.find("\n  http       on, 127.0.0.1:48123\n  token      issued (in the login keyring)\n\n"),
              std::string::npos)
        << issued.out;
    EXPECT_EQ(tokens->reads, 1);

    tokens = std::make_shared<ProbedTokens>(std::nullopt);
    CLIOutcome none = run({"access", "status"});
    EXPECT_NE(none.out.find("\n  token      none yet\n"), std::string::npos) << none.out;
}

TEST_F(AccessCommandsTest, TheTokenProbeGivesUpWhenTheKeyringDoesNotAnswer) {
    auto silent = std::make_shared<ProbedTokens>("a-token", true);
    EXPECT_EQ(AccessCommands::tokenDescription(0, [silent] { return silent; }),
              "unknown — the login keyring did not answer (a locked keyring does this)");
    silent->release();  // the probe's thread ends now

    auto answering = std::make_shared<ProbedTokens>("a-token");
    EXPECT_EQ(AccessCommands::tokenDescription(30, [answering] { return answering; }), "issued (in the login keyring)");
    auto empty = std::make_shared<ProbedTokens>(std::nullopt);
    EXPECT_EQ(AccessCommands::tokenDescription(30, [empty] { return empty; }), "none yet");
    auto failing = [] () -> std::shared_ptr<AccessTokenProviding> { throw std::runtime_error("no bus"); };
    EXPECT_EQ(AccessCommands::tokenDescription(30, failing), "none yet");
}

TEST_F(AccessCommandsTest, StatusListsTheNewestReadsUpToLast) {
    const fs::path file = seed(consent(true));
    logReads(file, 12);
    auto line = [](int i) {
        return "  " + CLIFormat::timestamp(1'750'000'000 + i * 60) + "  mcp   morrowlake_list_days  " +
               CLIFormat::padded(std::to_string(i) + " row(s)", 12) + "limit=" + std::to_string(i);
    };
    CLIOutcome three = run({"access", "status", "--last", "3"});
    EXPECT_NE(three.out.find("\n\nRecent access (newest first)\n" + line(12) + "\n" + line(11) + "\n" + line(10) +
                             "\n"),
              std::string::npos)
        << three.out;
    EXPECT_EQ(three.out.substr(three.out.size() - line(10).size() - 1), line(10) + "\n");

    CLIOutcome unparsable = run({"access", "status", "--last", "lots"});
    EXPECT_NE(unparsable.out.find(line(3) + "\n"), std::string::npos);
    EXPECT_EQ(unparsable.out.find(line(2) + "\n"), std::string::npos);  // ten of twelve

    // A read without a row count shows a dash.
    AccessLogEntry entry;
    entry.ts = 1'750'000'000;
    entry.client = "cli";
    entry.action = "morrowlake_search";
    EXPECT_EQ(AccessCommands::recentReads(true, {entry}),
              (std::vector<std::string>{"Recent access (newest first)",
                                        "  " + CLIFormat::timestamp(entry.ts) + "  cli   morrowlake_search     —" +
                                            std::string(11, ' ')}));
}

TEST_F(AccessCommandsTest, ToolsListsEveryToolWithItsArguments) {
    const std::string list = AccessCommands::toolList();
    std::vector<std::string> lines;
    std::istringstream stream(list);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), MCPTools::all().size() + 2);
    EXPECT_EQ(lines.front(), "The 13 tools:");
    EXPECT_EQ(lines.back(), "  (* required)");
    EXPECT_EQ(lines[1], "  morrowlake_overview     —");
    EXPECT_EQ(lines[9], "  morrowlake_get_thread   limit, thread_id*");
    EXPECT_NE(list.back(), '\n');

    CLIOutcome tools = run({"access", "tools", "--db", (root / "nowhere.sqlite").string()});
    EXPECT_EQ(tools.status, 0);
    EXPECT_EQ(tools.out, list + "\n");
}

TEST_F(AccessCommandsTest, WrongSubcommandsAndQueryArgumentsAreUsageErrorsWithoutADatabase) {
    const std::string list = AccessCommands::toolList() + "\n";
    const std::string usage = CLIOptions::helpText("access") + "\n";
    const std::string nowhere = (root / "nowhere.sqlite").string();
    const std::string queryUsage = std::string(AccessCommands::queryUsage) + "\n";
    struct Case {
        std::vector<std::string> words;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"access"}, "morrowlake-cli access needs a subcommand: status, tools or query.\n" + usage},
        {{"access", "nope"}, "Unknown command “access nope”.\n" + usage},
        {{"access", "query", "--db", nowhere}, "Usage: morrowlake-cli access query TOOL 'JSON'\n\n" + list},
        {{"access", "query", "nope", "--db", nowhere}, "Unknown tool “nope”.\n\n" + list},
        {{"access", "query", "morrowlake_nope", "{}"}, "Unknown tool “morrowlake_nope”.\n\n" + list},
        {{"access", "query", "places", "{range", "--db", nowhere}, "The arguments are not JSON: {range\n"},
        // Arguments the tool's schema refuses, named before any database is opened.
        {{"access", "query", "places", "[1]", "--db", nowhere},
         "The arguments must be a JSON object, got [1].\n" + queryUsage},
        {{"access", "query", "places", R"({"range":7})", "--db", nowhere},
         "`range` must be text, got 7.\n" + queryUsage},
        {{"access", "query", "places", R"({"foo":1})", "--db", nowhere},
         "`foo` is not an argument of morrowlake_places; it takes date, explain, from, range, to, tree.\n" +
             queryUsage},
        {{"access", "query", "changes", R"({"limit":"ten"})", "--db", nowhere},
         "`limit` must be a whole number, got \"ten\".\n" + queryUsage},
    };
    for (const Case& c : cases) {
        CLIOutcome outcome = run(c.words);
        EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(c.words);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err) << ::testing::PrintToString(c.words);
    }
}

TEST_F(AccessCommandsTest, QueryPrintsTheStructuredResultAndFailsOnAToolError) {
    seed(consent(true));
    CLIOutcome pretty = run({"access", "query", "list_days", R"({"from":"2025-03-01","to":"2025-03-31"})"});
    EXPECT_EQ(pretty.status, 0) << pretty.err;
    const json days = json::parse(pretty.out);
    EXPECT_EQ(days["days"].size(), 3u);
    EXPECT_GT(std::count(pretty.out.begin(), pretty.out.end(), '\n'), 3);

    CLIOutcome compact = run({"access", "query", "morrowlake_list_days",
                              R"({"from":"2025-03-01","to":"2025-03-31"})", "ignored", "--compact"});
    EXPECT_EQ(compact.status, 0);
    EXPECT_EQ(std::count(compact.out.begin(), compact.out.end(), '\n'), 1);
    EXPECT_EQ(json::parse(compact.out), days);

    CLIOutcome bad = run({"access", "query", "list_days", R"({"from":"2025-13-45"})", "--compact"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(json::parse(bad.out)["error"]["code"], "bad_argument");

    // The direct run writes no access-log row.
    auto opened = Database::openReadOnly(folder / "morrowlake.sqlite", ContainerKeyFile(folder).load());
    EXPECT_TRUE(AccessLogStore::recent(*opened, 10).empty());
}

TEST_F(AccessCommandsTest, QueryWithAccessOffPrintsTheRefusalAndFails) {
    seed(consent(false));
    CLIOutcome outcome = run({"access", "query", "list_days", "--compact"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(json::parse(outcome.out)["error"]["code"], "access_disabled");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(AccessCommandsTest, TheContextNamesWhyItDoesNotOpen) {
    const fs::path file = folder / "morrowlake.sqlite";
    CLIOutcome missing = run({"access", "status"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "No database at " + file.string() +
                               ". Launch Morrowlake once, set MORROWLAKE_HOME, or pass --db PATH.\n");

    seed(consent(true));
    fs::remove(folder / "database.key");
    CLIOutcome noKey = run({"access", "query", "list_days"});
    EXPECT_EQ(noKey.status, 1);
    EXPECT_EQ(noKey.err, std::string(CLIDatabase::Failure::noKey(file).what()) + "\n");

    ContainerKeyFile(folder).save(DatabaseKey::random());
    CLIOutcome wrongKey = run({"access", "status"});
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_EQ(wrongKey.err, std::string(CLIDatabase::Failure::keyDoesNotOpen(file).what()) + "\n");
    EXPECT_EQ(wrongKey.out, "");
}

TEST_F(AccessCommandsTest, TheLiveDatabaseNeedsTheUnlockedKeyring) {
    environment.erase("MORROWLAKE_HOME");
    database = std::make_shared<CLIDatabase>(
        environment,
        [this]() -> std::unique_ptr<DatabaseKeyStoring> {
            ++liveKeyReads;
            if (liveKeyLocked) throw DatabaseKeyError::keychainLocked();
            return std::make_unique<MemoryDatabaseKeyStore>(liveKey);
        },
        SystemClock::shared());
    const fs::path file = live / "morrowlake.sqlite";
    const DatabaseKey key = DatabaseKey::random();
    {
        auto opened = Database::open(file, key);
        AccessConsentStore(opened->writer()).save(consent(true), SystemClock::shared()->now());
    }

    liveKeyLocked = true;
    CLIOutcome locked = run({"access", "status"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.out, "");
    EXPECT_EQ(locked.err, std::string(DatabaseKeyError::keychainLocked().what()) + "\n");
    EXPECT_EQ(std::string(DatabaseKeyError::keychainLocked().what()),
              "Morrowlake needs your login keyring to open its history, and the login keyring is unavailable while the "
              "screen is locked.");

    liveKeyLocked = false;
    CLIOutcome noItem = run({"access", "status"});
    EXPECT_EQ(noItem.status, 1);
    EXPECT_EQ(noItem.err, std::string(CLIDatabase::Failure::noKey(file).what()) + "\n");

    liveKey = key;
    CLIOutcome unlocked = run({"access", "status"});
    EXPECT_EQ(unlocked.status, 0) << unlocked.err;
    EXPECT_NE(unlocked.out.find("  database   " + file.string() + "\n"), std::string::npos);
    EXPECT_EQ(liveKeyReads, 3);
}

TEST_F(AccessCommandsTest, TheServingNoteNamesTheActiveScopesOrOff) {
    EXPECT_EQ(AccessCommands::servingNote("/d/m.sqlite", consent(true, {AccessScope::stats})),
              "serving /d/m.sqlite — access is on (place_names, digests, raw_events); the consent stored in the "
              "database is re-read on every tool call");
    EXPECT_EQ(AccessCommands::servingNote("/d/m.sqlite", consent(false)),
              "serving /d/m.sqlite — access is OFF; the consent stored in the database is re-read on every tool call");
    // This build has a version; "development" is only for one without.
    EXPECT_EQ(AccessCommands::serverVersion(), AccessCommands::enclosingAppVersion().value_or("development"));
}

// Answers each line once the test opens the gate, counting how many wait at once.
class GatedResponder final : public MCPResponding {
public:
    int inFlight = 0;
    int most = 0;
    AsyncEvent gate;

    asio::awaitable<std::optional<std::string>> respond(std::string message) override {
        return body(this, std::move(message));
    }

private:
    static asio::awaitable<std::optional<std::string>> body(GatedResponder* self, std::string message) {
        self->most = std::max(self->most, ++self->inFlight);
        co_await self->gate.wait();
        --self->inFlight;
        co_return "reply " + message;
    }
};

TEST_F(AccessCommandsTest, TheLineServerHoldsAtMostEightRequestsInFlight) {
    AsyncTest async;
    auto responder = std::make_shared<GatedResponder>();
    std::vector<std::string> written;
    std::vector<std::string> lines;
    for (int i = 1; i <= 20; ++i) lines.push_back(std::to_string(i));
    const MCPServer server =
        AccessCommands::lineServer(responder, [&](const std::string& reply) { written.push_back(reply); });
    auto done = async.spawn(server.run(MCPLineStream::of(lines)));
    async.drain();
    EXPECT_EQ(responder->inFlight, 8);
    EXPECT_TRUE(written.empty());
    responder->gate.set();
    async.drain();
    EXPECT_TRUE(*done);
    EXPECT_EQ(responder->most, 8);
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), 20u);
}

// The built tool as an AI client starts it, over a copy of a demonstration folder.
class AccessCommandsProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new TemporaryDirectory();
        const fs::path demo = fs::canonical(shared->path()) / "demo";
        const auto env = cliEnvironment({{"HOME", (fs::canonical(shared->path()) / "home").string()}});
        CLIOutcome made = CLIProcess::run({"demo-db", demo.string(), "--weeks", "2"}, env);
        ASSERT_EQ(made.status, 0) << made.err;
        auto opened = Database::open(demo / "morrowlake.sqlite", ContainerKeyFile(demo).load());
        AccessConsentStore(opened->writer()).save(consent(true), SystemClock::shared()->now());
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    void SetUp() override {
        root = fs::canonical(dir.path());
        folder = root / "copy";
        fs::copy(fs::canonical(shared->path()) / "demo", folder, fs::copy_options::recursive);
        env = cliEnvironment({{"HOME", (root / "home").string()}, {"MORROWLAKE_HOME", folder.string()}});
    }

    static std::string request(int id, const std::string& method, const json& params) {
        return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump() + "\n";
    }
    static std::string listDays(int id, int limit) {
        return request(id, "tools/call",
                       {{"name", "morrowlake_list_days"}, {"arguments", {{"limit", limit}}}});
    }

    static TemporaryDirectory* shared;
    TemporaryDirectory dir;
    fs::path root, folder;
    std::map<std::string, std::string> env;
};

TemporaryDirectory* AccessCommandsProcessTest::shared = nullptr;

TEST_F(AccessCommandsProcessTest, ASessionAnswersEveryRequestAndObeysTheConsentOfTheMoment) {
    const fs::path file = folder / "morrowlake.sqlite";
    CLIProcess mcp({"mcp"}, env, {}, true);
    ASSERT_TRUE(mcp.send(request(1, "initialize", {{"protocolVersion", "2025-06-18"}})));
    const json hello = json::parse(*mcp.readLine());
    EXPECT_EQ(hello["result"]["serverInfo"]["version"], AccessCommands::serverVersion());
    ASSERT_TRUE(mcp.send(json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}.dump() + "\n"));

    std::string burst;
    for (int id = 2; id <= 21; ++id) burst += listDays(id, (id % 5) + 1);
    ASSERT_TRUE(mcp.send(burst));
    std::set<int> answered;
    for (int i = 0; i < 20; ++i) {
        const json reply = json::parse(*mcp.readLine());
        const int id = reply["id"];
        answered.insert(id);
        EXPECT_EQ(reply["result"]["isError"], false);
        EXPECT_EQ(reply["result"]["structuredContent"]["days"].size(), static_cast<size_t>((id % 5) + 1));
    }
    EXPECT_EQ(answered.size(), 20u);

    // Access turned off over another connection holds at the very next call.
    {
        auto writer = Database::open(file, ContainerKeyFile(folder).load());
        AccessConsentStore(writer->writer()).save(consent(false), SystemClock::shared()->now());
    }
    ASSERT_TRUE(mcp.send(listDays(22, 1)));
    const json refused = json::parse(*mcp.readLine());
    EXPECT_EQ(refused["result"]["isError"], true);
    EXPECT_EQ(refused["result"]["structuredContent"]["error"]["code"], "access_disabled");

    CLIOutcome outcome = mcp.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");  // the notification got no reply
    EXPECT_EQ(outcome.err, "morrowlake-mcp: serving " + file.string() +
                               " — access is on (place_names, digests, stats, raw_events); the consent stored in "
                               "the database is re-read on every tool call\n");

    auto opened = Database::openReadOnly(file, ContainerKeyFile(folder).load());
    const std::vector<AccessLogEntry> entries = AccessLogStore::recent(*opened, 100);
    EXPECT_EQ(entries.size(), 21u);
    for (const AccessLogEntry& entry : entries) {
        EXPECT_EQ(entry.client, "mcp");
        EXPECT_EQ(entry.action, "morrowlake_list_days");
    }
}

TEST_F(AccessCommandsProcessTest, EmptyInputEndsTheSessionAfterTheNote) {
    CLIOutcome outcome = CLIProcess::run({"mcp"}, env);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
    EXPECT_EQ(outcome.err.rfind("morrowlake-mcp: serving ", 0), 0u);
}

TEST_F(AccessCommandsProcessTest, NoKeyOrNoFileEndsBeforeAnyInputIsRead) {
    const fs::path keyless = root / "keyless";
    fs::create_directories(keyless);
    fs::copy_file(folder / "morrowlake.sqlite", keyless / "morrowlake.sqlite");
    const fs::path empty = root / "empty";
    fs::create_directories(empty);
    struct Case {
        std::vector<std::string> words;
        std::string err;
    };
    const std::vector<Case> cases{
        // --db before the command word counts.
        {{"--db", (keyless / "morrowlake.sqlite").string(), "mcp"},
         std::string(CLIDatabase::Failure::noKey(keyless / "morrowlake.sqlite").what()) + "\n"},
        {{"mcp", "--db", (empty / "morrowlake.sqlite").string()},
         "No database at " + (empty / "morrowlake.sqlite").string() +
             ". Launch Morrowlake once, set MORROWLAKE_HOME, or pass --db PATH.\n"},
    };
    for (const Case& c : cases) {
        // Standard input stays open: the tool must end without waiting for it.
        CLIProcess mcp(c.words, env, {}, true);
        EXPECT_EQ(mcp.readLine(), std::nullopt);
        CLIOutcome outcome = mcp.finish();
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
}

}  // namespace
}  // namespace morrowlake
