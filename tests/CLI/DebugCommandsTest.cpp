#include "CLI/Commands/DebugCommands.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "CLI/CLIFormat.hpp"
#include "Collectors/Files/NoisyDirectory.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Presentation/DayLanes.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/ScopedTimeZone.hpp"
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

// Appends its input and a line feed to the inbox it is told about, as the shipped script does
// with its own line.
constexpr const char* recordingScript = R"(#!/bin/sh
inbox=$MORROWLAKE_HOME/inbox/claude.jsonl
cat >> "$inbox" || exit 4
printf '\n' >> "$inbox"
)";

// A hook script as Claude Code needs it: a regular file the user may execute.
void writeScript(const fs::path& path, const std::string& text) {
    writeFile(path, text);
    fs::permissions(path, fs::perms(0755));
}

class DebugCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        data = root / "data";
        inbox = data / "inbox" / "claude.jsonl";
        script = root / "hooks" / "record.sh";
        fs::create_directories(home);
        fs::create_directories(inbox.parent_path());
        fs::create_directories(script.parent_path());
        writeScript(script, recordingScript);
        environment = cliEnvironment({{"HOME", home.string()}, {"MORROWLAKE_HOME", data.string()}});
    }

    CLIOutcome hookLine(std::vector<std::string> extra) {
        std::vector<std::string> words{"debug", "hook-line"};
        words.insert(words.end(), extra.begin(), extra.end());
        return CLIProcess::run(words, environment);
    }

    std::string lines(const fs::path& used, size_t payloadBytes, uintmax_t inboxBytes) const {
        return "wrote a " + std::to_string(payloadBytes) + "-byte payload through " + used.string() + "\ninbox " +
               inbox.string() + " is now " + std::to_string(inboxBytes) + " byte(s)\n";
    }

    // The payloads the recording script appended, one a line.
    std::vector<std::string> recorded() const {
        std::vector<std::string> payloads;
        std::istringstream text(readFile(inbox));
        for (std::string line; std::getline(text, line);) payloads.push_back(line);
        return payloads;
    }

    TemporaryDirectory dir;
    fs::path root, home, data, inbox, script;
    std::map<std::string, std::string> environment;
};

TEST_F(DebugCommandsTest, PipesThePayloadThroughTheScriptAndMeasuresTheInbox) {
    const std::string prompt = R"(fix "the" bug in src/a/b.cpp \ now — ok)";
    CLIOutcome outcome = hookLine({prompt, "--hook", script.string(), "--cwd", "/work/project"});
    ASSERT_EQ(outcome.err, "");
    ASSERT_EQ(outcome.status, 0);
    const std::vector<std::string> payloads = recorded();
    ASSERT_EQ(payloads.size(), 1u);
    const std::string& payload = payloads[0];
    EXPECT_EQ(outcome.out, lines(script, payload.size(), payload.size() + 1));

    // Compact, keys sorted, "/" plain, quotes and the backslash escaped.
    const json value = json::parse(payload);
    const std::string session = value.at("session_id").get<std::string>();
    EXPECT_EQ(payload, R"({"cwd":"/work/project","hook_event_name":"UserPromptSubmit","prompt":"fix \"the\" bug in )"
                       R"(src/a/b.cpp \\ now — ok","session_id":")" +
                           session + "\"}");
    EXPECT_EQ(value.at("prompt"), prompt);
    ASSERT_EQ(session.size(), 14u);
    EXPECT_EQ(session.substr(0, 6), "debug-");
    for (char c : session.substr(6)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << session;

    // A second run: another session, the inbox measured after both lines.
    CLIOutcome second = hookLine({"again", "--hook", script.string()});
    ASSERT_EQ(second.status, 0);
    const std::vector<std::string> both = recorded();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(second.out, lines(script, both[1].size(), payload.size() + both[1].size() + 2));
    const json next = json::parse(both[1]);
    EXPECT_NE(next.at("session_id"), session);
    EXPECT_EQ(next.at("session_id").get<std::string>().size(), 14u);
    // Without --cwd: the tool's working folder.
    EXPECT_EQ(next.at("cwd"), fs::current_path().string());
}

TEST_F(DebugCommandsTest, AScriptThatFailsFailsTheCommandBeforeAnythingIsPrinted) {
    for (int status : {3, 1, 127}) {
        SCOPED_TRACE(status);
        const fs::path failing = root / ("exit" + std::to_string(status) + ".sh");
        writeScript(failing, "cat >/dev/null\nexit " + std::to_string(status) + "\n");
        CLIOutcome outcome = hookLine({"hello", "--hook", failing.string()});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "The hook script exited with status " + std::to_string(status) + ".\n");
    }
    // One that never reads its input is judged by its status alone, whatever the prompt's size.
    const fs::path deaf = root / "deaf.sh";
    writeScript(deaf, "exit 0\n");
    CLIOutcome large = hookLine({std::string(100000, 'x'), "--hook", deaf.string()});
    EXPECT_EQ(large.status, 0);
    EXPECT_EQ(large.err, "");
}

TEST_F(DebugCommandsTest, TheInboxIsMeasuredBestEffort) {
    const fs::path quiet = root / "quiet.sh";
    writeScript(quiet, "cat >/dev/null\n");
    CLIOutcome outcome = hookLine({"hello", "--hook", quiet.string(), "--cwd", "/"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.substr(outcome.out.find('\n') + 1),
              "inbox " + inbox.string() + " is now 0 byte(s)\n");
}

TEST_F(DebugCommandsTest, HookPathsExpandTildeAndWithoutOneTheShippedScriptRuns) {
    writeScript(home / "mine.sh", recordingScript);
    CLIOutcome tilde = hookLine({"hello", "--hook", "~/mine.sh"});
    EXPECT_EQ(tilde.status, 0);
    EXPECT_NE(tilde.out.find(" through " + (home / "mine.sh").string() + "\n"), std::string::npos) << tilde.out;

    // Without --hook a checkout's script in the working folder is passed over for the script
    // shipped beside the program, which appends its own line to the same inbox.
    const fs::path checkout = root / "checkout";
    fs::create_directories(checkout / "App" / "Resources");
    fs::create_directories(checkout / "Resources");
    writeFile(checkout / "App" / "Resources" / "morrowlake-claude-hook.sh", "exit 9\n");
    writeFile(checkout / "Resources" / "morrowlake-claude-hook.sh", "exit 9\n");
    const fs::path shipped = fs::path(testing::cliPath()).parent_path() / ClaudeHookInstaller::scriptFileName;
    ASSERT_TRUE(fs::exists(shipped));
    fs::remove(inbox);
    CLIOutcome fallback = CLIProcess::run({"debug", "hook-line", "through the real script"}, environment, checkout.string());
    EXPECT_EQ(fallback.err, "");
    EXPECT_EQ(fallback.status, 0);
    ASSERT_TRUE(fs::exists(inbox));
    const json line = json::parse(readFile(inbox));
    EXPECT_EQ(line.at("event").at("prompt"), "through the real script");
    EXPECT_EQ(line.at("event").at("cwd"), checkout.string());
    const std::string payload = line.at("event").dump();
    EXPECT_EQ(fallback.out, lines(shipped, payload.size(), fs::file_size(inbox)));
}

// A --hook that cannot run as the hook fails the command at once, whatever else is shipped.
TEST_F(DebugCommandsTest, AHookThatIsNoExecutableFileFailsWithoutRunningAnother) {
    const fs::path plain = root / "plain.sh";
    writeFile(plain, recordingScript);
    fs::permissions(plain, fs::perms(0644));
    for (const fs::path& given : {root / "none.sh", plain, root / "hooks"}) {
        SCOPED_TRACE(given.string());
        CLIOutcome outcome = hookLine({"hello", "--hook", given.string()});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "No executable hook script at " + given.string() + ".\n");
        EXPECT_FALSE(fs::exists(inbox));
    }
    CLIOutcome tilde = hookLine({"hello", "--hook", "~/missing.sh"});
    EXPECT_EQ(tilde.err, "No executable hook script at " + (home / "missing.sh").string() + ".\n");
}

TEST_F(DebugCommandsTest, WithoutAnyScriptTheCommandSaysWhatToPass) {
    if (fs::exists(ClaudeHookInstaller::bundledScriptURL())) GTEST_SKIP() << "a script is installed on this machine";
    std::ostringstream out, err;
    CLIEntry entry({{"HOME", home.string()}, {"MORROWLAKE_HOME", data.string()}}, out, err,
                   std::make_shared<CLIDatabase>());
    EXPECT_EQ(entry.run({"debug", "hook-line", "hello"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Could not find morrowlake-claude-hook.sh. Pass --hook PATH.\n");
    EXPECT_STREQ(CLIError::hookNotFound().what(), "Could not find morrowlake-claude-hook.sh. Pass --hook PATH.");
    EXPECT_EQ(CLIError::hookFailed(3).status(), 3);
}

TEST_F(DebugCommandsTest, APromptIsRequired) {
    const std::string usage = std::string(CLIEntry::hookLineUsage) + "\n";
    for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        std::vector<std::string> withHook = words;
        withHook.insert(withHook.end(), {"--hook", script.string()});
        CLIOutcome outcome = hookLine(withHook);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, usage);
    }
    EXPECT_FALSE(fs::exists(inbox));
}


// ---- debug status, events and changes, in-process over an in-memory database ----

constexpr int64_t now = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

Event event(int64_t ts, EventKind kind, std::string source, std::optional<std::string> key,
            std::optional<std::string> payload = std::nullopt, std::optional<int64_t> samples = std::nullopt) {
    Event row;
    row.ts = ts;
    row.kind = kind;
    row.source = std::move(source);
    row.key = std::move(key);
    row.payload = std::move(payload);
    row.lastTs = ts;
    row.samples = samples;
    return row;
}

class DebugCommandsViewTest : public ::testing::Test {
protected:
    std::string run(const std::function<void(const DebugCommands&)>& body) {
        out.str("");
        body(DebugCommands(entry, clock));
        return out.str();
    }
    std::string report() {
        return run([&](const DebugCommands& commands) { commands.status(database, "/data/throwaway/morrowlake.sqlite"); });
    }
    void state(const std::string& key, const std::string& value) { CollectorStateStore(database).set(value, key); }
    EventStore events() { return EventStore(database, clock, Calendar::current()); }

    testing::ScopedTimeZone zone{"UTC"};
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(now)));
    std::shared_ptr<Database> database = Database::openInMemory();
    std::ostringstream out, err;
    CLIEntry entry{Environment{{"HOME", "/home/someone"}, {"MORROWLAKE_HOME", "/data/throwaway"}}, out, err,
                   std::make_shared<CLIDatabase>()};
};

constexpr const char* emptyCounts =
    "counts by kind\n"
    "  session         0\n"
    "  window          0\n"
    "  file            0\n"
    "  prompt          0\n"
    "  wifi            0\n"
    "  device          0\n"
    "  power           0\n"
    "  vpn             0\n";

TEST_F(DebugCommandsViewTest, StatusOfAnEmptyDatabase) {
    EXPECT_EQ(report(), std::string("database   /data/throwaway/morrowlake.sqlite\n"
                                    "size       0 B\n"
                                    "events     0\n"
                                    "changes    0 row(s)\n"
                                    "agent work 0 interval(s), 0 open\n"
                                    "places     0 day(s) rolled up\n"
                                    "today      2023-11-14, 0 active min\n"
                                    "capture    running\n"
                                    "\n"
                                    "collectors\n"
                                    "  (no collector has reported yet — launch Morrowlake once)\n"
                                    "\n") +
                            emptyCounts +
                            "\n"
                            "inbox\n"
                            "  claude offset   0 byte(s)\n"
                            "  claude file     /data/throwaway/inbox/claude.jsonl\n"
                            "\n"
                            "noisy folders\n"
                            "  none\n"
                            "\n"
                            "codex cursors\n"
                            "  none\n");
}

TEST_F(DebugCommandsViewTest, StatusInterpretsEveryKeyItKnowsAndListsTheRest) {
    EventStore store = events();
    store.insert(event(now - 300, EventKind::window, "com.example.editor", "com.example.editor\x1fmain.cpp"));
    store.insert(event(now - 200, EventKind::file, "file", "/src/app"));
    store.insert(event(now - 100, EventKind::window, "com.example.editor", "com.example.editor\x1fmain.cpp"));
    ChangeStore(database, Calendar::current()).record("/src/app", "a.cpp", now - 600, false, 2, 0, 0, ChangeFlags());
    AgentWorkStore work(database, Calendar::current());
    work.record(AgentWork(std::nullopt, "claude", "/src/app", "s1", now - 900, now - 800, std::nullopt, 1));
    work.record(AgentWork(std::nullopt, "codex", "/src/app", "s2", now - 700, std::nullopt, std::nullopt, 2));
    database->write([](Connection& db) {
        db.execute("INSERT INTO days (date, status, model) VALUES ('2023-11-14', 'done', 'gpt-x')", {});
    });

    state("capture.paused_until", "1700000001");
    state("collector.status.window", CollectorStatus::makeRunning().jsonText());
    state("collector.status.file", "{oops");
    state("collector.status.power", CollectorStatus::makeError("logind is gone").jsonText());
    state("collector.status.bogus", CollectorStatus::makeRunning().jsonText());  // no such collector
    state("claude.inbox_offset", "1234");
    state("file.noisy", R"([{"bucketStart":1700000000,"dir":"node_modules","root":"/src/app","until":1700003600},)"
                        R"({"bucketStart":1700000000,"dir":"abcdefghijklmnopqrstuvwxyz0123","root":"","until":1700007200}])");
    const std::string name46 = "sessions/" + std::string(37, 'x');
    const std::string name47 = "sessions/" + std::string(38, 'y');
    state("codex.file." + name46, R"({"cwd":"/work/x","offset":10})");
    state("codex.file." + name47, "not a cursor");
    state("codex.file.plain", R"({"offset":7})");
    state("codex.seeded./work/x", "1");
    const std::string value60(60, 'v');
    const std::string value61 = std::string(59, 'w') + "zz";
    state("retention.warning", value60);
    state("session.heartbeat", value61);

    EXPECT_EQ(report(), "database   /data/throwaway/morrowlake.sqlite\n"
                        "size       0 B\n"
                        "events     3\n"
                        "changes    1 row(s)\n"
                        "agent work 2 interval(s), 1 open\n"
                        "places     0 day(s) rolled up\n"
                        "today      2023-11-14, 0 active min\n"
                        "digest     done via gpt-x (legacy, read-only)\n"
                        "capture    paused until 2023-11-14 22:13:21\n"
                        "\n"
                        "collectors\n"
                        "  window          running\n"
                        "  file            {oops\n"
                        "  power           error: logind is gone\n"
                        "\n"
                        "counts by kind\n"
                        "  session         0\n"
                        "  window          2\n"
                        "  file            1\n"
                        "  prompt          0\n"
                        "  wifi            0\n"
                        "  device          0\n"
                        "  power           0\n"
                        "  vpn             0\n"
                        "\n"
                        "inbox\n"
                        "  claude offset   1234 byte(s)\n"
                        "  claude file     /data/throwaway/inbox/claude.jsonl\n"
                        "\n"
                        "noisy folders\n"
                        "  node_modules                  until 2023-11-14 23:13:20  (/src/app)\n"
                        "  abcdefghijklmnopqrstuvwxyz0123 until 2023-11-15 00:13:20  ()\n"
                        "\n"
                        "codex cursors\n"
                        "  plain                                           offset 7\n"
                        "  " + name46 + "  offset 10 · /work/x\n"
                        "  sessions/" + std::string(36, 'y') + "…  not a cursor\n"
                        "\n"
                        "state\n"
                        "  capture.paused_until        1700000001\n"
                        "  claude.inbox_offset         1234\n"
                        "  retention.warning           " + value60 + "\n"
                        "  session.heartbeat           " + std::string(59, 'w') + "…\n");
}

TEST_F(DebugCommandsViewTest, TheDigestLineNeedsAModel) {
    database->write([](Connection& db) {
        db.execute("INSERT INTO days (date, status) VALUES ('2023-11-14', 'pending')", {});
    });
    EXPECT_EQ(report().find("digest"), std::string::npos);
}

TEST_F(DebugCommandsViewTest, ThePauseLineComparesWholeSeconds) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "running"},
        {"1700000000", "running (pause expired 2023-11-14 22:13:20)"},  // the current second has passed
        {"1700000001", "paused until 2023-11-14 22:13:21"},
        {"+1700000001", "paused until 2023-11-14 22:13:21"},
        {"-5", "running (pause expired 1969-12-31 23:59:55)"},
        {"soon", "running"},
        {" 1700000001", "running"},
        {"1700000001.5", "running"},
        {"", "running"},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored.value_or("<absent>"));
        std::map<std::string, std::string> snapshot;
        if (stored) snapshot["capture.paused_until"] = *stored;
        EXPECT_EQ(DebugCommands(entry, clock).pauseDescription(snapshot), expected);
    }
}

TEST_F(DebugCommandsViewTest, AnUnreadableNoisyListReadsAsEmpty) {
    const NoisyDirectory folder{"/src/app", "build", 1700003600, 1700000000};
    EXPECT_EQ(DebugCommands::decodeNoisy(R"([{"bucketStart":1700000000,"dir":"build","root":"/src/app","until":1700003600}])"),
              std::vector<NoisyDirectory>{folder});
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("not json"),
          std::optional<std::string>("{}"), std::optional<std::string>(R"([{"dir":1}])"),
          std::optional<std::string>("[\"\xff\"]")}) {
        SCOPED_TRACE(text.value_or("<absent>"));
        EXPECT_TRUE(DebugCommands::decodeNoisy(text).empty());
    }
    state("file.noisy", "[oops");
    const std::string text = report();
    EXPECT_NE(text.find("\nnoisy folders\n  none\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nstate\n"), std::string::npos) << text;  // "file.noisy" is no state line
}

TEST_F(DebugCommandsViewTest, EventsAreListedOldestFirstWithTheirCount) {
    EXPECT_EQ(run([&](const DebugCommands& c) { c.events(database, 20); }), "No events yet.\n");
    EventStore store = events();
    const Event first = event(now - 60, EventKind::window, "com.example.editor", "com.example.editor\x1fmain.cpp",
                              std::nullopt, 3);
    const Event second = event(now - 30, EventKind::prompt, "claude", "/src/app", R"({"session_id":"s"})");
    store.insert(first);
    store.insert(second);
    EXPECT_EQ(run([&](const DebugCommands& c) { c.events(database, 3); }),
              "2023-11-14 22:12:20  window  com.example.editor      com.example.editor · main.cpp  ×3\n"
              "2023-11-14 22:12:50  prompt  claude                  /src/app\n"
              "\n2 event(s), newest last.\n");
    EXPECT_EQ(run([&](const DebugCommands& c) { c.events(database, 1); }),
              "2023-11-14 22:12:50  prompt  claude                  /src/app\n\n1 event(s), newest last.\n");
}

TEST_F(DebugCommandsViewTest, OutsideTextsReachTheTerminalHarmless) {
    EventStore store = events();
    store.insert(event(now, EventKind::window, "com.example.browser", "com.example.browser\x1f\x1b]0;owned\x07 page"));
    ChangeStore(database, Calendar::current()).record("/r", "evil\x1b[2Jname", now, false, 1, 0, 0, ChangeFlags());
    EXPECT_EQ(run([&](const DebugCommands& c) { c.events(database, 20); }),
              "2023-11-14 22:13:20  window  com.example.browser     com.example.browser · \uFFFD]0;owned\uFFFD page\n"
              "\n1 event(s), newest last.\n");
    const std::string changes = run([&](const DebugCommands& c) { c.changes(database, 20); });
    EXPECT_NE(changes.find("evil\uFFFD[2Jname"), std::string::npos) << changes;
    EXPECT_EQ(changes.find('\x1b'), std::string::npos);
}

TEST_F(DebugCommandsViewTest, WiFiNetworksOfADayMostObservedFirst) {
    const auto wifi = [&](const DebugCommands& c) { c.wifi(database, "2023-11-14"); };
    EXPECT_EQ(run(wifi), "No Wi-Fi observations on 2023-11-14.\n");
    const auto sql = [&](const std::string& statement, const DatabaseArguments& arguments) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    };
    const int64_t eight = now - 14 * 3600 - 13 * 60 - 20;  // 08:00
    sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
        "'{\"reason\":\"launch\"}')",
        {eight});
    sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', "
        "'{\"reason\":\"idle\"}')",
        {eight + 4 * 3600});
    const auto observed = [&](int64_t from, int64_t to, const std::string& ssid, int64_t samples) {
        sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'wifi', 'wifi', ?, ?, ?)",
            {from, R"({"state":"connected","ssid":")" + ssid + R"("})", to, samples});
    };
    observed(eight, eight + 3600, "Cafe", 60);
    observed(eight + 3600, eight + 3 * 3600, "Home Network", 120);
    observed(eight + 3 * 3600 + 600, eight + 3 * 3600 + 1200, "Cafe", 10);
    EXPECT_EQ(run(wifi), "2023-11-14  2 network(s), most observed first\n"
                         "  Home Network                        09:00 – 11:00   observed 2 h 1 stretch     120 samples\n"
                         "  Cafe                                08:00 – 11:20   observed 1 h 10 m 2 stretches   70 samples\n");
    // Another day has nothing.
    EXPECT_EQ(run([&](const DebugCommands& c) { c.wifi(database, "2023-11-13"); }),
              "No Wi-Fi observations on 2023-11-13.\n");
}

TEST_F(DebugCommandsViewTest, AWiFiLine) {
    DayLanes::Lane lane;
    lane.header.label = "Cafe";
    // Without blocks: no clock range and no samples.
    EXPECT_EQ(DebugCommands::wifiLine(lane, Calendar::current()),
              "  Cafe                                —               observed —  0 stretches   0 samples");
    lane.header.label = std::string(34, 'n');
    lane.header.here = 3000;
    lane.header.away = 600;
    lane.blocks.push_back(DayLanes::Block{0, now - 7200, now - 6000, 3, false, 5});
    lane.blocks.push_back(DayLanes::Block{1, now - 5000, now - 3600, 3, true, std::nullopt});
    EXPECT_EQ(DebugCommands::wifiLine(lane, Calendar::current()),
              "  " + lane.header.label + "  20:13 – 21:13   observed 1 h 2 stretches   5 samples");
    lane.header.label = std::string(33, 'm') + "xy";
    EXPECT_EQ(DebugCommands::wifiLine(lane, Calendar::current()),
              "  " + std::string(33, 'm') + "…  20:13 – 21:13   observed 1 h 2 stretches   5 samples");
}

TEST_F(DebugCommandsViewTest, ChangesShowTheNewestRowsAndTheTableCount) {
    EXPECT_EQ(run([&](const DebugCommands& c) { c.changes(database, 30); }), "No changes yet.\n");
    ChangeStore store(database, Calendar::current());
    for (int i = 0; i < 40; ++i) {
        store.record("/src/app", "f" + std::to_string(i) + ".txt", now + i * 60, false, 1, 0, 0, ChangeFlags());
    }
    std::string five;
    for (int i = 35; i < 40; ++i) {
        five += CLIFormat::timestamp(now + i * 60) + "  file  " + CLIFormat::padded("f" + std::to_string(i) + ".txt", 54) +
                "here 1   [/src/app]\n";
    }
    EXPECT_EQ(run([&](const DebugCommands& c) { c.changes(database, 5); }), five + "\n40 row(s), newest last.\n");
    EXPECT_EQ(run([&](const DebugCommands& c) { c.changes(database, 0); }), "\n40 row(s), newest last.\n");
}

TEST_F(DebugCommandsViewTest, AChangeLineShowsPathCountsFlagsAndRoot) {
    const std::string path52(52, 'p');
    const std::string path53 = std::string(51, 'q') + "rs";
    struct Case {
        std::string path;
        bool isDir;
        int64_t here, away, agent;
        int64_t flags;
        std::string expected;
    };
    const Case cases[] = {
        {"", true, 3, 0, 1, ChangeFlags::collapsedValue | ChangeFlags::floodValue,
         "dir   (root)" + std::string(48, ' ') + "here 3, agent 1  {collapsed,flood}   [/r]"},
        {"a/b", true, 0, 2, 0, ChangeFlags::bulkCopyValue | ChangeFlags::coalescedValue,
         "dir   a/b" + std::string(51, ' ') + "away 2  {bulk_copy,coalesced}   [/r]"},
        {path52, false, 1, 4, 2, 0, "file  " + path52 + "  here 1, away 4, agent 2   [/r]"},
        {path53, false, 0, 0, 0, 0, "file  " + std::string(51, 'q') + "…" + std::string(2, ' ') + "   [/r]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::shared_ptr<Database> fresh = Database::openInMemory();
        ChangeStore(fresh, Calendar::current())
            .record("/r", c.path, now, c.isDir, c.here, c.away, c.agent, ChangeFlags(c.flags));
        EXPECT_EQ(run([&](const DebugCommands& commands) { commands.changes(fresh, 30); }),
                  "2023-11-14 22:13:20  " + c.expected + "\n\n1 row(s), newest last.\n");
    }
}

// ---- the views as the built tool runs them, over a throwaway data folder ----

class DebugCommandsToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        fs::create_directories(root / "home");
        data = root / "data";
        file = data / "morrowlake.sqlite";
        fs::create_directories(data);
        // A chooser whose live folder lies elsewhere writes this one as a throwaway, with its key file.
        CLIDatabase chooser(Environment{{"HOME", (root / "elsewhere").string()}}, nullptr, SystemClock::shared());
        database = chooser.openForWriting(file, "test");
        environment = cliEnvironment({{"HOME", (root / "home").string()}});
    }

    CLIOutcome tool(std::vector<std::string> words) {
        words.push_back("--db");
        words.push_back(file.string());
        return CLIProcess::run(words, environment);
    }
    Event insert(Event row) {
        EventStore store(database, SystemClock::shared(), Calendar::current());
        row.id = store.insert(row);
        return row;
    }
    // Whether the process has the database file or its log open.
    bool holdsDatabase(pid_t pid) const {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            std::error_code unreadable;
            const std::string target = fs::read_symlink(fd.path(), unreadable).string();
            if (target.rfind(file.string(), 0) == 0) return true;
        }
        return false;
    }

    testing::ScopedTimeZone zone{"UTC"};
    TemporaryDirectory dir;
    fs::path root, data, file;
    std::shared_ptr<Database> database;
    std::map<std::string, std::string> environment;
};

TEST_F(DebugCommandsToolTest, TheReadingViewsRunFromTheCommandTable) {
    const Event first = insert(event(now, EventKind::window, "com.example.editor", "com.example.editor\x1fmain.cpp"));
    const Event second = insert(event(now + 5, EventKind::file, "file", "/src/app"));
    ChangeStore(database, Calendar::current()).record("/src/app", "", now, true, 1, 0, 0, ChangeFlags());

    CLIOutcome status = tool({"debug", "status"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(status.out.substr(0, status.out.find('\n')), "database   " + file.string());
    EXPECT_NE(status.out.find("\nevents     2\n"), std::string::npos) << status.out;
    EXPECT_EQ(status.out.find("size       0 B"), std::string::npos) << status.out;

    CLIOutcome events = tool({"debug", "events"});
    EXPECT_EQ(events.status, 0) << events.err;
    EXPECT_EQ(events.out, CLIFormat::line(first) + "\n" + CLIFormat::line(second) + "\n\n2 event(s), newest last.\n");
    // A count below 1 is refused, not read as none.
    CLIOutcome negative = tool({"debug", "events", "--last", "-4"});
    EXPECT_EQ(negative.status, 2);
    EXPECT_EQ(negative.out, "");
    EXPECT_EQ(negative.err.substr(0, negative.err.find('\n')), "--last must be a whole number of 1 or more, got “-4”.");

    CLIOutcome changes = tool({"debug", "changes"});
    EXPECT_EQ(changes.status, 0) << changes.err;
    EXPECT_NE(changes.out.find("(root)"), std::string::npos) << changes.out;

    // Without --follow, tail is events without the closing line.
    CLIOutcome tail = tool({"debug", "tail", "--last", "1"});
    EXPECT_EQ(tail.status, 0) << tail.err;
    EXPECT_EQ(tail.out, CLIFormat::line(second) + "\n");

    CLIOutcome typo = tool({"debug", "devices", "--date", "2024-02-30"});
    EXPECT_EQ(typo.status, 2);
    EXPECT_EQ(typo.err, "--date must be a day as YYYY-MM-DD, got “2024-02-30”.\n" + CLIOptions::generalSection() + "\n");
    EXPECT_EQ(typo.out, "");
}

TEST_F(DebugCommandsToolTest, TheReadingViewsRefuseTheLiveDataFolder) {
    const fs::path live = root / "home" / ".local" / "share" / "Morrowlake";
    fs::create_directories(live);
    writeFile(live / "morrowlake.sqlite", "");
    for (const char* view : {"status", "events", "changes", "tail", "wifi", "devices", "power", "vpn"}) {
        SCOPED_TRACE(view);
        CLIOutcome outcome = CLIProcess::run({"debug", view}, environment);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err,
                  std::string(CLIDatabase::Failure::liveContainer(std::string("morrowlake-cli debug ") + view).what()) +
                      "\n");
    }
}

TEST_F(DebugCommandsToolTest, FollowingTailPrintsEachEventOnceAndHoldsNoConnectionBetweenPolls) {
    constexpr std::chrono::seconds patience{20};
    CLIProcess process({"debug", "tail", "--follow", "--db", file.string()}, environment);
    std::string expected = "No events yet.\n";
    ASSERT_EQ(process.readOutputUntil(expected, patience), expected);

    const Event first = insert(event(now, EventKind::window, "com.example.editor", "com.example.editor\x1f" "a.cpp"));
    expected += CLIFormat::line(first) + "\n";
    ASSERT_EQ(process.readOutputUntil(expected, patience), expected);

    // Between polls the tool has nothing of the database open, so the log can be truncated.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool released = false;
    while (!released && std::chrono::steady_clock::now() < deadline) {
        released = !holdsDatabase(process.pid());
        if (!released) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(released);
    const fs::path log = data / "morrowlake.sqlite-wal";
    std::error_code error;
    for (int attempt = 0; attempt < 100 && fs::file_size(log, error) > 0; ++attempt) {
        database->truncateWriteAheadLog();
        if (fs::file_size(log, error) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(fs::file_size(log, error), 0u);

    const Event second = insert(event(now + 1, EventKind::file, "file", "/src/app"));
    const Event third = insert(event(now + 2, EventKind::prompt, "claude", "/src/app"));
    expected += CLIFormat::line(second) + "\n" + CLIFormat::line(third) + "\n";
    ASSERT_EQ(process.readOutputUntil(expected, patience), expected);
    // A later event after at least one more poll: nothing printed before it came again.
    const Event fourth = insert(event(now + 3, EventKind::window, "com.example.editor", "com.example.editor\x1f" "b.cpp"));
    expected += CLIFormat::line(fourth) + "\n";
    EXPECT_EQ(process.readOutputUntil(expected, patience), expected);

    ::kill(process.pid(), SIGINT);
    CLIOutcome outcome = process.finish();
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
}  // namespace morrowlake
