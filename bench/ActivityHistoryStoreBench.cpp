// The history store's readers and the nightly backfill over a long history.
// - `catalog`: three years of archived days (about 200 slices each) and 14 heavy raw days
//   (5,000 window events, 300 active spans, 20,000 change rows, 300 agent intervals each).
// - `catalog` again, as a reopened tracker editor asks it, over the same derived days.
// - `catalog` in a new process once the owner has stored the catalogue record: new derived days
//   each time, in the owner (goal: < 200 ms, as a first opening of the tracker editor);
//   "record_MB" is the size of the stored contexts.
// - A no-op `backfill` over the same, every raw day already archived with its fingerprint.
//   Goal: it builds and writes nothing; "rows_written" counts the writer's changes and "days_asked"
//   the days it considered.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchFolder.hpp"
#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityHistoryStore.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"

namespace {

using namespace morrowlake;
using Source = ActivitySlice::Source;

constexpr int archivedDays = 3 * 365;
constexpr int slicesPerArchive = 200;
constexpr int rawDays = 14;
constexpr int windowRows = 5000;
constexpr int spanCount = 300;
constexpr int changeRows = 20'000;
constexpr int agentIntervals = 300;

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    return berlin;
}

// Day 0 is the first archived day; the raw days follow the archives; "now" is the day after.
std::string dayKey(int day) { return *LocalDay::dayKey(day, "2021-01-04", calendar()); }
int64_t dayStart(int day) { return LocalDay::range(dayKey(day), calendar())->start; }
Instant now() { return Instant(std::chrono::seconds(dayStart(archivedDays + rawDays) + 12 * 3600)); }

std::string archive(int day) {
    std::vector<ActivitySlice> slices;
    uint64_t state = uint64_t(day) + 1;
    for (int i = 0; i < slicesPerArchive; ++i) {
        const uint64_t a = nextRandom(state);
        ActivitySlice slice;
        slice.source = i % 4 == 0 ? Source::changes : Source::focus;
        slice.start = dayStart(day) + 8 * 3600 + int64_t(a % 36'000);
        slice.end = slice.source == Source::changes ? slice.start : slice.start + 120;
        slice.changes = slice.source == Source::changes ? 2 : 0;
        slice.app = slice.source == Source::focus ? "App " + std::to_string(a % 40) : "";
        slice.bundleID = slice.source == Source::focus ? "com.example.app" + std::to_string(a % 40) : "";
        if (i % 3 == 0) slice.website = "site" + std::to_string(a % 300) + ".example.com";
        if (i % 2 == 0) {
            slice.path = "/home/me/code/p" + std::to_string(a % 120) + "/src/m" + std::to_string((a >> 8) % 30);
            slice.unit = "/home/me/code/p" + std::to_string(a % 120);
            slice.project = "p" + std::to_string(a % 120);
        }
        slices.push_back(std::move(slice));
    }
    return ActivityArchive::encode(slices);
}

void fillRawDay(Connection& db, int day) {
    const int64_t morning = dayStart(day) + 8 * 3600;
    const char* insertEvent = "INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples) VALUES (?, ?, ?, ?, ?, ?, 1)";
    for (int i = 0; i < spanCount; ++i) {
        const int64_t start = morning + i * 144;
        db.execute(insertEvent, {start, "session", "session", "active_start", R"({"reason":"launch"})", start});
        db.execute(insertEvent, {start + 100, "session", "session", "active_end", R"({"reason":"idle"})", start + 100});
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + i * 8;
        nlohmann::json payload{{"app", "App " + std::to_string(i % 20)}, {"title", "Document " + std::to_string(i % 300)}};
        if (i % 3 == 0) payload["url"] = "https://github.com/owner" + std::to_string(i % 9) + "/repo" + std::to_string(i % 40);
        db.execute(insertEvent, {ts, "window", "window", "com.example.app" + std::to_string(i % 20), payload.dump(), ts + 6});
    }
    uint64_t state = uint64_t(day) * 31 + 5;
    for (int i = 0; i < changeRows; ++i) {
        const uint64_t a = nextRandom(state);
        db.execute("INSERT OR IGNORE INTO changes (bucket_ts, root, path, here, away) VALUES (?, ?, ?, ?, 0)",
                   {dayStart(day) + int64_t(a % 92) * 900, "/nonexistent/bench/code",
                    "pkg" + std::to_string(a % 40) + "/mod" + std::to_string((a >> 8) % 25) + "/f" +
                        std::to_string((a >> 16) % 20) + ".c",
                    int64_t(1 + a % 5)});
    }
    for (int i = 0; i < agentIntervals; ++i) {
        const int64_t start = morning + i * 120;
        db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) VALUES (?, ?, ?, ?, ?, ?, 1)",
                   {i % 2 ? "claude" : "codex", "/nonexistent/bench/code/pkg" + std::to_string(i % 40),
                    "s" + std::to_string(day) + "-" + std::to_string(i % 7), start, start + 600, start + 600});
    }
}

struct Fixture {
    BenchFolder folder{"morrowlake-history-bench"};
    std::shared_ptr<Database> database;
    std::shared_ptr<EventStore> events;
    std::unique_ptr<ActivityHistoryStore> store;

    Fixture() {
        database = Database::open(folder.path / "bench.sqlite", std::nullopt);
        database->write([](Connection& db) {
            for (int day = 0; day < archivedDays; ++day) {
                db.execute("INSERT INTO activity_days (date, records_json) VALUES (?, ?)", {dayKey(day), archive(day)});
            }
        });
        for (int day = archivedDays; day < archivedDays + rawDays; ++day) {
            database->write([&](Connection& db) { fillRawDay(db, day); });
        }
        events = std::make_shared<EventStore>(database, std::make_shared<FixedClock>(now()), calendar());
        store = std::make_unique<ActivityHistoryStore>(database, events, calendar());
        // The first pass archives the raw days; every later one should find nothing to do.
        store->backfill(now(), [] { return true; });
    }
    int64_t writerChanges() {
        return database->write([](Connection& db) { return db.value<int64_t>("SELECT total_changes()").value_or(0); });
    }
};

// Closed by main before exit: the engine's own exit handlers must run after the database closes.
std::unique_ptr<Fixture>& fixture() {
    static std::unique_ptr<Fixture> made;
    if (!made) made = std::make_unique<Fixture>();
    return made;
}

void BM_Catalog(benchmark::State& state) {
    Fixture& f = *fixture();
    size_t entries = 0;
    for (auto _ : state) {
        std::vector<TrackerEntry> catalog = f.store->catalog(now());
        entries = catalog.size();
        benchmark::DoNotOptimize(catalog);
    }
    state.counters["archived_days"] = archivedDays;
    state.counters["raw_days"] = rawDays;
    state.counters["entries"] = double(entries);
    state.counters["peak_rss_MB"] = double(residentBytes("VmHWM:")) / 1e6;
}
BENCHMARK(BM_Catalog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The tracker editor opened again in the same application: a new history store each time, as
// the activity model makes one, over the model's one set of derived days (goal: < 200 ms).
void BM_CatalogReopened(benchmark::State& state) {
    Fixture& f = *fixture();
    auto derived = std::make_shared<DerivedDays>();
    ActivityHistoryStore(f.database, f.events, calendar(), derived).catalog(now());
    size_t entries = 0;
    for (auto _ : state) {
        std::vector<TrackerEntry> catalog = ActivityHistoryStore(f.database, f.events, calendar(), derived).catalog(now());
        entries = catalog.size();
        benchmark::DoNotOptimize(catalog);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_CatalogReopened)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CatalogNewProcess(benchmark::State& state) {
    Fixture& f = *fixture();
    auto owner = [&] { return std::make_shared<DerivedDays>(f.database, std::make_shared<FixedClock>(now())); };
    ActivityHistoryStore(f.database, f.events, calendar(), owner()).catalog(now());
    size_t entries = 0;
    for (auto _ : state) {
        std::vector<TrackerEntry> catalog = ActivityHistoryStore(f.database, f.events, calendar(), owner()).catalog(now());
        entries = catalog.size();
        benchmark::DoNotOptimize(catalog);
    }
    state.counters["entries"] = double(entries);
    state.counters["record_MB"] = double(f.database->read([](Connection& db) {
        return db.value<int64_t>("SELECT octet_length(contexts_json) FROM activity_catalog").value_or(0);
    })) / 1e6;
}
BENCHMARK(BM_CatalogNewProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NoOpBackfill(benchmark::State& state) {
    Fixture& f = *fixture();
    int64_t written = 0, asked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t before = f.writerChanges();
        state.ResumeTiming();
        f.store->backfill(now(), [&] {
            ++asked;
            return true;
        });
        state.PauseTiming();
        written += f.writerChanges() - before;
        state.ResumeTiming();
    }
    state.counters["days_asked"] = double(asked) / double(state.iterations());
    state.counters["rows_written"] = double(written);
}
BENCHMARK(BM_NoOpBackfill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    fixture().reset();
    benchmark::Shutdown();
    return 0;
}
