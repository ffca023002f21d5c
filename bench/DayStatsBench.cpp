// Day statistics at a heavy user's volume: one day's build in memory (5,000 window rows,
// 50,000 change rows over 5,000 folders, 300 spans; goal under 50 ms), and the statistics
// job on an encrypted file of 14 and of 45 such days: a backfill with nothing to do, and
// the one-day backfill(from:to:) the Codex re-ingest asks for (goal well under 100 ms).
//
// The filled databases are kept between runs under $MORROWLAKE_BENCH_CACHE (else
// ~/.cache/morrowlake-bench), with the random key of each beside it (owner-only).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Encryption/DatabaseKey.hpp"
#include "bench/BenchFolder.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AtomicFile.hpp"

namespace {

using namespace morrowlake;

// Bump when the generated rows change, so old caches are rebuilt.
constexpr int fixtureVersion = 1;
constexpr int windowRows = 5000;
constexpr int folderCount = 5000;
constexpr int filesPerFolder = 10;
constexpr int spanCount = 300;
constexpr const char* zone = "Europe/Berlin";

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone(zone);
    return berlin;
}

// Day i of the fixture, from 2024-03-01 (the 23-hour 31 March falls inside).
std::string dayKey(int day) { return *LocalDay::dayKey(day, "2024-03-01", calendar()); }

struct HeavyDay {
    std::vector<Event> events;
    std::vector<ChangeRow> changes;
};

Event event(EventKind kind, std::string source, int64_t ts, std::optional<std::string> key,
            std::optional<std::string> payload, std::optional<int64_t> lastTs, std::optional<int64_t> samples) {
    Event made;
    made.kind = kind;
    made.source = std::move(source);
    made.ts = ts;
    made.key = std::move(key);
    made.payload = std::move(payload);
    made.lastTs = lastTs;
    made.samples = samples;
    return made;
}

HeavyDay heavyDay(int day) {
    const LocalDay::Range range = *LocalDay::range(dayKey(day), calendar());
    const int64_t morning = range.start + 8 * 3600;
    HeavyDay rows;
    // 300 spans of 100 s, 144 s apart, from 08:00.
    for (int i = 0; i < spanCount; ++i) {
        const int64_t start = morning + i * 144;
        rows.events.push_back(event(EventKind::session, "session", start, "active_start", "{\"reason\":\"launch\"}", {}, 1));
        rows.events.push_back(event(EventKind::session, "session", start + 100, "active_end", "{\"reason\":\"idle\"}", {}, 1));
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + i * 8;
        nlohmann::json payload{{"app", "App " + std::to_string(i % 20)}, {"title", "Document " + std::to_string(i % 300)}};
        if (i % 10 == 0) payload = {{"app", "App " + std::to_string(i % 20)}, {"title", ""}, {"hidden", "keyword"}};
        rows.events.push_back(event(EventKind::window, "com.example.app" + std::to_string(i % 20), ts, {},
                                    payload.dump(), ts + 6, 1 + i % 3));
    }
    for (int i = 0; i < 50; ++i) {
        rows.events.push_back(event(EventKind::prompt, i % 2 ? "claude" : "codex", morning + i * 600, {}, "{}", {}, 1));
    }
    std::sort(rows.events.begin(), rows.events.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; });

    for (int folder = 0; folder < folderCount; ++folder) {
        const std::string root = "/home/me/src/root" + std::to_string(folder % 3);
        const std::string path = "pkg" + std::to_string(folder / 100) + "/mod" + std::to_string(folder % 100);
        const int64_t bucket = morning + (folder % 48) * 900;
        for (int file = 0; file < filesPerFolder; ++file) {
            ChangeRow row;
            row.bucketTs = bucket;
            row.root = root;
            row.isDir = file == 0 && folder % 10 == 0;
            row.path = row.isDir ? path : path + "/file" + std::to_string(file) + ".c";
            row.here = 1 + file % 3;
            row.away = file % 2;
            row.agent = file % 4 == 0 ? 1 : 0;
            rows.changes.push_back(std::move(row));
        }
    }
    std::sort(rows.changes.begin(), rows.changes.end(), [](const ChangeRow& a, const ChangeRow& b) {
        return std::tie(a.bucketTs, a.root, a.path) < std::tie(b.bucketTs, b.root, b.path);
    });
    return rows;
}

void BM_BuildHeavyDay(benchmark::State& state) {
    const HeavyDay rows = heavyDay(10);
    const std::string key = dayKey(10);
    const Instant now = Instant(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    size_t apps = 0;
    for (auto _ : state) {
        DayStats stats = DayStatsBuilder::build(key, rows.events, rows.changes, now, 20, calendar(), std::nullopt);
        apps += stats.topApps.size();
        benchmark::DoNotOptimize(stats);
    }
    state.counters["window_rows"] = windowRows;
    state.counters["change_rows"] = static_cast<double>(rows.changes.size());
    state.counters["spans"] = spanCount;
}
BENCHMARK(BM_BuildHeavyDay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The job over a cached database of `days` heavy days, written the first time.
struct Filled {
    std::shared_ptr<Database> database;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<EventStore> events;
    std::shared_ptr<ChangeStore> changes;
    std::shared_ptr<DayStore> dayStore;
    std::unique_ptr<DayStatsJob> job;
};

void fill(Database& database, ChangeStore& changeStore, int days) {
    for (int day = 0; day < days; ++day) {
        const HeavyDay rows = heavyDay(day);
        database.write([&](Connection& db) {
            for (const Event& e : rows.events) {
                db.execute("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           e.insertArguments());
            }
        });
        changeStore.record(rows.changes);
    }
}

// Closed by main before exit: the engine's own exit handlers must run after the databases close.
std::map<int, std::unique_ptr<Filled>>& fixtures() {
    static std::map<int, std::unique_ptr<Filled>> opened;
    return opened;
}

Filled& filled(int days) {
    std::map<int, std::unique_ptr<Filled>>& cache = fixtures();
    auto found = cache.find(days);
    if (found != cache.end()) return *found->second;

    const std::filesystem::path folder = benchCacheFolder();
    const std::string stem = "day-stats-v" + std::to_string(fixtureVersion) + "-" + std::to_string(days);
    const std::filesystem::path file = folder / (stem + ".sqlite"), keyFile = folder / (stem + ".key");
    std::optional<DatabaseKey> key = std::filesystem::exists(file) ? readBenchKey(keyFile) : std::nullopt;
    const bool fresh = !key;
    if (fresh) {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
        key = DatabaseKey::random();
        AtomicFile::write(keyFile, key->hex(), 0600);
    }

    auto made = std::make_unique<Filled>();
    made->database = Database::open(file, *key);
    const int64_t after = LocalDay::range(dayKey(days), calendar())->end + 86400;
    made->clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(after)));
    made->events = std::make_shared<EventStore>(made->database, made->clock, calendar());
    made->changes = std::make_shared<ChangeStore>(made->database, calendar());
    made->dayStore = std::make_shared<DayStore>(made->database, made->clock);
    made->job = std::make_unique<DayStatsJob>(made->events, made->changes, made->dayStore, made->clock, calendar());
    if (fresh) fill(*made->database, *made->changes, days);
    // The first pass writes every day; the measured passes find nothing to do.
    made->job->backfill();
    return *cache.emplace(days, std::move(made)).first->second;
}

void BM_NoOpBackfill(benchmark::State& state) {
    Filled& job = filled(static_cast<int>(state.range(0)));
    size_t written = 0;
    for (auto _ : state) written += job.job->backfill().size();
    state.counters["days"] = static_cast<double>(state.range(0));
    state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_NoOpBackfill)->Arg(14)->Arg(45)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneDayBackfill(benchmark::State& state) {
    Filled& job = filled(static_cast<int>(state.range(0)));
    const std::string key = dayKey(static_cast<int>(state.range(0)) - 1);
    size_t written = 0;
    for (auto _ : state) written += job.job->backfill(key, key).size();
    state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_OneDayBackfill)->Arg(45)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stale day: its statistics rewritten from its rows each time.
void BM_OneDayRewrite(benchmark::State& state) {
    Filled& job = filled(static_cast<int>(state.range(0)));
    const std::string key = dayKey(static_cast<int>(state.range(0)) - 1);
    for (auto _ : state) benchmark::DoNotOptimize(job.job->write(key));
}
BENCHMARK(BM_OneDayRewrite)->Arg(45)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    fixtures().clear();
    benchmark::Shutdown();
    return 0;
}
