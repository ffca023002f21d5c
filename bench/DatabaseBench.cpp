// Encrypted against plaintext: 100,000 events written in transactions of 100; 100,000 change
// rows in flushes of 500 over 2,000 folders that recur, once as a history (a quarter hour per
// flush, long past) and once as capture writes them (every flush into the current quarter
// hour); then one day read back by ts from a warm and from a cold cache (a connection opened
// just before). Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bench/BenchFolder.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"

namespace {

using namespace morrowlake;

constexpr int64_t eventCount = 100000;
constexpr int64_t batchSize = 100;
constexpr int64_t firstTs = 1700000000;
constexpr int64_t spacing = 26;  // about 30 days of rows
constexpr int64_t dayStart = firstTs + 10 * 86400;

std::optional<DatabaseKey> keyFor(bool encrypted) {
    return encrypted ? std::optional<DatabaseKey>(DatabaseKey::random()) : std::nullopt;
}

void fill(Database& db) {
    const std::string sql = "INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, ?, ?, ?, ?, ?, ?)";
    for (int64_t batch = 0; batch < eventCount / batchSize; ++batch) {
        db.write([&](Connection& c) {
            for (int64_t i = batch * batchSize; i < (batch + 1) * batchSize; ++i) {
                int64_t ts = firstTs + i * spacing;
                c.execute(sql, {ts, "window", "window", "com.example.editor",
                                "{\"app\":\"com.example.editor\",\"title\":\"Document " + std::to_string(i % 500) + "\"}",
                                ts + 20, 3});
            }
        });
    }
}

void insertEvents(benchmark::State& state, bool encrypted) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        auto db = Database::open(folder.path / "morrowlake.sqlite", keyFor(encrypted));
        state.ResumeTiming();
        fill(*db);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
}

constexpr int flushCount = 200;
constexpr int rowsPerFlush = 500;
constexpr int folderCount = 2'000;

int64_t currentBucket() {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return now - now % 900;
}

void fillChanges(const std::shared_ptr<Database>& db, bool capture) {
    ChangeStore store(db, Calendar::inTimeZone("UTC"));
    const int64_t current = currentBucket();
    for (int bucket = 0; bucket < flushCount; ++bucket) {
        ChangeFlush flush;
        const int64_t bucketTs = capture ? current : firstTs + bucket * 900;
        for (int j = 0; j < rowsPerFlush; ++j) {
            const int folder = (bucket * 37 + j) % folderCount;
            ChangeRow row;
            row.bucketTs = bucketTs;
            row.root = "/home/me/code";
            row.isDir = j % 50 == 0;
            const std::string directory = "p" + std::to_string(folder / 50) + "/m" + std::to_string(folder % 50);
            row.path = row.isDir ? directory : directory + "/f" + std::to_string((j / folderCount + bucket) % 10) + ".c";
            row.here = 1 + j % 3;
            flush.rows.push_back(std::move(row));
        }
        flush.checkpoints = {{"bench.files", std::to_string(bucketTs)}};
        store.commit(flush);
    }
}

void insertChanges(benchmark::State& state, bool encrypted, bool capture) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        auto db = Database::open(folder.path / "morrowlake.sqlite", keyFor(encrypted));
        state.ResumeTiming();
        fillChanges(db, capture);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * flushCount * rowsPerFlush);
}

int64_t readOneDay(Database& db) {
    return db.read([](Connection& c) {
        int64_t count = 0;
        c.forEach("SELECT id, ts, kind, source, key, payload, last_ts, samples FROM events "
                  "WHERE ts >= ? AND ts < ? ORDER BY ts",
                  {dayStart, dayStart + 86400}, [&](const Row& row) {
                      count += row.get<int64_t>("ts") > 0;
                      benchmark::DoNotOptimize(row.get<std::string>("payload"));
                  });
        return count;
    });
}

// Each read on a connection of its own, opened untimed: every page is read from the file
// (the system's file cache holds it) and, encrypted, decrypted and checked.
void readDayCold(benchmark::State& state, bool encrypted) {
    BenchFolder folder;
    const std::optional<DatabaseKey> key = keyFor(encrypted);
    const auto file = folder.path / "morrowlake.sqlite";
    fill(*Database::open(file, key));
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = Database::open(file, key);
        state.ResumeTiming();
        rows = readOneDay(*db);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void readDay(benchmark::State& state, bool encrypted) {
    BenchFolder folder;
    auto db = Database::open(folder.path / "morrowlake.sqlite", keyFor(encrypted));
    fill(*db);
    int64_t rows = 0;
    for (auto _ : state) rows = readOneDay(*db);
    state.counters["rows"] = static_cast<double>(rows);
}

// Keeps each run's times so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
    std::map<std::string, std::pair<double, double>> times;  // real, CPU
};

// The CPU ratio beside the real one: on a shared machine the writes' waits for the disk vary
// from run to run far more than the work does.
void printRatio(const RatioReporter& reporter, const char* label, const std::string& encrypted, const std::string& plain) {
    auto e = reporter.times.find(encrypted), p = reporter.times.find(plain);
    if (e == reporter.times.end() || p == reporter.times.end() || p->second.first <= 0 || p->second.second <= 0) return;
    std::printf("%s: encrypted %.2f ms, plaintext %.2f ms, ratio %.3f (CPU %.2f ms, %.2f ms, ratio %.3f)\n", label,
                e->second.first, p->second.first, e->second.first / p->second.first, e->second.second,
                p->second.second, e->second.second / p->second.second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Insert100kEvents/encrypted", insertEvents, true)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark("Insert100kEvents/plaintext", insertEvents, false)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    for (bool capture : {false, true}) {
        const std::string name = capture ? "CaptureChangeFlushes" : "HistoryChangeFlushes";
        benchmark::RegisterBenchmark((name + "/encrypted").c_str(), insertChanges, true, capture)
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/plaintext").c_str(), insertChanges, false, capture)
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    }
    benchmark::RegisterBenchmark("ReadOneDay/encrypted", readDay, true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ReadOneDay/plaintext", readDay, false)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ReadOneDayCold/encrypted", readDayCold, true)
        ->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
    benchmark::RegisterBenchmark("ReadOneDayCold/plaintext", readDayCold, false)
        ->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "Insert 100,000 events in transactions of 100", "Insert100kEvents/encrypted/iterations:3/real_time",
               "Insert100kEvents/plaintext/iterations:3/real_time");
    printRatio(reporter, "Write 100,000 change rows of past quarter hours in flushes of 500",
               "HistoryChangeFlushes/encrypted/iterations:3/real_time", "HistoryChangeFlushes/plaintext/iterations:3/real_time");
    printRatio(reporter, "Write 100,000 change rows of the current quarter hour in flushes of 500",
               "CaptureChangeFlushes/encrypted/iterations:3/real_time", "CaptureChangeFlushes/plaintext/iterations:3/real_time");
    printRatio(reporter, "Read one day back by ts", "ReadOneDay/encrypted/real_time", "ReadOneDay/plaintext/real_time");
    printRatio(reporter, "Read one day back by ts, cold", "ReadOneDayCold/encrypted/iterations:30/real_time",
               "ReadOneDayCold/plaintext/iterations:30/real_time");
    benchmark::Shutdown();
    return 0;
}
