// Activity slices at a heavy user's volume.
// - Slicing one day: 5,000 window events, 300 active spans, 50,000 change rows over 2,000
//   folders of a real folder tree with project markers, 300 agent intervals; with a cold
//   resolver (fresh caches every day) and a warm one (kept from the day before, as one period
//   load shares it). Prints the folder listings per slicing. Goal: warm under 100 ms.
// - Today's change slices cut again after one new bucket, the files seen before kept
//   (`TodaySlices`), with a fresh resolver as every period load has.
// - `ActivityPeriodInput::read` of 14 such days from a database file: time and peak resident set.
// - `ActivityArchive` encode and decode of 50,000 change slices: bytes and times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchFolder.hpp"
#include "bench/HeavyDay.hpp"
#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Activity/TodaySlices.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Places/MountTable.hpp"
#include "Platform/Linux/Files/DirectoryScan.hpp"

namespace {

using namespace morrowlake;
using namespace morrowlake::heavy;

constexpr int periodDays = 14;

DiskFixture& diskFixture() {
    static DiskFixture fixture("morrowlake-activity-slice-bench");
    return fixture;
}

ProjectUnitResolver countingResolver(int64_t& listings, const DiskFixture& fixture) {
    return ProjectUnitResolver(ProjectBoundaries([&listings](const std::string& folder) {
                                   auto scan = platform::files::scanDirectory(
                                       folder, ProjectBoundaries::maximumEntriesScanned, [](std::string_view name) {
                                           return !name.empty() && name != "." && name != ".." && ProjectBoundaries::isMarker(name);
                                       });
                                   if (scan != platform::files::DirectoryScan::notOpened) ++listings;
                                   return scan == platform::files::DirectoryScan::stopped;
                               }),
                               fixture.mounts);
}

// range(0): 0 a fresh resolver for every slicing (cold), 1 one resolver kept across slicings (warm).
void BM_SliceHeavyDay(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const bool warm = state.range(0) == 1;
    const std::string key = dayKey(3);
    const Instant now(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    int64_t listings = 0;
    ProjectUnitResolver kept = countingResolver(listings, fixture);
    if (warm) ActivityInvestigation::slices(key, fixture.rows.events, fixture.rows.changes, fixture.rows.work, now, std::nullopt, kept, calendar());
    listings = 0;
    size_t count = 0;
    for (auto _ : state) {
        if (warm) {
            count = ActivityInvestigation::slices(key, fixture.rows.events, fixture.rows.changes, fixture.rows.work, now,
                                                  std::nullopt, kept, calendar()).size();
        } else {
            ProjectUnitResolver fresh = countingResolver(listings, fixture);
            count = ActivityInvestigation::slices(key, fixture.rows.events, fixture.rows.changes, fixture.rows.work, now,
                                                  std::nullopt, fresh, calendar()).size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["slices"] = static_cast<double>(count);
    state.counters["listings"] = static_cast<double>(listings) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SliceHeavyDay)->ArgName("cold0_warm1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TodayCutAfterOneBucket(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const std::vector<ChangeRow>& rows = fixture.rows.changes;
    const int64_t newest = rows.back().bucketTs;
    const std::vector<ChangeRow> before(rows.begin(), std::lower_bound(rows.begin(), rows.end(), newest,
                                                                       [](const ChangeRow& row, int64_t value) {
                                                                           return row.bucketTs < value;
                                                                       }));
    int64_t listings = 0;
    size_t count = 0;
    bool incremental = false;
    // What the timed cut made and kept is freed outside the timing.
    std::unique_ptr<TodaySlices> today;
    std::vector<ActivitySlice> cut;
    for (auto _ : state) {
        state.PauseTiming();
        cut.clear();
        today = std::make_unique<TodaySlices>();
        ProjectUnitResolver first = countingResolver(listings, fixture);
        benchmark::DoNotOptimize(today->changeSlices(dayKey(3), before, first));
        ProjectUnitResolver fresh = countingResolver(listings, fixture);
        listings = 0;
        state.ResumeTiming();
        cut = today->changeSlices(dayKey(3), rows, fresh);
        count = cut.size();
        incremental = today->lastWasIncremental();
        benchmark::DoNotOptimize(count);
    }
    state.counters["slices"] = static_cast<double>(count);
    state.counters["new_rows"] = static_cast<double>(rows.size() - before.size());
    state.counters["incremental"] = incremental ? 1 : 0;
    state.counters["listings"] = static_cast<double>(listings);
}
BENCHMARK(BM_TodayCutAfterOneBucket)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

struct PeriodFixture {
    BenchFolder folder{"morrowlake-activity-period-bench"};
    std::shared_ptr<Database> database;

    PeriodFixture() {
        database = Database::open(folder.path / "bench.sqlite", std::nullopt);
        for (int day = 0; day < periodDays; ++day) heavy::store(*database, heavyDay(day, "/nonexistent/bench"));
    }
};

// Closed by main before exit: the engine's own exit handlers must run after the database closes.
std::unique_ptr<PeriodFixture>& periodFixture() {
    static std::unique_ptr<PeriodFixture> made;
    return made;
}

void BM_ReadFourteenDays(benchmark::State& state) {
    if (!periodFixture()) periodFixture() = std::make_unique<PeriodFixture>();
    PeriodFixture& fixture = *periodFixture();
    const RangeNavigation range = *RangeNavigation::make(dayKey(0), dayKey(periodDays - 1), calendar());
    const Instant now(std::chrono::seconds(LocalDay::range(dayKey(periodDays), calendar())->end));
    const int64_t before = residentBytes("VmRSS:");
    size_t events = 0;
    for (auto _ : state) {
        ActivityPeriodInput input = ActivityPeriodInput::read(*fixture.database, range, now, RootAvailability::all(), true, calendar());
        events = 0;
        for (const auto& [key, day] : input.days) events += day.events.size() + day.changes.size();
        benchmark::DoNotOptimize(input);
    }
    state.counters["rows"] = static_cast<double>(events);
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(residentBytes("VmHWM:")) / 1e6;
}
BENCHMARK(BM_ReadFourteenDays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::vector<ActivitySlice> changeSlices() {
    std::vector<ActivitySlice> slices;
    uint64_t state = 42;
    for (int i = 0; i < changeRows; ++i) {
        const uint64_t a = nextRandom(state);
        ActivitySlice slice;
        slice.source = ActivitySlice::Source::changes;
        slice.start = slice.end = 1'711'000'000 + static_cast<int64_t>(a % 92) * 900;
        slice.path = "/home/u/code/" + package(static_cast<int>(a % 40)) + "/" + module(static_cast<int>((a >> 8) % 50));
        slice.unit = "/home/u/code/" + package(static_cast<int>(a % 40));
        slice.project = package(static_cast<int>(a % 40));
        slice.changes = static_cast<int64_t>(1 + a % 5);
        slices.push_back(std::move(slice));
    }
    return slices;
}

void BM_ArchiveEncode(benchmark::State& state) {
    const std::vector<ActivitySlice> slices = changeSlices();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string encoded = ActivityArchive::encode(slices);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["slices"] = static_cast<double>(slices.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ArchiveEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveDecode(benchmark::State& state) {
    const std::string encoded = ActivityArchive::encode(changeSlices());
    size_t count = 0;
    for (auto _ : state) {
        count = ActivityArchive::decode(encoded).size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["bytes"] = static_cast<double>(encoded.size());
    state.counters["slices_out"] = static_cast<double>(count);
}
BENCHMARK(BM_ArchiveDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    periodFixture().reset();
    benchmark::Shutdown();
    return 0;
}
