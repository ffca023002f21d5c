// One day of the day view at a heavy user's volume, through `DayLanesLoader::load`:
// - the slicing benchmark's heavy day from its raw rows in a database file, with a cold
//   project-boundary memo (fresh for every load) and a warm one (kept across loads);
// - a purged day drawn from its stored places record and day row. Goal: under 5 ms;
// - the heavy day through the derived-day service, as a reader that may not write keeps it:
//   its first load (a fresh service each time; goal under 400 ms) and the loads after it
//   (goal under 100 ms).
// Prints the lanes and heat rows of each load.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchFolder.hpp"
#include "bench/HeavyDay.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Presentation/DayLanesLoader.hpp"

namespace {

using namespace morrowlake;
using namespace morrowlake::heavy;

constexpr int heavyDayIndex = 3;
constexpr int purgedDayIndex = 1;

struct LoaderFixture {
    DiskFixture disk{"morrowlake-day-lanes-bench"};
    std::shared_ptr<Database> database;

    LoaderFixture() {
        database = Database::open(disk.folder.path / "bench.sqlite", std::nullopt);
        store(*database, disk.rows);
        // The purged day keeps only what maintenance stores forever: its places and its day row.
        const HeavyDay purged = heavyDay(purgedDayIndex, disk.folder.path.string());
        const std::string key = dayKey(purgedDayIndex);
        const Instant later(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
        const DayPlaces places =
            DayPlacesBuilder::build(key, purged.events, purged.changes, purged.work, later,
                                    PlaceRollup::Configuration::standard, std::nullopt, 20, calendar(), RootAvailability::all(),
                                    std::nullopt, services(std::make_shared<BoundaryMemo>()));
        database->write([&](Connection& db) {
            db.execute("INSERT INTO day_places (date, schema, places_json, updated_at) VALUES (?, 3, ?, 0)",
                       {key, places.jsonString()});
            db.execute("INSERT INTO days (date, status, active_minutes) VALUES (?, 'done', 300)", {key});
        });
    }

    // Live marker reads through the given memo, over the fixture's mount table.
    DayPlacesBuilder::Services services(std::shared_ptr<BoundaryMemo> memo) const {
        DayPlacesBuilder::Services made;
        made.boundaries = [memo] { return ProjectBoundaries(&ProjectBoundaries::readMarkers, memo); };
        made.mounts = disk.mounts;
        return made;
    }
    DayLanesLoader loader(std::shared_ptr<BoundaryMemo> memo, std::shared_ptr<DerivedDays> derived = nullptr) const {
        return DayLanesLoader(database, calendar(), PlaceRollup::Configuration::standard, RootAvailability::all(),
                              services(std::move(memo)), std::move(derived));
    }
    std::vector<std::string> roots() const {
        return {disk.folder.path.string() + "/root0/code", disk.folder.path.string() + "/root1/code"};
    }
};

// Closed by main before exit: the engine's own exit handlers must run after the database closes.
std::unique_ptr<LoaderFixture>& loaderFixture() {
    static std::unique_ptr<LoaderFixture> made;
    if (!made) made = std::make_unique<LoaderFixture>();
    return made;
}

void count(benchmark::State& state, const DayLanesLoaded& loaded) {
    state.counters["lanes"] = loaded.lanes ? static_cast<double>(loaded.lanes->lanes().size()) : 0;
    state.counters["heat_rows"] = loaded.lanes ? static_cast<double>(loaded.lanes->changes.size()) : 0;
    state.counters["source_raw"] = loaded.source == DayLanesSource::raw ? 1 : 0;
}

// range(0): 0 a fresh boundary memo for every load (cold), 1 one memo kept across loads (warm).
void BM_LoadHeavyDay(benchmark::State& state) {
    const LoaderFixture& fixture = *loaderFixture();
    const bool warm = state.range(0) == 1;
    const std::string key = dayKey(heavyDayIndex);
    const Instant now(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    const std::vector<std::string> roots = fixture.roots();
    const auto kept = std::make_shared<BoundaryMemo>();
    if (warm) fixture.loader(kept).load(key, roots, now);
    DayLanesLoaded loaded;
    for (auto _ : state) {
        loaded = fixture.loader(warm ? kept : std::make_shared<BoundaryMemo>()).load(key, roots, now);
        benchmark::DoNotOptimize(loaded);
    }
    count(state, loaded);
}
BENCHMARK(BM_LoadHeavyDay)->ArgName("cold0_warm1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 0 the first load through a fresh service, 1 a load after the first.
void BM_LoadHeavyDayThroughService(benchmark::State& state) {
    const LoaderFixture& fixture = *loaderFixture();
    const bool next = state.range(0) == 1;
    const std::string key = dayKey(heavyDayIndex);
    const Instant now(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    const std::vector<std::string> roots = fixture.roots();
    const DayLanesLoader kept = fixture.loader(std::make_shared<BoundaryMemo>(), std::make_shared<DerivedDays>());
    if (next) kept.load(key, roots, now);
    DayLanesLoaded loaded;
    for (auto _ : state) {
        loaded = next ? kept.load(key, roots, now)
                      : fixture.loader(std::make_shared<BoundaryMemo>(), std::make_shared<DerivedDays>()).load(key, roots, now);
        benchmark::DoNotOptimize(loaded);
    }
    count(state, loaded);
}
BENCHMARK(BM_LoadHeavyDayThroughService)->ArgName("first0_next1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStoredDay(benchmark::State& state) {
    const LoaderFixture& fixture = *loaderFixture();
    const std::string key = dayKey(purgedDayIndex);
    const Instant now(std::chrono::seconds(LocalDay::range(key, calendar())->end + 30 * 86400));
    const DayLanesLoader loader = fixture.loader(std::make_shared<BoundaryMemo>());
    const std::vector<std::string> roots = fixture.roots();
    DayLanesLoaded loaded;
    for (auto _ : state) {
        loaded = loader.load(key, roots, now);
        benchmark::DoNotOptimize(loaded);
    }
    count(state, loaded);
}
BENCHMARK(BM_LoadStoredDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    loaderFixture().reset();
    benchmark::Shutdown();
    return 0;
}
