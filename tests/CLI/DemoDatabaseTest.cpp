#include "CLI/Commands/DemoDatabase.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Access/AccessSettingsBox.hpp"
#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Agents/Codex/CodexSessionsCollector.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Agents/Codex/CodexReingest.hpp"
#include "Core/CaptureRules/ThrowawayMarker.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Foundation/InstanceLease.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/FakeFileEventSource.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::folderEntries;
using testing::MemoryDatabaseKeyStore;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

// MARK: - Generators

TEST(DemoDatabaseTest, TablesKeepTheirOrderAndNames) {
    ASSERT_EQ(DemoDatabase::threads().size(), 10u);
    EXPECT_EQ(DemoDatabase::threads()[5].blurb, std::string(DemoDatabase::invoicingService) + " API glue");
    EXPECT_EQ(DemoDatabase::threads()[5].prompts[0],
              "parse the " + std::string(DemoDatabase::invoicingService) + " webhook payload");
    EXPECT_TRUE(DemoDatabase::threads()[8].prompts.empty());
    EXPECT_TRUE(DemoDatabase::threads()[9].prompts.empty());
    ASSERT_EQ(DemoDatabase::apps().size(), 8u);
    ASSERT_EQ(DemoDatabase::demoApps().size(), 8u);
    EXPECT_EQ(DemoDatabase::demoApps()[4].bundleID, DemoDatabase::notesBundleID);
    double shares = 0;
    for (const auto& app : DemoDatabase::demoApps()) shares += app.share;
    EXPECT_NEAR(shares, 1.0, 1e-9);
}

TEST(DemoDatabaseTest, DigestWithNothingWorkedOnFallsBackToThreadZero) {
    // A weekend day whose every presence draw is high: find a seed that gives it.
    const Calendar calendar = Calendar::inTimeZone("UTC");
    bool found = false;
    for (uint64_t seed = 0; seed < 2000 && !found; ++seed) {
        DeterministicRandom random(seed);
        DayDigest digest = DemoDatabase::makeDigest("2026-03-28", random, calendar);  // a Saturday
        if (digest.threads.size() != 1 || digest.threads[0].intensity != 0 ||
            digest.threads[0].summary.rfind("A short look", 0) != 0) {
            continue;
        }
        found = true;
        EXPECT_EQ(digest.threads[0].name, "Vltava CRM migration");
        EXPECT_EQ(digest.threads[0].summary, "A short look at moving the crm off the legacy mysql box.");
        EXPECT_EQ(digest.threads[0].evidence,
                  (std::vector<std::string>{"port the contacts importer to the new schema"}));
        // Then only the day note was drawn, and at least 15 active minutes follow.
        EXPECT_GE(DemoDatabase::activeMinutes(digest, random), 15);
    }
    EXPECT_TRUE(found);
}

TEST(DemoDatabaseTest, SummaryAndEvidenceFollowTheirDraws) {
    const DemoDatabase::Thread& thread = DemoDatabase::threads()[0];
    DeterministicRandom random(42);
    DeterministicRandom replay(42);
    const auto& opener = DemoDatabase::summaryOpeners()[replay.below(5)];
    const auto& closer = DemoDatabase::summaryClosers()[replay.below(5)];
    std::string expected = opener + " moving the crm off the legacy mysql box — most of the day. " + closer;
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(DemoDatabase::summary(thread, "2026-03-30", 2, random), expected);
    EXPECT_EQ(random.state(), replay.state());

    // Evidence: 2 to 4 distinct elements of the pool.
    for (uint64_t seed = 0; seed < 50; ++seed) {
        DeterministicRandom draws(seed);
        std::vector<std::string> evidence = DemoDatabase::evidence(thread, draws);
        ASSERT_GE(evidence.size(), 2u);
        ASSERT_LE(evidence.size(), 4u);
        EXPECT_EQ(std::set<std::string>(evidence.begin(), evidence.end()).size(), evidence.size());
    }
}

TEST(DemoDatabaseTest, SyntheticDaysKeepTheirShape) {
    const Calendar calendar = Calendar::inTimeZone("Europe/Prague");
    const LocalDay::Range range = *LocalDay::range("2026-03-10", calendar);
    for (uint64_t seed = 0; seed < 40; ++seed) {
        DeterministicRandom random(seed);
        std::vector<Event> events = DemoDatabase::syntheticEvents("2026-03-10", random, calendar);
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front().key, "active_start");
        EXPECT_EQ(events.front().ts, range.start + 32'400);
        EXPECT_EQ(events.back().key, "active_end");
        EXPECT_EQ(events.back().ts, *events[events.size() - 2].lastTs);
        EXPECT_LE(events.size() - 2, 30u);
        // Past 19:00 only when the last window crosses it.
        if (events.size() - 2 < 14) {
            EXPECT_GT(events.back().ts, range.start + 68'400);
        }
        if (events.back().ts > range.start + 68'400) {
            EXPECT_LE(events[events.size() - 2].ts, range.start + 68'400);
        }
        for (const auto& row : DemoDatabase::syntheticChanges("2026-03-10", random, calendar)) {
            EXPECT_EQ(row.here + row.away, 1);
            EXPECT_EQ(row.agent, row.away);
            EXPECT_TRUE(row.path.ends_with(".cpp"));
        }
        for (const auto& work : DemoDatabase::syntheticAgentWork("2026-03-10", random, calendar)) {
            EXPECT_LT(*work.endTs, range.end);
            EXPECT_EQ(work.lastTs, *work.endTs);
            EXPECT_TRUE(work.sessionID->starts_with("demo-old-"));
        }
    }
    DeterministicRandom random(1);
    EXPECT_TRUE(DemoDatabase::syntheticEvents("not a day", random, calendar).empty());
    EXPECT_TRUE(DemoDatabase::syntheticChanges("not a day", random, calendar).empty());
    EXPECT_TRUE(DemoDatabase::syntheticAgentWork("not a day", random, calendar).empty());
    EXPECT_EQ(random.state(), 1u);
}

// MARK: - Whole runs

class DemoDatabaseRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        fs::create_directories(home);
        environment = {{"HOME", home.string()}};
        database = std::make_shared<CLIDatabase>(
            environment, [] { return std::make_unique<MemoryDatabaseKeyStore>(); }, SystemClock::shared());
    }

    // A Wednesday after the spring change of the clocks, 14:30 in Prague.
    static DemoDatabase::Inputs inputs() {
        const Calendar calendar = Calendar::inTimeZone("Europe/Prague");
        const Instant now = *calendar.date(2026, 4, 1, 14, 30, 15);
        return {now, calendar, std::make_shared<FixedClock>(now)};
    }

    DemoDatabase::Outcome generate(const fs::path& folder, int64_t weeks = 2, uint64_t seed = 42) {
        std::ostringstream out;
        DemoDatabase::Outcome outcome = DemoDatabase::run(folder.string(), weeks, seed, inputs(), *database, out);
        printed = out.str();
        return outcome;
    }

    std::shared_ptr<Database> open(const fs::path& folder) const {
        return Database::openReadOnly(folder / "morrowlake.sqlite", ContainerKeyFile(folder).load());
    }

    // Every table's rows in rowid order, each value quoted, with the demonstration root
    // (which differs from run to run) written as "<root>".
    static std::string dump(Database& database, const fs::path& folder) {
        const std::string rootText = (folder / "roots" / "code").string();
        return database.read([&](Connection& connection) {
            std::string text;
            for (const Row& table : connection.rows(
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
                const std::string name = table.get<std::string>(0);
                std::string columns;
                for (const Row& column : connection.rows("SELECT name FROM pragma_table_info(?)", {name})) {
                    if (!columns.empty()) columns += " || '|' || ";
                    columns += "quote(\"" + column.get<std::string>(0) + "\")";
                }
                const bool virtualTable =
                    connection.value<int64_t>("SELECT count(*) FROM sqlite_master WHERE name = ? AND sql LIKE "
                                              "'CREATE VIRTUAL%'",
                                              {name})
                        .value_or(0) > 0;
                // The day counters and the stored change paths count the rows already digested, up
                // to a seal set by the clock.
                if (virtualTable || name == "morrowlake_migrations" || name.rfind("day_versions", 0) == 0 ||
                    name.rfind("change_paths", 0) == 0)
                    continue;
                // Empty tables stay out, so that a table added to the schema leaves the digest as it is.
                std::vector<Row> rows =
                    connection.rows("SELECT " + columns + " FROM \"" + name + "\" ORDER BY rowid");
                if (rows.empty()) continue;
                text += "# " + name + "\n";
                for (const Row& row : rows) {
                    std::string line = row.optional<std::string>(0).value_or("NULL");
                    for (size_t at = line.find(rootText); at != std::string::npos; at = line.find(rootText, at)) {
                        line.replace(at, rootText.size(), "<root>");
                    }
                    text += line + "\n";
                }
            }
            return text;
        });
    }

    static uint64_t fnv1a(const std::string& text) {
        uint64_t hash = 0xcbf29ce484222325ULL;
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 0x100000001b3ULL;
        }
        return hash;
    }

    // The golden run, made once for the tests that only read it.
    struct GoldenRun {
        TemporaryDirectory dir;
        fs::path folder;
        DemoDatabase::Outcome outcome;
        std::string printed;
    };
    static std::unique_ptr<GoldenRun>& goldenRun() {
        static std::unique_ptr<GoldenRun> run;
        return run;
    }
    static const GoldenRun& golden() {
        if (!goldenRun()) {
            auto run = std::make_unique<GoldenRun>();
            run->folder = fs::canonical(run->dir.path()) / "golden";
            testing::ScopedTimeZone zone("Europe/Prague");
            CLIDatabase choice({{"HOME", (fs::canonical(run->dir.path()) / "home").string()}},
                               [] { return std::make_unique<MemoryDatabaseKeyStore>(); }, SystemClock::shared());
            std::ostringstream out;
            run->outcome = DemoDatabase::run(run->folder.string(), 2, 42, inputs(), choice, out);
            run->printed = out.str();
            goldenRun() = std::move(run);
        }
        return *goldenRun();
    }
    static void TearDownTestSuite() { goldenRun().reset(); }

    TemporaryDirectory dir;
    fs::path root, home;
    Environment environment;
    std::shared_ptr<CLIDatabase> database;
    std::string printed;
};

TEST_F(DemoDatabaseRunTest, GoldenTwoWeeksAreReproducible) {
    testing::ScopedTimeZone zone("Europe/Prague");
    const fs::path first = golden().folder, second = root / "second";
    const DemoDatabase::Outcome& outcome = golden().outcome;
    generate(second);

    const std::string text = dump(*open(first), first);
    EXPECT_EQ(text, dump(*open(second), second));
    EXPECT_EQ(outcome.days, 10);  // Monday 23 March to Wednesday 1 April
    EXPECT_EQ(fnv1a(text), 0xaf9f9c66b8497cfaULL) << "rows changed: " << outcome.changeRows << " changes, "
                                   << outcome.agentIntervals << " intervals, " << outcome.placesDays << " places";

    std::istringstream lines(printed);
    std::vector<std::string> summary;
    for (std::string line; std::getline(lines, line);) summary.push_back(line);
    ASSERT_EQ(summary.size(), 5u);
    EXPECT_EQ(summary[0], "Wrote " + (second / "morrowlake.sqlite").string());
    EXPECT_EQ(summary[1], "  10 days · 2 weeks · seed 42");
    EXPECT_EQ(summary[2], "  " + std::to_string(outcome.changeRows) + " change row(s) · " +
                              std::to_string(outcome.agentIntervals) + " agent interval(s) · " +
                              std::to_string(outcome.placesDays) + " stored day(s) of places");
    EXPECT_EQ(summary[3], "Run the app against it:");
    // The tests' folders lie in a temporary location.
    EXPECT_TRUE(summary[4].starts_with("  MORROWLAKE_HOME=" + second.string() + " MORROWLAKE_ALLOW_TEMP_ROOTS=1 /"))
        << summary[4];
    EXPECT_TRUE(summary[4].ends_with("/morrowlake")) << summary[4];

    // Another seed is other data.
    const fs::path third = root / "third";
    generate(third, 2, 0);
    EXPECT_NE(dump(*open(third), third), text);
}

TEST_F(DemoDatabaseRunTest, GoldenRunHoldsTheDayRecordInvariants) {
    testing::ScopedTimeZone zone("Europe/Prague");
    const fs::path folder = golden().folder;
    auto db = open(folder);
    const Calendar calendar = inputs().calendar;
    const std::string today = LocalDay::dayKey(inputs().now, calendar);
    DayStore days(db, SystemClock::shared());
    std::set<std::string> firstDirectories;
    for (const auto& thread : DemoDatabase::threads()) firstDirectories.insert(thread.directories.front());

    std::vector<DayRecord> records = days.recentDays(-1);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records.front().date, today);
    for (const DayRecord& record : records) {
        SCOPED_TRACE(record.date);
        EXPECT_FALSE(record.digestJSON.has_value());  // the digest only drives the numbers
        std::optional<DayStats> stats = record.stats();
        ASSERT_TRUE(stats);
        const LocalDay::Range range = *LocalDay::range(record.date, calendar);
        int64_t byHour = 0;
        for (int64_t minutes : stats->activeMinutesByHour) byHour += minutes;
        int64_t apps = 0;
        for (const auto& app : stats->topApps) apps += app.minutes;
        EXPECT_EQ(byHour, stats->activeMinutes);
        EXPECT_EQ(apps, stats->activeMinutes);
        EXPECT_EQ(stats->windowSamples, 3 * stats->activeMinutes);
        EXPECT_LE(stats->topDirectories.size(), 5u);
        for (const auto& directory : stats->topDirectories) EXPECT_TRUE(firstDirectories.count(directory.path));
        EXPECT_EQ(stats->eventsMaxTs, range.start + 72'000);
        const int64_t h0 = (*stats->firstActiveTs - range.start) / 3'600;
        EXPECT_GE(h0, 8);
        EXPECT_LE(h0, 10);
        if (record.date == today) {
            EXPECT_FALSE(record.activeMinutes.has_value());
            EXPECT_EQ(stats->activeMinutes, 0);
            EXPECT_TRUE(stats->topApps.empty());
            EXPECT_EQ(stats->longestSessionMinutes, 30);
            EXPECT_EQ(stats->lastActiveTs, stats->firstActiveTs);
            EXPECT_FALSE(stats->topDirectories.empty());
        } else {
            ASSERT_TRUE(record.activeMinutes.has_value());
            EXPECT_GE(*record.activeMinutes, 15);
            EXPECT_LE(*record.activeMinutes, 660);
            EXPECT_LE(stats->activeMinutes, *record.activeMinutes);
            EXPECT_GE(stats->sessions, 2);
            EXPECT_LE(stats->sessions, 4);
        }
    }
    // No day after today.
    EXPECT_FALSE(days.day("2026-04-02").has_value());
}

TEST_F(DemoDatabaseRunTest, GoldenRunHoldsTheRawRowInvariants) {
    testing::ScopedTimeZone zone("Europe/Prague");
    const fs::path folder = golden().folder;
    auto db = open(folder);
    const Calendar calendar = inputs().calendar;
    const int64_t nowTs = unixSeconds(inputs().now);
    const std::string today = LocalDay::dayKey(inputs().now, calendar);
    const std::string demoRoot = (folder / "roots" / "code").string();
    EventStore events(db, SystemClock::shared(), calendar);
    ChangeStore changes(db, calendar);
    AgentWorkStore agents(db, calendar);
    std::set<std::string> background(DemoDatabase::backgroundDirectories().begin(),
                                      DemoDatabase::backgroundDirectories().end());

    int checkedDays = 0;
    for (int d = 0; d < 14; ++d) {
        const std::string dayKey = *LocalDay::dayKey(-d, today, calendar);
        SCOPED_TRACE(dayKey);
        const LocalDay::Range range = *LocalDay::range(dayKey, calendar);
        std::vector<Event> windows = events.events(dayKey, EventKind::window);
        std::vector<Event> prompts = events.events(dayKey, EventKind::prompt);
        std::vector<Event> sessions = events.events(dayKey, EventKind::session);
        ASSERT_FALSE(windows.empty());
        EXPECT_LE(windows.size(), 44u);
        EXPECT_LE(prompts.size(), 7u);
        EXPECT_GE(windows.front().ts, range.start + 32'400);
        EXPECT_LE(windows.front().ts, range.start + 32'520);
        for (size_t i = 0; i < windows.size(); ++i) {
            const Event& window = windows[i];
            EXPECT_EQ(*window.lastTs, window.ts + 760);
            if (i + 1 < windows.size()) {
                EXPECT_LT(*window.lastTs, windows[i + 1].ts);
            }
            std::optional<WindowPayload> payload = window.decodePayload<WindowPayload>();
            ASSERT_TRUE(payload);
            const int64_t slot = (window.ts - range.start - 32'400) / 900;
            if (slot % 9 == 4) {
                EXPECT_EQ(window.source, DemoDatabase::passwordManagerBundleID);
                EXPECT_EQ(payload->title, "");
                EXPECT_EQ(payload->hidden, HiddenReason::app);
                EXPECT_FALSE(payload->url.has_value());
            } else {
                EXPECT_FALSE(payload->hidden.has_value());
                if (payload->document) {
                    EXPECT_TRUE(payload->document->starts_with(demoRoot + "/"));
                }
                if (payload->url) {
                    EXPECT_TRUE(payload->url->ends_with("/demo"));
                }
            }
            EXPECT_LT(window.ts, nowTs);
        }
        for (const Event& prompt : prompts) {
            const int64_t slot = (prompt.ts - range.start - 32'400) / 900;
            EXPECT_EQ(slot % 7, 0);
            EXPECT_EQ(prompt.source, slot % 14 == 0 ? "codex" : "claude");
        }
        // Sessions come in pairs, the evening one ending a minute before the day's end at the latest.
        ASSERT_EQ(sessions.size() % 2, 0u);
        for (const Event& session : sessions) {
            EXPECT_LE(session.ts, range.end - 60);
            EXPECT_LE(session.ts, nowTs);
        }
        if (d == 0) {
            EXPECT_EQ(sessions.size(), 4u);  // the evening session has not begun at 14:30
            EXPECT_EQ(sessions.back().ts, nowTs);  // and the afternoon one ends now
        } else {
            EXPECT_EQ(sessions.size(), 6u);
        }

        for (const ChangeRow& row : changes.changes(dayKey)) {
            EXPECT_EQ(row.root, demoRoot);
            EXPECT_LT(row.bucketTs, nowTs);
            EXPECT_GE(row.here + row.away, 1);
            const int64_t offset = row.bucketTs - range.start;
            const std::string folderName = row.path.substr(0, row.path.rfind('/'));
            if (background.count(folderName)) {
                EXPECT_EQ(row.here, 0);
                EXPECT_EQ(row.agent, 0);
                EXPECT_TRUE(row.path.ends_with(".md"));
                EXPECT_GE(offset, 7'200);  // 02:00 to 07:00
                EXPECT_LE(offset, 25'200);
            } else if (row.away > 0) {
                EXPECT_EQ(row.here, 0);  // night bursts are away and made by an agent
                EXPECT_EQ(row.agent, row.away);
                EXPECT_GE(offset, 3'600);  // 01:00 to 04:00
                EXPECT_LE(offset, 14'400);
            } else {
                EXPECT_GE(offset, 32'400);  // 09:00 to 19:00
                EXPECT_LE(offset, 68'400);
                EXPECT_LE(row.agent, row.here);
            }
        }
        for (const AgentWork& work : agents.work(dayKey)) {
            const int64_t offset = work.startTs - range.start;
            const bool night = offset >= 3'600 && offset <= 3'600 * 4 + 3'000;
            const bool daytime = offset >= 32'400 && offset <= 32'400 + 9 * 3'600 + 3'000;
            EXPECT_TRUE(night || daytime) << offset;
            EXPECT_LE(*work.endTs, std::min(range.end - 1, nowTs));
            EXPECT_TRUE(work.workdir.starts_with(demoRoot + "/"));
            EXPECT_TRUE(work.sessionID->starts_with("demo-" + std::to_string(d) + "-"));
        }
        ++checkedDays;
    }
    EXPECT_EQ(checkedDays, 14);
    // Nothing before the fourteen days; the background folders only as change rows.
    EXPECT_TRUE(events.events(*LocalDay::dayKey(-14, today, calendar)).empty());
    EXPECT_TRUE(fs::is_directory(folder / "roots" / "code" / "notes" / "sync"));
}

TEST_F(DemoDatabaseRunTest, ARunJustAfterMidnightWritesNoRawRowsForToday) {
    testing::ScopedTimeZone zone("Europe/Prague");
    DemoDatabase::Inputs early = inputs();
    early.now = *early.calendar.date(2026, 4, 1, 0, 30, 0);
    const fs::path folder = root / "demo";
    std::ostringstream out;
    DemoDatabase::run(folder.string(), 1, 42, early, *database, out);

    auto db = open(folder);
    const std::string today = "2026-04-01";
    EventStore events(db, SystemClock::shared(), early.calendar);
    ChangeStore changes(db, early.calendar);
    AgentWorkStore agents(db, early.calendar);
    DayStore days(db, SystemClock::shared());
    DayPlacesStore places(db, SystemClock::shared());
    EXPECT_TRUE(events.events(today).empty());
    EXPECT_TRUE(changes.changes(today).empty());
    EXPECT_TRUE(agents.work(today).empty());
    // Today still gets its day record.
    ASSERT_TRUE(days.day(today).has_value());
    EXPECT_TRUE(places.places("2026-03-31").has_value());
    EXPECT_FALSE(events.events("2026-03-31").empty());
}

TEST_F(DemoDatabaseRunTest, OlderWeeksGetPlacesWithoutRawRows) {
    testing::ScopedTimeZone zone("Europe/Prague");
    const fs::path folder = root / "demo";
    DemoDatabase::Outcome outcome = generate(folder, 4);
    EXPECT_EQ(outcome.days, 24);
    auto db = open(folder);
    const Calendar calendar = inputs().calendar;
    DayPlacesStore places(db, SystemClock::shared());
    EventStore events(db, SystemClock::shared(), calendar);
    std::set<std::string> stored = places.storedDayKeys();
    EXPECT_EQ(static_cast<int64_t>(stored.size()), outcome.placesDays);
    // 9 to 18 March are older than the raw rows: places only.
    EXPECT_TRUE(stored.count("2026-03-10"));
    EXPECT_TRUE(events.events("2026-03-10").empty());
    EXPECT_TRUE(stored.count("2026-03-30"));
    EXPECT_FALSE(stored.count("2026-04-02"));
}

// MARK: - Targets

// A child process holding the folder's lease until the pipe closes.
class LeaseHolder {
public:
    explicit LeaseHolder(const fs::path& folder) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(finish_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(finish_[1]);
            try {
                InstanceLease lease(folder);
                char byte = 'r';
                if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
                ssize_t ignored = ::read(finish_[0], &byte, 1);
                (void)ignored;
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(finish_[0]);
        char byte = 0;
        held_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~LeaseHolder() {
        ::close(finish_[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int finish_[2] = {-1, -1};
    bool held_ = false;
};

TEST_F(DemoDatabaseRunTest, TargetsAreVettedBeforeAnythingIsWritten) {
    const fs::path live = home / ".local" / "share" / "Morrowlake";
    fs::create_directories(live);
    writeFile(live / "settings.json", "{}");

    struct Case {
        std::string name;
        std::function<fs::path()> prepare;
        int status;
        std::string error;  // a part of standard error
    };
    const std::vector<Case> cases{
        {"absent", [&] { return root / "absent" / "demo"; }, 0, ""},
        {"empty",
         [&] {
             fs::create_directories(root / "empty");
             return root / "empty";
         },
         0, ""},
        {"marked",
         [&] {
             fs::create_directories(root / "marked");
             writeFile(root / "marked" / ThrowawayMarker::fileName, "");
             writeFile(root / "marked" / "notes.txt", "kept");
             return root / "marked";
         },
         0, ""},
        {"unmarked",
         [&] {
             fs::create_directories(root / "unmarked");
             writeFile(root / "unmarked" / "morrowlake.sqlite", "not ours to delete");
             writeFile(root / "unmarked" / "settings.json", "{\"mine\":true}");
             return root / "unmarked";
         },
         1, "is not marked throwaway"},
        {"a file",
         [&] {
             writeFile(root / "file", "text");
             return root / "file";
         },
         1, "it is not a folder"},
        {"live", [&] { return live; }, 1, "that is the live container"},
        {"live through a link",
         [&] {
             fs::create_symlink(live, root / "link");
             return root / "link";
         },
         1, "that is the live container"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = c.prepare();
        const bool existed = fs::exists(folder);
        const std::set<std::string> before = existed && fs::is_directory(folder) ? folderEntries(folder)
                                                                                   : std::set<std::string>{};
        std::ostringstream out, err;
        CLIEntry entry(environment, out, err, database);
        const int status = entry.run({"demo-db", folder.string(), "--weeks", "1"});
        EXPECT_EQ(status, c.status) << err.str();
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        if (c.status == 0) {
            EXPECT_TRUE(ThrowawayMarker::isMarked(folder));
            EXPECT_TRUE(fs::exists(folder / "morrowlake.sqlite"));
            EXPECT_TRUE(fs::is_directory(folder / "inbox"));
            SettingsStore settings(AppPaths{folder});
            const Settings saved = settings.update([](Settings&) {});
            EXPECT_EQ(saved.roots, std::vector<std::string>{(folder / "roots" / "code").string()});
            EXPECT_TRUE(saved.onboardingCompleted);
            if (c.name == "marked") {
                EXPECT_EQ(readFile(folder / "notes.txt"), "kept");
            }
        } else {
            EXPECT_EQ(out.str(), "");
            if (existed && fs::is_directory(folder)) {
                EXPECT_EQ(folderEntries(folder), before);
            }
        }
    }
    EXPECT_EQ(readFile(root / "unmarked" / "morrowlake.sqlite"), "not ours to delete");
    EXPECT_EQ(folderEntries(live), std::set<std::string>{"settings.json"});
}

TEST_F(DemoDatabaseRunTest, AFolderLeasedByARunningProcessIsRefused) {
    const fs::path folder = root / "demo";
    fs::create_directories(folder);
    writeFile(folder / ThrowawayMarker::fileName, "");
    LeaseHolder holder(folder);
    ASSERT_TRUE(holder.held());
    std::ostringstream out, err;
    CLIEntry entry(environment, out, err, database);
    EXPECT_EQ(entry.run({"demo-db", folder.string(), "--weeks", "1"}), 1);
    EXPECT_EQ(err.str(), "Morrowlake is already running for this data folder.\n");
    EXPECT_FALSE(fs::exists(folder / "morrowlake.sqlite"));
    EXPECT_FALSE(fs::exists(folder / "inbox"));
    EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST_F(DemoDatabaseRunTest, ASecondRunReplacesTheDatabaseAndKeepsTheRoots) {
    const fs::path folder = root / "demo";
    DemoDatabase::Outcome first = generate(folder, 1);
    writeFile(folder / "roots" / "code" / "morrowlake" / "App" / "Keep.swift", "kept");
    // A stale log of another database must not be replayed onto the new file.
    writeFile(folder / "morrowlake.sqlite-wal", std::string(4096, 'x'));
    writeFile(folder / "morrowlake.sqlite-shm", std::string(4096, 'y'));
    DemoDatabase::Outcome second = generate(folder, 1);

    EXPECT_EQ(second.changeRows, first.changeRows);
    EXPECT_EQ(second.placesDays, first.placesDays);
    EXPECT_EQ(readFile(folder / "roots" / "code" / "morrowlake" / "App" / "Keep.swift"), "kept");
    EXPECT_FALSE(fs::exists(folder / "morrowlake.sqlite-wal"));
    EXPECT_FALSE(fs::exists(folder / "morrowlake.sqlite-shm"));
    auto db = open(folder);
    ChangeStore changes(db, inputs().calendar);
    EXPECT_EQ(changes.count(), second.changeRows);
    // The lease was given back.
    InstanceLease lease(folder);
    EXPECT_TRUE(lease.isHeld());
}

TEST_F(DemoDatabaseRunTest, UsageAndWeeksLimits) {
    struct Case {
        std::vector<std::string> words;
        int status;
    };
    const std::string usage = std::string(CLIEntry::demoDatabaseUsage) + "\n";
    for (const Case& c : std::vector<Case>{{{"demo-db"}, 1}, {{"demo-db", ""}, 1}}) {
        std::ostringstream out, err;
        CLIEntry entry(environment, out, err, database);
        EXPECT_EQ(entry.run(c.words), c.status);
        EXPECT_EQ(err.str(), usage);
        EXPECT_FALSE(fs::exists(root / "x"));
    }
    // Weeks outside 1 … 520 are refused with the accepted range, never taken as another number.
    for (const char* weeks : {"521", "0", "-3"}) {
        std::ostringstream out, err;
        CLIEntry entry(environment, out, err, database);
        EXPECT_EQ(entry.run({"demo-db", (root / "x").string(), "--weeks", weeks, "--seed", "0"}), 2);
        EXPECT_EQ(err.str(), "--weeks must be a whole number from 1 to 520, got “" + std::string(weeks) + "”.\n" + usage);
        EXPECT_FALSE(fs::exists(root / "x"));
    }
    std::ostringstream out, err;
    CLIEntry entry(environment, out, err, database);
    EXPECT_EQ(entry.run({"demo-db", (root / "w1").string(), "--weeks", "1", "--seed", "0"}), 0) << err.str();
    EXPECT_NE(out.str().find(" days · 1 weeks · seed 0\n"), std::string::npos) << out.str();
}

// The application's Codex reader re-ingests what older import rules stored unless the marker
// says today's rules made it. The demonstration's Codex rows have no session files behind
// them, so a re-ingest would delete them for good.
TEST_F(DemoDatabaseRunTest, AnApplicationStartedOnTheFolderKeepsItsCodexWork) {
    const fs::path folder = root / "demo";
    const std::map<std::string, std::string> env = cliEnvironment({{"HOME", home.string()}});
    ASSERT_EQ(CLIProcess::run({"demo-db", folder.string(), "--weeks", "1"}, env).status, 0);
    const fs::path file = folder / "morrowlake.sqlite";
    auto codexRows = [](Database& db) {
        return db.read([](Connection& connection) {
            std::vector<std::string> rows;
            for (const Row& row : connection.rows("SELECT session_id || ' ' || start_ts || ' ' || end_ts FROM agent_work "
                                                  "WHERE tool = 'codex' UNION ALL SELECT 'prompt ' || ts FROM events "
                                                  "WHERE source = 'codex' ORDER BY 1"))
                rows.push_back(row.get<std::string>(0));
            return rows;
        });
    };
    const std::vector<std::string> made = codexRows(*open(folder));
    ASSERT_FALSE(made.empty());

    // Two starts of the reader as the capture wiring builds it, each over a fresh opening.
    const fs::path sessions = root / "codex-sessions";
    fs::create_directories(sessions);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        std::shared_ptr<Database> db = database->openForWriting(file, "check");
        testing::AsyncTest test;
        const Calendar calendar = Calendar::current();
        auto state = std::make_shared<CollectorStateStore>(db);
        auto events = std::make_shared<EventStore>(db, SystemClock::shared(), calendar);
        auto tracker = std::make_shared<AgentWorkTracker>(test.context(), std::make_shared<AgentWorkStore>(db, calendar),
                                                          SystemClock::shared());
        auto repair = std::make_shared<CodexReingest>(db, state, SystemClock::shared(), calendar);
        auto reader = std::make_shared<CodexSessionsCollector>(test.context(), sessions,
                                                               std::make_shared<testing::FakeFileEventSource>(), events,
                                                               state, tracker, repair, SystemClock::shared(), true);
        test.run(reader->start());
        test.run(reader->stop());
        EXPECT_EQ(repair->lastWindowStart(), std::nullopt) << "no re-ingest ran";
        EXPECT_EQ(codexRows(*db), made);
    }

    CLIOutcome agents = CLIProcess::run({"places", "--range", "week", "--tree", "agents", "--db", file.string()},
                                        cliEnvironment({{"HOME", home.string()}, {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}}));
    ASSERT_EQ(agents.status, 0) << agents.err;
    EXPECT_NE(agents.out.find("\n  Codex"), std::string::npos) << agents.out;
}

TEST(DemoDatabaseTest, TheRunLineKeepsAFolderInATemporaryLocationFromBeingSwept) {
    const fs::path app = "/opt/morrowlake/App/morrowlake";
    struct Case {
        const char* name;
        const char* folder;
        Environment environment;
        bool allowed;
    };
    const Environment plain{{"HOME", "/home/me"}};
    const Environment scratch{{"HOME", "/home/me"}, {"TMPDIR", "/scratch/run"}};
    const Case cases[] = {
        {"below /tmp", "/tmp/demo", plain, true},
        {"below /var/tmp", "/var/tmp/a/demo", plain, true},
        {"the home's cache", "/home/me/.cache/demo", plain, true},
        {"below TMPDIR", "/scratch/run/demo", scratch, true},
        {"a folder of the home", "/home/me/demo", plain, false},
        {"a name that only starts like /tmp", "/tmpfiles/demo", plain, false},
    };
    for (const Case& c : cases) {
        const std::string line = DemoDatabase::runCommand(c.folder, app, c.environment);
        EXPECT_EQ(line, std::string("MORROWLAKE_HOME=") + c.folder + (c.allowed ? " MORROWLAKE_ALLOW_TEMP_ROOTS=1 " : " ") +
                            app.string())
            << c.name;
        // Started as the line says, the application keeps the folder's roots and agent work.
        Environment started = c.environment;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const size_t equals = word.find('=');
            if (equals != std::string::npos) started[word.substr(0, equals)] = word.substr(equals + 1);
        }
        EXPECT_EQ(AppPaths::allowsTemporaryRoots(started), c.allowed) << c.name;
    }
}

// The consent a demonstration turns on through `debug sql`, exactly as scripts/run writes it.
constexpr const char* consentStatement =
    "INSERT OR REPLACE INTO access_consent (id, settings_json, updated_at) VALUES (1, "
    "'{\"digests\":true,\"enabled\":true,\"httpEnabled\":false,\"httpPort\":47615,\"places\":true,"
    "\"rawEvents\":true,\"stats\":true}', 0)";

TEST_F(DemoDatabaseRunTest, TheToolWritesAFolderThatTheConsentStatementTurnsOn) {
    const fs::path folder = root / "demo";
    const std::map<std::string, std::string> env = cliEnvironment({{"HOME", home.string()}});
    CLIOutcome made = CLIProcess::run({"demo-db", folder.string(), "--weeks", "1"}, env);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_NE(made.out.find("Run the app against it:\n  MORROWLAKE_HOME=" + folder.string() + " "), std::string::npos);

    {
        AccessSettingsBox box(open(folder));
        EXPECT_FALSE(box.access().enabled);  // nothing outside the application sets it
    }
    CLIOutcome consent = CLIProcess::run(
        {"debug", "sql", consentStatement, "--db", (folder / "morrowlake.sqlite").string()}, env);
    ASSERT_EQ(consent.status, 0) << consent.err;

    AccessSettingsBox box(open(folder));
    const ExternalAccessSettings access = box.access();
    EXPECT_TRUE(access.enabled);
    EXPECT_TRUE(access.places && access.digests && access.stats && access.rawEvents);
    EXPECT_FALSE(access.httpEnabled);

    // scripts/run sends the same statement.
    const fs::path script = fs::path(__FILE__).parent_path().parent_path().parent_path() / "scripts" / "run";
    EXPECT_NE(readFile(script).find(consentStatement), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
