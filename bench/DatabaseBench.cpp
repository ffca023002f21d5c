// Encrypted against plaintext: 100,000 events written in transactions of 100, then one day
// read back by ts. Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/BenchFolder.hpp"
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

void readDay(benchmark::State& state, bool encrypted) {
    BenchFolder folder;
    auto db = Database::open(folder.path / "morrowlake.sqlite", keyFor(encrypted));
    fill(*db);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = db->read([](Connection& c) {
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
    state.counters["rows"] = static_cast<double>(rows);
}

// Keeps each run's time so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

void printRatio(const RatioReporter& reporter, const char* label, const std::string& encrypted, const std::string& plain) {
    auto e = reporter.times.find(encrypted), p = reporter.times.find(plain);
    if (e == reporter.times.end() || p == reporter.times.end() || p->second <= 0) return;
    std::printf("%s: encrypted %.2f ms, plaintext %.2f ms, ratio %.3f\n", label, e->second, p->second,
                e->second / p->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Insert100kEvents/encrypted", insertEvents, true)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark("Insert100kEvents/plaintext", insertEvents, false)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark("ReadOneDay/encrypted", readDay, true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ReadOneDay/plaintext", readDay, false)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "Insert 100,000 events in transactions of 100", "Insert100kEvents/encrypted/iterations:3/real_time",
               "Insert100kEvents/plaintext/iterations:3/real_time");
    printRatio(reporter, "Read one day back by ts", "ReadOneDay/encrypted/real_time", "ReadOneDay/plaintext/real_time");
    benchmark::Shutdown();
    return 0;
}
