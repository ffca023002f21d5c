// Whether the readers and the agent writes stay as fast at 45 days of heavy history as at
// one: two encrypted databases, of 1 and of 45 days, filled through the writers as a heavy
// user fills them (per day about 5,000 window samples, 50,000 change rows over 2,000
// folders, 300 agent intervals with their prompts, session rows, and an erased half hour),
// then each reader on the newest day, an agent write, a change flush and an event insert on
// both. After the runs a table gives day 1, day 45 and their ratio (goal: at most 1.5 for every
// reader, an agent write under 100 us), from the fastest repetition when
// --benchmark_repetitions is given. The whole-history forms follow for information: their
// answer grows with the history.
//
// The filled databases are kept between runs in MORROWLAKE_BENCH_CACHE, else in
// "history-growth-cache" beside this program; a database whose fill did not finish is made
// again.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchFolder.hpp"
#include "Core/Agents/AgentImport.hpp"
#include "Core/Agents/AgentImportCommit.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AtomicFile.hpp"

namespace {

using namespace morrowlake;
namespace fs = std::filesystem;

constexpr const char* fillMarker = "history-growth fill 1";
constexpr int windowSamplesPerDay = 5'000;
constexpr int changeRowsPerDay = 50'000;
constexpr int folderCount = 2'000;
constexpr int agentIntervalsPerDay = 300;
constexpr int workStartHour = 8;
constexpr int workHours = 12;
constexpr double agentTimeout = 1800;
constexpr const char* root = "/home/me/code";

// No clock change in the 45 days from 6 May 2024 in Berlin: every day has 24 hours.
Calendar benchCalendar() { return Calendar::inTimeZone("Europe/Berlin"); }
int64_t dayStart(int day) { return unixSeconds(*benchCalendar().date(2024, 5, 6 + day)); }
Instant at(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

struct History {
    History(std::shared_ptr<Database> database, int days)
        : database(database),
          events(database, std::make_shared<FixedClock>(at(dayStart(days) + 12 * 3600)), benchCalendar()),
          changes(database, benchCalendar()),
          agents(database, benchCalendar()),
          newestDay(LocalDay::dayKey(at(dayStart(days - 1)), benchCalendar())),
          newest(*LocalDay::strictRange(newestDay, benchCalendar())) {}

    std::shared_ptr<Database> database;
    EventStore events;
    ChangeStore changes;
    AgentWorkStore agents;
    std::string newestDay;
    LocalDay::Range newest;
};

void fillDay(History& history, int day) {
    const int64_t work = dayStart(day) + workStartHour * 3600;
    const int64_t span = workHours * 3600;

    history.events.recordSession(SessionMarker::activeStart, "launch", at(work));
    // Runs of five samples per window over 40 windows, so rows both merge and start.
    for (int i = 0; i < windowSamplesPerDay; ++i) {
        const int window = (i / 5 + day) % 40;
        const std::string title = "Project " + std::to_string(window) + " — notes.md";
        history.events.recordWindowSample("Editor", "org.example.editor" + std::to_string(window % 4), title,
                                          std::string(root) + "/p" + std::to_string(window) + "/notes.md",
                                          std::nullopt, std::nullopt, false, at(work + i * span / windowSamplesPerDay));
    }
    history.events.recordSession(SessionMarker::activeEnd, "idle", at(work + span));

    // One flush per 900-second bucket: distinct files over the 2,000 folders, and a directory
    // row for every 50th folder touched.
    const int buckets = static_cast<int>(span / 900);
    const int rowsPerBucket = changeRowsPerDay / buckets;
    for (int bucket = 0; bucket < buckets; ++bucket) {
        ChangeFlush flush;
        const int64_t bucketTs = work + bucket * 900;
        for (int j = 0; j < rowsPerBucket; ++j) {
            const int folder = (bucket * 37 + j) % folderCount;  // the same folders every day
            const std::string directory = "p" + std::to_string(folder / 50) + "/m" + std::to_string(folder % 50);
            ChangeRow row;
            row.bucketTs = bucketTs;
            row.root = root;
            row.isDir = j % 50 == 0;
            row.path = row.isDir ? directory : directory + "/f" + std::to_string((j / folderCount + bucket) % 10) + ".c";
            row.here = 1 + j % 3;
            row.away = j % 7 == 0 ? 1 : 0;
            row.agent = j % 5 == 0 ? 1 : 0;
            flush.rows.push_back(std::move(row));
        }
        flush.checkpoints = {{"bench.files", std::to_string(bucketTs)}};
        history.changes.commit(flush);
    }

    // Each interval as an agent reader imports it: the prompt and the begin, a touch, the end.
    AgentImportCommit importer(history.database);
    for (int i = 0; i < agentIntervalsPerDay; ++i) {
        const int64_t t = work + i * span / agentIntervalsPerDay;
        const std::string tool = i % 3 == 0 ? "codex" : "claude";
        const std::string session = "s" + std::to_string(day) + "-" + std::to_string(i % 20);
        const std::string folder = std::string(root) + "/p" + std::to_string(i % 40);
        AgentImport batch;
        batch.prompts.push_back(AgentImport::prompt(tool, folder, session, at(t)));
        batch.actions = {AgentImport::Action::begin(tool, folder, session, at(t), true),
                         AgentImport::Action::touch(tool, session, at(t + 40), folder),
                         AgentImport::Action::end(tool, session, at(t + 90))};
        batch.checkpoints = {{"bench.agents", std::to_string(t)}};
        importer.commit(batch, agentTimeout);
    }

    // The user erased half an hour of the late evening, where nothing was recorded.
    history.database->write([&](Connection& db) {
        db.execute("INSERT INTO history_erased (start_ts, end_ts) VALUES (?, ?)",
                   {dayStart(day) + 23 * 3600, dayStart(day) + 23 * 3600 + 1800});
    });
}

fs::path cacheFolder() {
    if (const char* chosen = std::getenv("MORROWLAKE_BENCH_CACHE")) return chosen;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::temp_directory_path() : program.parent_path()) / "history-growth-cache";
}

bool filled(Database& database) {
    return database.read([](Connection& db) {
        return db.value<std::string>(CollectorStateStore::selectSQL, {"bench.history"}) ==
               std::optional<std::string>(fillMarker);
    });
}

// The database of `days` days, from the cache or filled now (a throwaway key of synthetic data
// kept owner-only beside it).
// Closed by main before the program exits: the engine's crypto library is shut down by then.
std::map<int, std::unique_ptr<History>>& openedHistories() {
    static std::map<int, std::unique_ptr<History>> opened;
    return opened;
}

History& history(int days) {
    std::unique_ptr<History>& slot = openedHistories()[days];
    if (slot) return *slot;

    const fs::path folder = cacheFolder();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path file = folder / ("history-" + std::to_string(days) + "d.sqlite");
    const fs::path keyFile = folder / ("history-" + std::to_string(days) + "d.key");
    if (std::optional<DatabaseKey> key = readBenchKey(keyFile); key && fs::exists(file)) {
        auto database = Database::open(file, *key);
        if (filled(*database)) {
            slot = std::make_unique<History>(database, days);
            return *slot;
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    const DatabaseKey key = DatabaseKey::random();
    AtomicFile::write(keyFile, key.hex(), 0600);
    std::fprintf(stderr, "Filling %d day(s) of history into %s...\n", days, file.c_str());
    slot = std::make_unique<History>(Database::open(file, key), days);
    for (int day = 0; day < days; ++day) fillDay(*slot, day);
    slot->database->write([](Connection& db) {
        db.execute(CollectorStateStore::upsertSQL, {"bench.history", fillMarker});
    });
    return *slot;
}

History& historyOf(const benchmark::State& state) { return history(static_cast<int>(state.range(0))); }

// A write that is rolled back: the cached database stays as filled.
struct Rollback {};
template <class Body>
void inRolledBackWrite(Database& database, Body body) {
    try {
        database.write([&](Connection& db) {
            body(db);
            throw Rollback{};
        });
    } catch (const Rollback&) {
    }
}

// MARK: writers

void BM_AgentTouchStep(benchmark::State& state) {
    History& h = historyOf(state);
    int64_t t = h.newest.start + 21 * 3600;
    inRolledBackWrite(*h.database, [&](Connection& db) {
        AgentWorkStore::begin(db, "claude", std::string(root) + "/p1", std::string("bench"), t, true, 1800);
        for (auto _ : state) benchmark::DoNotOptimize(AgentWorkStore::touch(db, "claude", std::string("bench"), ++t, 1800));
    });
}
BENCHMARK(BM_AgentTouchStep)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_AgentTouchTransaction(benchmark::State& state) {
    History& h = historyOf(state);
    int64_t t = h.newest.start + 21 * 3600;
    const std::optional<std::string> session("bench-committed");
    h.agents.begin("claude", std::string(root) + "/p1", session, at(t), true, agentTimeout);
    for (auto _ : state) benchmark::DoNotOptimize(h.agents.touch("claude", session, at(++t), agentTimeout));
    h.database->write([&](Connection& db) { db.execute("DELETE FROM agent_work WHERE session_id = ?", {*session}); });
}
BENCHMARK(BM_AgentTouchTransaction)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_EventInsertWithEraseTrigger(benchmark::State& state) {
    History& h = historyOf(state);
    int64_t t = h.newest.start + 22 * 3600;
    inRolledBackWrite(*h.database, [&](Connection& db) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(db.insert(
                "INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
                "VALUES (?, 'prompt', 'claude', '/w', '{}', ?, 1)",
                {++t, t}));
        }
    });
}
BENCHMARK(BM_EventInsertWithEraseTrigger)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

// One bucket's flush of the change writer (the rows of a busy quarter hour), rolled back.
void BM_ChangeFlushRows(benchmark::State& state) {
    History& h = historyOf(state);
    const int64_t bucketTs = h.newest.end + 3600;  // after the newest day, before any erased range
    const int rowsPerFlush = changeRowsPerDay / (workHours * 4);
    int64_t round = 0;
    inRolledBackWrite(*h.database, [&](Connection& db) {
        for (auto _ : state) {
            ++round;
            for (int j = 0; j < rowsPerFlush; ++j) {
                const int folder = (static_cast<int>(round) * 37 + j) % folderCount;
                const std::string path = "p" + std::to_string(folder / 50) + "/m" + std::to_string(folder % 50) +
                                         "/g" + std::to_string(round) + ".c";
                db.execute(ChangeStore::upsertSQL, {bucketTs, root, path, 0, 1, 0, 0, 0});
            }
        }
    });
    state.counters["rows"] = rowsPerFlush;
}
BENCHMARK(BM_ChangeFlushRows)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

// MARK: readers of the newest day

void BM_AgentWorkOfTheDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.agents.work(h.newestDay));
}
BENCHMARK(BM_AgentWorkOfTheDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

// One page of 500 rows, from a position in the middle of the day.
void BM_ChangePage(benchmark::State& state) {
    History& h = historyOf(state);
    const std::vector<ChangeRow> day = h.changes.changes(h.newest.start, h.newest.end);
    std::vector<ChangeStore::PageAfter> positions;
    for (const ChangeRow& row : h.changes.page(h.newest.start, h.newest.end, std::nullopt, std::nullopt, 1 << 20))
        positions.push_back({row.bucketTs, *row.id});
    const ChangeStore::PageAfter middle = positions.at(positions.size() / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(h.changes.page(h.newest.start, h.newest.end, std::nullopt, middle, 500));
    state.counters["day_rows"] = static_cast<double>(day.size());
}
BENCHMARK(BM_ChangePage)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_ChangeAbsolutePaths(benchmark::State& state) {
    History& h = historyOf(state);
    size_t paths = 0;
    for (auto _ : state) paths = h.changes.absolutePaths().size();
    state.counters["paths"] = static_cast<double>(paths);
}
BENCHMARK(BM_ChangeAbsolutePaths)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_EventFingerprintsOfTheDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(h.events.fingerprintsByDay(EventKindFilter::activity, h.newestDay, h.newestDay));
}
BENCHMARK(BM_EventFingerprintsOfTheDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_ChangeFingerprintsOfTheDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.changes.fingerprintsByDay(h.newestDay, h.newestDay));
}
BENCHMARK(BM_ChangeFingerprintsOfTheDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_AgentFingerprintsOfTheDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.agents.fingerprintsByDay(h.newestDay, h.newestDay));
}
BENCHMARK(BM_AgentFingerprintsOfTheDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_DayKeysWithChangesOfTheDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.changes.dayKeysWithChanges(h.newestDay, h.newestDay));
}
BENCHMARK(BM_DayKeysWithChangesOfTheDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_MaxTsByDayOfTheDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.events.maxTsByDay(h.newestDay, h.newestDay));
}
BENCHMARK(BM_MaxTsByDayOfTheDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_DayKeysWithEventsOfTheDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.events.dayKeysWithEvents(h.newestDay, h.newestDay));
        benchmark::DoNotOptimize(h.events.dayKeysWithAnyEvents(h.newestDay, h.newestDay));
    }
}
BENCHMARK(BM_DayKeysWithEventsOfTheDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

// MARK: whole-history forms (for information: their answer grows with the history)

void BM_WholeEventFingerprints(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.events.fingerprintsByDay(EventKindFilter::activity));
}
BENCHMARK(BM_WholeEventFingerprints)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_WholeChangeFingerprints(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.changes.fingerprintsByDay());
}
BENCHMARK(BM_WholeChangeFingerprints)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_WholeAgentFingerprints(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.agents.fingerprintsByDay());
}
BENCHMARK(BM_WholeAgentFingerprints)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_WholeDayKeys(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.changes.dayKeysWithChanges());
        benchmark::DoNotOptimize(h.events.dayKeysWithAnyEvents());
        benchmark::DoNotOptimize(h.events.dayKeysWithEvents());
    }
}
BENCHMARK(BM_WholeDayKeys)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_WholeMaxTsByDay(benchmark::State& state) {
    History& h = historyOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(h.events.maxTsByDay());
}
BENCHMARK(BM_WholeMaxTsByDay)->Arg(1)->Arg(45)->Unit(benchmark::kMicrosecond);

// The console output, then the day-1 / day-45 table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double micros = run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Figures& figures = byName_[run.run_name.function_name];
            // The fastest of the repetitions: what the code costs, not what the machine's load adds.
            double& kept = run.run_name.args == "1" ? figures.dayOne : figures.dayFortyFive;
            kept = kept > 0 ? std::min(kept, micros) : micros;
            if (std::find(order_.begin(), order_.end(), run.run_name.function_name) == order_.end())
                order_.push_back(run.run_name.function_name);
        }
    }

    void printRatios() const {
        std::printf("\n%-34s %12s %12s %8s  %s\n", "on day 1 and day 45", "day 1 (us)", "day 45 (us)", "ratio",
                    "goal");
        for (const std::string& name : order_) {
            const Figures& f = byName_.at(name);
            if (f.dayOne <= 0 || f.dayFortyFive <= 0) continue;
            const bool whole = name.rfind("BM_Whole", 0) == 0;
            const bool write = name.rfind("BM_AgentTouch", 0) == 0;
            const double ratio = f.dayFortyFive / f.dayOne;
            std::string goal = whole ? "(grows with history)" : ratio <= 1.5 ? "ratio <= 1.5: met" : "ratio <= 1.5: MISSED";
            if (write) goal += f.dayFortyFive < 100 ? ", < 100 us: met" : ", < 100 us: MISSED";
            std::printf("%-34s %12.1f %12.1f %8.2f  %s\n", name.c_str() + 3, f.dayOne, f.dayFortyFive, ratio,
                        goal.c_str());
        }
    }

private:
    struct Figures {
        double dayOne = 0;
        double dayFortyFive = 0;
    };
    std::map<std::string, Figures> byName_;
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    openedHistories().clear();
    benchmark::Shutdown();
    return 0;
}
