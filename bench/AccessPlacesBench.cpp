// The overview and places queries at a heavy user's volume, through the access facade on
// encrypted database files.
// - overview over 7 raw days of heavy capture (50,000 change rows, 5,000 window rows a day):
//   cold (a freshly opened database each call) and warm (the same one again).
// - places `quarter` (91 days, all four trees) from raw rows (5,000 change rows a day) and
//   from stored day records only.
// - 8 overview and places `week` calls at once while a capture writer commits a batch every
//   50 ms: the calls' p50 and p95 and the longest commit wait.
// Each prints p50_ms and p95_ms of its calls. The raw databases are kept between runs under
// $MORROWLAKE_BENCH_CACHE (else ~/.cache/morrowlake-bench), with their random keys beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessQueries.hpp"
#include "bench/BenchFolder.hpp"
#include "bench/StoredPlaces.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Places/DayPlacesStore.hpp"

namespace {

using namespace morrowlake;
using Clock = std::chrono::steady_clock;

// Bump when the generated rows change, so old caches are rebuilt.
constexpr int fixtureVersion = 1;
constexpr int weekDays = 7;
constexpr int quarterDays = 91;
constexpr const char* zone = "Europe/Berlin";

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone(zone);
    return berlin;
}

// Day 0 is Monday 2024-01-01; day 90 is Sunday 2024-03-31, the last of a quarter.
std::string dayKey(int day) { return *LocalDay::dayKey(day, "2024-01-01", calendar()); }

void reportPercentiles(benchmark::State& state, const std::vector<double>& milliseconds) {
    state.counters["p50_ms"] = percentile(milliseconds, 0.50);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One day of capture: presence spans, window rows, change rows and agent intervals.
void writeDay(const std::shared_ptr<Database>& database, int day, int changeRows, int windowRows) {
    const LocalDay::Range range = *LocalDay::range(dayKey(day), calendar());
    const int64_t morning = range.start + 8 * 3600;
    std::vector<Event> events;
    for (int i = 0; i < 60; ++i) {
        const int64_t start = morning + i * 720;
        events.push_back(Event{std::nullopt, start, EventKind::session, "session", std::string("active_start"),
                               R"({"reason":"launch"})", std::nullopt, 1});
        events.push_back(Event{std::nullopt, start + 600, EventKind::session, "session", std::string("active_end"),
                               R"({"reason":"idle"})", std::nullopt, 1});
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + static_cast<int64_t>(i) * (43'200 / windowRows);
        nlohmann::json payload{{"app", "App " + std::to_string(i % 20)}, {"title", "Document " + std::to_string(i % 300)}};
        if (i % 3 == 0) payload["url"] = "https://site" + std::to_string(i % 40) + ".example.com/page";
        events.push_back(Event{std::nullopt, ts, EventKind::window, "com.example.app" + std::to_string(i % 20),
                               std::nullopt, payload.dump(), ts + 6, 1});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; });
    uint64_t state = 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(day);
    std::map<std::tuple<int64_t, std::string, std::string>, ChangeRow> merged;
    for (int i = 0; i < changeRows; ++i) {
        const uint64_t a = nextRandom(state), b = nextRandom(state);
        ChangeRow row;
        row.bucketTs = range.start + static_cast<int64_t>(a % 92) * 900;
        row.root = "/nonexistent/bench/root" + std::to_string(a % 3) + "/code";
        row.path = "pkg" + std::to_string(b % 50) + "/mod" + std::to_string((b >> 8) % 33) + "/file" +
                   std::to_string((b >> 16) % 12) + ".c";
        row.here = static_cast<int64_t>(1 + a % 5);
        row.away = static_cast<int64_t>(a % 3 == 0 ? 2 : 0);
        auto [it, inserted] = merged.try_emplace({row.bucketTs, row.root, row.path}, row);
        if (!inserted) {
            it->second.here += row.here;
            it->second.away += row.away;
        }
    }
    std::vector<ChangeRow> changes;
    changes.reserve(merged.size());
    for (auto& [key, row] : merged) changes.push_back(std::move(row));
    database->write([&](Connection& db) {
        for (const Event& e : events) {
            db.execute("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
                       "VALUES (?, ?, ?, ?, ?, ?, ?)",
                       e.insertArguments());
        }
        for (int i = 0; i < 20; ++i) {
            const int64_t start = morning + i * 1800;
            db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, prompts) "
                       "VALUES ('claude', ?, ?, ?, ?, 2)",
                       {"/nonexistent/bench/root" + std::to_string(i % 3) + "/code/pkg" + std::to_string(i % 7),
                        "s" + std::to_string(i), start, start + 1200});
        }
    });
    ChangeStore(database, calendar()).record(changes);
}

DayPlaces storedRecord(int day) { return bench::storedPlacesRecord(day, dayKey(day), calendar(), 4); }

// A cached database of `days` raw days ending on day `lastDay`, built once.
struct CachedRaw {
    std::filesystem::path file;
    DatabaseKey key = DatabaseKey::random();

    CachedRaw(const std::string& name, int firstDay, int lastDay, int changeRows, int windowRows) {
        const std::filesystem::path cache = benchCacheFolder();
        const std::string stem = "access-places-" + name + "-v" + std::to_string(fixtureVersion);
        file = cache / (stem + ".sqlite");
        const std::filesystem::path keyFile = cache / (stem + ".key");
        std::optional<DatabaseKey> stored = std::filesystem::exists(file) ? readBenchKey(keyFile) : std::nullopt;
        if (stored) {
            key = *stored;
            return;
        }
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
        AtomicFile::write(keyFile, key.hex(), 0600);
        std::shared_ptr<Database> database = Database::open(file, key);
        for (int day = firstDay; day <= lastDay; ++day) writeDay(database, day, changeRows, windowRows);
        database->truncateWriteAheadLog();
    }

    std::shared_ptr<Database> open() const { return Database::open(file, key); }
};

// Today is the evening of `lastDay`.
AccessQueries queriesOver(std::shared_ptr<Database> database, int lastDay) {
    ExternalAccessSettings consent;
    consent.enabled = true;
    const int64_t evening = LocalDay::range(dayKey(lastDay), calendar())->start + 22 * 3600;
    return AccessQueries(std::move(database), consent, std::make_shared<FixedClock>(Instant(std::chrono::seconds(evening))),
                         calendar(), RootAvailability::all());
}

struct Fixtures {
    CachedRaw week{"week", quarterDays - weekDays, quarterDays - 1, 50'000, 5000};
    CachedRaw quarter{"quarter", 0, quarterDays - 1, 5000, 500};
    BenchFolder folder{"morrowlake-access-places-bench"};
    std::shared_ptr<Database> stored;

    Fixtures() {
        stored = Database::open(folder.path / "stored.sqlite", DatabaseKey::random());
        const int64_t now = LocalDay::range(dayKey(quarterDays - 1), calendar())->end;
        DayPlacesStore store(stored, std::make_shared<FixedClock>(Instant(std::chrono::seconds(now))));
        for (int day = 0; day < quarterDays; ++day) store.store(storedRecord(day), dayKey(day));
    }
};

// Closed by main before exit: the engine's own exit handlers must run after the databases close.
std::unique_ptr<Fixtures>& fixturesSlot() {
    static std::unique_ptr<Fixtures> made;
    return made;
}

Fixtures& fixtures() {
    std::unique_ptr<Fixtures>& slot = fixturesSlot();
    if (!slot) slot = std::make_unique<Fixtures>();
    return *slot;
}

// range(0): 0 cold (a freshly opened database each call), 1 warm.
void BM_OverviewOverHeavyWeek(benchmark::State& state) {
    const CachedRaw& week = fixtures().week;
    const bool warm = state.range(0) == 1;
    std::shared_ptr<Database> database = week.open();
    if (warm) queriesOver(database, quarterDays - 1).overview();
    std::vector<double> calls;
    size_t examples = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            database.reset();
            database = week.open();
            state.ResumeTiming();
        }
        const Clock::time_point start = Clock::now();
        AccessOverview answer = queriesOver(database, quarterDays - 1).overview();
        calls.push_back(millisecondsSince(start));
        examples = answer.examplePlaces.size();
        benchmark::DoNotOptimize(answer);
    }
    state.SetLabel(warm ? "warm" : "cold");
    state.counters["example_places"] = static_cast<double>(examples);
    reportPercentiles(state, calls);
}
BENCHMARK(BM_OverviewOverHeavyWeek)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// range(0): 0 raw rows, 1 stored records; all four trees over the quarter ending today.
void BM_PlacesQuarter(benchmark::State& state) {
    const bool raw = state.range(0) == 0;
    const AccessQueries queries = queriesOver(raw ? fixtures().quarter.open() : fixtures().stored, quarterDays - 1);
    std::vector<double> calls;
    std::string source;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        AccessPlacesResponse answer = queries.places("quarter", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        calls.push_back(millisecondsSince(start));
        source = answer.trees.front().source;
        benchmark::DoNotOptimize(answer);
    }
    state.SetLabel(raw ? "raw rows (" + source + ")" : "stored records (" + source + ")");
    reportPercentiles(state, calls);
}
BENCHMARK(BM_PlacesQuarter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Eight callers at once, four asking for the overview and four for places `week`, while
// capture commits a batch of 200 change rows and a window row every 50 ms into a copy of the
// heavy week.
void BM_ParallelCallsDuringCapture(benchmark::State& state) {
    const CachedRaw& week = fixtures().week;
    BenchFolder copy{"morrowlake-access-places-parallel"};
    std::shared_ptr<Database> database;
    week.open()->truncateWriteAheadLog();
    std::filesystem::copy_file(week.file, copy.path / "copy.sqlite");
    database = Database::open(copy.path / "copy.sqlite", week.key);
    const AccessQueries queries = queriesOver(database, quarterDays - 1);
    const LocalDay::Range today = *LocalDay::range(dayKey(quarterDays - 1), calendar());
    ChangeStore changes(database, calendar());

    std::vector<double> calls, commits;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::vector<double> waits;
        std::thread writer([&] {
            for (int batch = 0; !done.load(); ++batch) {
                std::vector<ChangeRow> rows;
                for (int i = 0; i < 200; ++i) {
                    ChangeRow row;
                    row.bucketTs = today.start + 20 * 3600 + (batch % 8) * 900;
                    row.root = "/nonexistent/bench/live";
                    row.path = "batch" + std::to_string(batch) + "/file" + std::to_string(i) + ".c";
                    row.here = 1;
                    rows.push_back(std::move(row));
                }
                const Clock::time_point start = Clock::now();
                changes.record(rows);
                database->write([&](Connection& db) {
                    db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) "
                               "VALUES (?, 'window', 'com.example.live', '{\"app\":\"Live\",\"title\":\"t\"}', ?, 1)",
                               {today.start + 20 * 3600 + batch, today.start + 20 * 3600 + batch + 1});
                });
                waits.push_back(millisecondsSince(start));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        std::vector<std::vector<double>> perCaller(8);
        std::vector<std::thread> callers;
        for (int c = 0; c < 8; ++c) {
            callers.emplace_back([&, c] {
                const Clock::time_point start = Clock::now();
                if (c % 2 == 0) {
                    benchmark::DoNotOptimize(queries.overview());
                } else {
                    benchmark::DoNotOptimize(
                        queries.places("week", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false));
                }
                perCaller[static_cast<size_t>(c)].push_back(millisecondsSince(start));
            });
        }
        for (std::thread& caller : callers) caller.join();
        done = true;
        writer.join();
        for (const std::vector<double>& each : perCaller) calls.insert(calls.end(), each.begin(), each.end());
        commits.insert(commits.end(), waits.begin(), waits.end());
    }
    reportPercentiles(state, calls);
    state.counters["commits"] = static_cast<double>(commits.size());
    state.counters["commit_p95_ms"] = percentile(commits, 0.95);
    state.counters["longest_commit_ms"] = commits.empty() ? 0 : *std::max_element(commits.begin(), commits.end());
}
BENCHMARK(BM_ParallelCallsDuringCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    fixturesSlot().reset();
    benchmark::Shutdown();
    return 0;
}
