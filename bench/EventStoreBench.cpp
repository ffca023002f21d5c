// The window writer over 100,000 samples of 50 alternating windows (merges and
// inserts mixed), and the day readers over 45 days of such rows, on an encrypted
// database file. Prints rows per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"

namespace {

using namespace morrowlake;

constexpr int64_t sampleCount = 100'000;
constexpr int64_t windowCount = 50;
constexpr int64_t firstTs = 1'711'000'000;  // March 2024, before a clock change in Berlin

struct Store {
    explicit Store(bool inMemory = false)
        : database(inMemory ? Database::openInMemory()
                            : Database::open(folder.path / "morrowlake.sqlite", DatabaseKey::random())) {}
    BenchFolder folder{"morrowlake-events-bench"};
    std::shared_ptr<Database> database;
    EventStore store{database, std::make_shared<FixedClock>(Instant(std::chrono::seconds(firstTs + 60 * 86400))),
                     Calendar::inTimeZone("Europe/Berlin")};
};

// Runs of 1 to 6 samples per window, cycling through the 50 windows; now and
// then a gap past the merge limit. Gives the number of samples written.
int64_t writeSamples(EventStore& store, int64_t count, int64_t spacing) {
    int64_t t = firstTs, window = 0, left = 1, run = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (--left == 0) {
            window = (window + 7) % windowCount;
            left = 1 + (run++ * 5) % 6;
        }
        t += (i % 97 == 0) ? 600 : spacing;
        const std::string title = "Project " + std::to_string(window) + " — notes.md";
        store.recordWindowSample("Editor", "com.example.editor" + std::to_string(window % 5), title,
                                 std::optional<std::string>("/home/me/p" + std::to_string(window) + "/notes.md"),
                                 std::nullopt, std::nullopt, false, Instant(std::chrono::seconds(t)));
    }
    return count;
}

int64_t windowRows(Database& database) {
    return database.read([](Connection& db) {
        return db.value<int64_t>("SELECT COUNT(*) FROM events WHERE kind = 'window'").value_or(0);
    });
}

// range(0): 0 for the encrypted file (one commit per sample), 1 in memory (the
// store's own cost without the commit's disk work).
void BM_RecordWindowSample(benchmark::State& state) {
    int64_t samples = 0, rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Store>(state.range(0) == 1);
        state.ResumeTiming();
        samples += writeSamples(fresh->store, sampleCount, 20);
        state.PauseTiming();
        rows += windowRows(*fresh->database);
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["samples_per_second"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.counters["rows_written"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecordWindowSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 45 days of window rows (samples 39 s apart), plus a session pair per day.
Store& fortyFiveDays() {
    static std::unique_ptr<Store> filled = [] {
        auto made = std::make_unique<Store>();
        writeSamples(made->store, 45 * 86400 / 39, 39);
        for (int64_t day = 0; day < 45; ++day) {
            const int64_t morning = firstTs + day * 86400 + 3600;
            made->store.recordSession(SessionMarker::activeStart, "launch", Instant(std::chrono::seconds(morning)));
            made->store.recordSession(SessionMarker::activeEnd, "idle", Instant(std::chrono::seconds(morning + 8 * 3600)));
        }
        return made;
    }();
    return *filled;
}

std::vector<std::string> dayKeys(const EventStore& store) {
    std::vector<std::string> keys;
    for (int64_t day = 0; day < 45; ++day) {
        keys.push_back(LocalDay::dayKey(Instant(std::chrono::seconds(firstTs + day * 86400)), store.calendar()));
    }
    return keys;
}

void BM_EventsOfEachDay(benchmark::State& state) {
    Store& filled = fortyFiveDays();
    const std::vector<std::string> keys = dayKeys(filled.store);
    int64_t rows = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) rows += static_cast<int64_t>(filled.store.events(key).size());
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventsOfEachDay)->Unit(benchmark::kMillisecond);

void BM_FingerprintsByDay(benchmark::State& state) {
    Store& filled = fortyFiveDays();
    const int64_t total = filled.store.count();
    int64_t rows = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filled.store.fingerprintsByDay(EventKindFilter::activity));
        rows += total;
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FingerprintsByDay)->Unit(benchmark::kMillisecond);

void BM_MaxTsByDayAndDayKeys(benchmark::State& state) {
    Store& filled = fortyFiveDays();
    const int64_t total = filled.store.count();
    int64_t rows = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filled.store.maxTsByDay());
        benchmark::DoNotOptimize(filled.store.dayKeysWithEvents());
        rows += 2 * total;
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MaxTsByDayAndDayKeys)->Unit(benchmark::kMillisecond);

void BM_ActiveTimeOfEachDay(benchmark::State& state) {
    Store& filled = fortyFiveDays();
    const std::vector<std::string> keys = dayKeys(filled.store);
    int64_t days = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) {
            benchmark::DoNotOptimize(filled.store.activeMinutes(key));
            benchmark::DoNotOptimize(filled.store.activeSecondsByHour(key));
        }
        days += static_cast<int64_t>(keys.size());
    }
    state.counters["days_per_second"] = benchmark::Counter(static_cast<double>(days), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ActiveTimeOfEachDay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
