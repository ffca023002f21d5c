// A working day of file capture: 50,000 file events over 2,000 folders of one watched root,
// with a build that writes 12,000 object files within a minute, aggregated into change
// buckets and committed once per simulated minute, as the file collector does. Prints
// events per second and the rows stored.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.hpp"
#include "Collectors/Files/ChangeBucketAggregator.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"

namespace {

using namespace morrowlake;

constexpr int64_t eventCount = 50'000;
constexpr int64_t folderCount = 2'000;
constexpr int64_t burstCount = 12'000;
constexpr int64_t dayStart = 1'711'004'400;  // a morning in March 2024
constexpr int64_t daySeconds = 9 * 3600;
constexpr int64_t burstStart = dayStart + 4 * 3600;
const std::string root = "/home/me/src";

struct Event {
    int64_t ts;
    std::string relative;
    int64_t flags;
    bool here;
};

// Deterministic: edits spread over the day across the folders (a few hot ones), and the
// build's burst of created files below build/.
std::vector<Event> dayOfEvents() {
    std::vector<Event> events;
    events.reserve(eventCount);
    uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    const int64_t ordinary = eventCount - burstCount;
    for (int64_t i = 0; i < ordinary; ++i) {
        int64_t ts = dayStart + i * daySeconds / ordinary;
        uint64_t r = next();
        int64_t folder = (r % 10 < 3) ? r % 40 : r % folderCount;  // 30 % of edits in 40 hot folders
        std::string relative = "pkg" + std::to_string(folder / 50) + "/mod" + std::to_string(folder) + "/file" +
                               std::to_string(next() % 30) + ".cpp";
        int64_t flags = (r % 7 == 0) ? FileChangeFlags::created | FileChangeFlags::modified : FileChangeFlags::modified;
        bool lunch = ts >= dayStart + 3 * 3600 && ts < dayStart + 4 * 3600;
        events.push_back({ts, std::move(relative), flags, !lunch});
    }
    std::vector<Event> burst;
    for (int64_t i = 0; i < burstCount; ++i) {
        int64_t ts = burstStart + i * 60 / burstCount;
        burst.push_back({ts, "build/obj/m" + std::to_string(i % 300) + "/o" + std::to_string(i) + ".o",
                         FileChangeFlags::created, true});
    }
    // Merge the burst into the day in time order.
    std::vector<Event> merged;
    merged.reserve(eventCount);
    size_t b = 0;
    for (Event& event : events) {
        while (b < burst.size() && burst[b].ts <= event.ts) merged.push_back(std::move(burst[b++]));
        merged.push_back(std::move(event));
    }
    while (b < burst.size()) merged.push_back(std::move(burst[b++]));
    return merged;
}

Instant at(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

ChangeBucketAggregator freshAggregator() { return ChangeBucketAggregator({root}, 900, 24, 4096, 512); }

// Commits what the aggregator holds, keeping only rows with counts, as the collector does.
void flush(ChangeBucketAggregator& aggregator, ChangeStore* store, int64_t now) {
    ChangeBucketAggregator::Drained drained = aggregator.drain();
    ChangeFlush batch;
    batch.collapses = std::move(drained.collapses);
    for (ChangeRow& row : drained.rows) {
        if (row.total() > 0) batch.rows.push_back(std::move(row));
    }
    if (store && !batch.isEmpty()) store->commit(batch);
    aggregator.expire(at(now - 1800), at(now));
}

void runDay(const std::vector<Event>& events, ChangeStore* store) {
    ChangeBucketAggregator aggregator = freshAggregator();
    int64_t nextFlush = dayStart + 60;
    for (const Event& event : events) {
        while (event.ts >= nextFlush) {
            flush(aggregator, store, nextFlush);
            nextFlush += 60;
        }
        aggregator.add(root, event.relative, at(event.ts), false, event.here, false, 1, FileChangeFlags{event.flags});
    }
    flush(aggregator, store, nextFlush);
}

// range(0): 0 aggregation alone; 1 with commits to a database in memory; 2 with commits to
// an encrypted database file.
void BM_AggregateAndCommitDay(benchmark::State& state) {
    const std::vector<Event> events = dayOfEvents();
    int64_t processed = 0, rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder("morrowlake-changes-bench");
        std::shared_ptr<Database> database;
        if (state.range(0) == 1) database = Database::openInMemory();
        if (state.range(0) == 2) database = Database::open(folder.path / "morrowlake.sqlite", DatabaseKey::random());
        std::unique_ptr<ChangeStore> store;
        if (database) store = std::make_unique<ChangeStore>(database, Calendar::inTimeZone("Europe/Berlin"));
        state.ResumeTiming();

        runDay(events, store.get());
        processed += static_cast<int64_t>(events.size());

        state.PauseTiming();
        if (store) rows += store->count();
        store.reset();
        database.reset();
        state.ResumeTiming();
    }
    state.counters["events_per_second"] =
        benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate);
    state.counters["rows_stored"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AggregateAndCommitDay)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
