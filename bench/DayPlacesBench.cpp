// The day places record at a heavy user's volume.
// - `buildWithTrees` for one day: 50,000 change rows over 5,000 folders of a real folder tree
//   with 40 project markers, 5,000 window rows, 300 active spans and 300 agent intervals, with
//   a cold and a warm boundary memo; prints listings, `.git` reads and openat calls per build
//   (goal: under 300 ms, one listing per folder at most).
// - The same day's activity slices alone (`ActivityInvestigation::slices`), the other half of
//   a day's first derivation, with the same cold and warm memo; and the whole derivation
//   (`DayResult::build`: slices, places and statistics on one resolver), of the day finished
//   and of the day as today with nothing kept of it (a first start).
// - The same day as today with its last span open, folded forward tick after tick as the
//   period store folds it (`DayResult::fold`: its change rows kept, the rest derived again).
// - Today's changes tree rebuilt after one new bucket, the earlier ones kept (goal: 20 ms).
// - `fitted` on the worst-case record: 40 rows with 96-character marks and 120-character
//   multi-byte labels, 400 presence spans; prints the steps taken and the bytes left.
// - The places job on an encrypted file of 14 and of 45 heavy days: a backfill with nothing
//   to do, and the one-day backfill(from:to:) the Codex re-ingest asks for (goal well under
//   100 ms).
// - The three backfills a step soon after midnight runs (statistics, places, activity
//   archive) over the same files with every record current: what a start-up or a quiet tick
//   costs with nothing to store (goal: under 50 ms over 45 days).
//
// The filled databases are kept between runs under $MORROWLAKE_BENCH_CACHE (else
// ~/.cache/morrowlake-bench), with the random key of each beside it (owner-only).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchFolder.hpp"
#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Activity/ActivityHistoryStore.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/DayResult.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "Core/Activity/TodaySlices.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/DayPlacesJob.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/TodayChanges.hpp"
#include "Platform/Linux/Files/BoundedRead.hpp"
#include "Platform/Linux/Files/DirectoryScan.hpp"

namespace {

using namespace morrowlake;

// Bump when the generated rows change, so old caches are rebuilt.
constexpr int fixtureVersion = 1;
constexpr int windowRows = 5000;
constexpr int spanCount = 300;
constexpr int agentIntervals = 300;
constexpr int changeRows = 50'000;
constexpr int rootCount = 3;
constexpr int packagesPerRoot = 50;
constexpr int modulesPerPackage = 33;  // 3 x 50 x 33 = 4,950 module folders + 150 packages
constexpr int markerCount = 40;
constexpr const char* zone = "Europe/Berlin";

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone(zone);
    return berlin;
}

// Day i of the fixture, from 2024-03-01 (the 23-hour 31 March falls inside).
std::string dayKey(int day) { return *LocalDay::dayKey(day, "2024-03-01", calendar()); }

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

struct HeavyDay {
    std::vector<Event> events;
    std::vector<ChangeRow> changes;
    std::vector<AgentWork> work;
};

std::string package(int p) { return "pkg" + std::to_string(p); }
std::string module(int m) { return "mod" + std::to_string(m); }

// One day's rows; change rows below `rootFolder`/root<r>/code.
HeavyDay heavyDay(int day, const std::string& rootFolder) {
    const LocalDay::Range range = *LocalDay::range(dayKey(day), calendar());
    const int64_t morning = range.start + 8 * 3600;
    HeavyDay rows;
    // 300 spans of 100 s, 144 s apart, from 08:00; every third ends with the screen locked.
    for (int i = 0; i < spanCount; ++i) {
        const int64_t start = morning + i * 144;
        rows.events.push_back(event(EventKind::session, "session", start, "active_start", R"({"reason":"launch"})", {}, 1));
        rows.events.push_back(event(EventKind::session, "session", start + 100, "active_end",
                                    i % 3 ? R"({"reason":"idle"})" : R"({"reason":"screen_locked"})", {}, 1));
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + i * 8;
        nlohmann::json payload{{"app", "App " + std::to_string(i % 20)}, {"title", "Document " + std::to_string(i % 300)}};
        if (i % 3 == 0) payload["url"] = "https://site" + std::to_string(i % 40) + ".example.com/page" + std::to_string(i % 90);
        if (i % 10 == 0) payload = {{"app", "App " + std::to_string(i % 20)}, {"title", ""}, {"hidden", "keyword"}};
        rows.events.push_back(event(EventKind::window, "com.example.app" + std::to_string(i % 20), ts, {},
                                    payload.dump(), ts + 6, 1 + i % 3));
    }
    for (int i = 0; i < 50; ++i) {
        rows.events.push_back(event(EventKind::prompt, i % 2 ? "claude" : "codex", morning + i * 600, {}, "{}", {}, 1));
    }
    std::sort(rows.events.begin(), rows.events.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; });

    uint64_t state = 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(day);
    for (int i = 0; i < changeRows; ++i) {
        const uint64_t a = nextRandom(state), b = nextRandom(state);
        ChangeRow row;
        row.bucketTs = range.start + static_cast<int64_t>(a % 92) * 900;
        row.root = rootFolder + "/root" + std::to_string(a % rootCount) + "/code";
        row.path = package(static_cast<int>(b % packagesPerRoot)) + "/" +
                   module(static_cast<int>((b >> 8) % modulesPerPackage)) + "/file" + std::to_string((b >> 16) % 12) + ".c";
        row.here = static_cast<int64_t>(1 + a % 5);
        row.away = static_cast<int64_t>(a % 3 == 0 ? 2 : 0);
        row.agent = static_cast<int64_t>(a % 4 == 0 ? 3 : 0);
        rows.changes.push_back(std::move(row));
    }
    std::sort(rows.changes.begin(), rows.changes.end(), [](const ChangeRow& a, const ChangeRow& b) {
        return std::tie(a.bucketTs, a.root, a.path) < std::tie(b.bucketTs, b.root, b.path);
    });
    // Changes to one (bucket, root, path) add up, as the store's upsert does.
    std::vector<ChangeRow> merged;
    for (ChangeRow& row : rows.changes) {
        if (!merged.empty() && merged.back().bucketTs == row.bucketTs && merged.back().root == row.root &&
            merged.back().path == row.path) {
            merged.back().here += row.here;
            merged.back().away += row.away;
            merged.back().agent += row.agent;
        } else {
            merged.push_back(std::move(row));
        }
    }
    rows.changes = std::move(merged);

    for (int i = 0; i < agentIntervals; ++i) {
        const int64_t start = morning + i * 120;
        rows.work.emplace_back(std::nullopt, i % 2 ? "claude" : "codex",
                               rootFolder + "/root" + std::to_string(i % rootCount) + "/code/" + package(i % packagesPerRoot),
                               "session" + std::to_string(i % 7), start, start + 600, start + 600, 1 + i % 3);
    }
    return rows;
}

void touch(const std::filesystem::path& path, const std::string& text = "") { std::ofstream(path) << text; }

// The folder tree of the build: 5,100 folders, 40 markers, one worktree per root.
struct DiskFixture {
    BenchFolder folder{"morrowlake-day-places-bench"};
    HeavyDay rows;
    std::shared_ptr<const MountTable> mounts;

    DiskFixture() {
        for (int r = 0; r < rootCount; ++r)
            for (int p = 0; p < packagesPerRoot; ++p)
                for (int m = 0; m < modulesPerPackage; ++m)
                    std::filesystem::create_directories(folder.path / ("root" + std::to_string(r)) / "code" / package(p) / module(m));
        int placed = 0;
        for (int p = 0; p < packagesPerRoot && placed < markerCount; p += 3)
            for (int r = 0; r < rootCount && placed < markerCount; ++r, ++placed)
                touch(folder.path / ("root" + std::to_string(r)) / "code" / package(p) / (placed % 2 ? "package.json" : "Cargo.toml"));
        for (int r = 0; r < rootCount; ++r) {
            const std::filesystem::path code = folder.path / ("root" + std::to_string(r)) / "code";
            touch(code / package(1) / ".git", "gitdir: " + (code / package(0)).string() + "/.git/worktrees/p1\n");
        }
        rows = heavyDay(10, folder.path.string());
        mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path.string(), "ext4"}},
                                              "/nonexistent-home");
    }
};

DiskFixture& diskFixture() {
    static DiskFixture fixture;
    return fixture;
}

// Counted from every thread a heavy day's build shares its parts with.
struct DiskCounts {
    std::atomic<int64_t> listings = 0;
    std::atomic<int64_t> gitReads = 0;

    void reset() {
        listings = 0;
        gitReads = 0;
    }
};

DayPlacesServices countingServices(DiskCounts& counts, std::shared_ptr<BoundaryMemo> memo,
                                   std::shared_ptr<const MountTable> mounts) {
    DayPlacesServices services;
    services.boundaries = [&counts, memo] {
        // The live listing, counted: what it saw of `.git` spares the worktree folding a read.
        return ProjectBoundaries(ProjectBoundaries::Lister([&counts](const std::string& folder) {
                                     ++counts.listings;
                                     return ProjectBoundaries::listMarkers(folder);
                                 }),
                                 memo);
    };
    services.mapper = [&counts] {
        return PlacePathMapper(true, true, WorktreeResolver([&counts](const std::string& path, size_t limit) {
                                   std::optional<std::string> text = platform::files::readRegularFile(path, limit);
                                   if (text) ++counts.gitReads;
                                   return text;
                               }));
    };
    services.mounts = std::move(mounts);
    services.locale = Locale{"en_US"};
    return services;
}

// range(0): 0 a memo emptied before every build (cold), 1 a memo kept from an earlier build (warm).
void BM_BuildWithTrees(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const bool warm = state.range(0) == 1;
    const std::string key = dayKey(10);
    const Instant now = Instant(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    auto memo = std::make_shared<BoundaryMemo>();
    DiskCounts counts;
    auto build = [&] {
        return DayPlacesBuilder::buildWithTrees(key, fixture.rows.events, fixture.rows.changes, fixture.rows.work, now,
                                                PlaceRollup::Configuration::standard, std::nullopt, 20, calendar(),
                                                RootAvailability::all(), std::nullopt,
                                                countingServices(counts, memo, fixture.mounts));
    };
    if (warm) build();
    counts.reset();
    const std::uint64_t opensBefore = platform::files::opensTried();
    size_t bytes = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            memo = std::make_shared<BoundaryMemo>();
            state.ResumeTiming();
        }
        DayPlacesBuilder::Build result = build();
        bytes = result.places.encodedByteCount();
        benchmark::DoNotOptimize(result);
    }
    const double builds = static_cast<double>(state.iterations());
    state.counters["change_rows"] = static_cast<double>(fixture.rows.changes.size());
    state.counters["listings"] = static_cast<double>(counts.listings) / builds;
    state.counters["git_reads"] = static_cast<double>(counts.gitReads) / builds;
    // Every openat of the scan and `.git` reads, failed ones too.
    state.counters["openat"] = static_cast<double>(platform::files::opensTried() - opensBefore) / builds;
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildWithTrees)->ArgName("cold0_warm1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0) as above; a fresh resolver for every cut, as every day's derivation has.
void BM_SlicesOfHeavyDay(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const bool warm = state.range(0) == 1;
    const std::string key = dayKey(10);
    const Instant now = Instant(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    auto memo = std::make_shared<BoundaryMemo>();
    DiskCounts counts;
    auto cut = [&] {
        ProjectUnitResolver units(countingServices(counts, memo, fixture.mounts).boundaries(), fixture.mounts);
        return ActivityInvestigation::slices(key, fixture.rows.events, fixture.rows.changes, fixture.rows.work, now,
                                             std::nullopt, units, calendar());
    };
    if (warm) cut();
    counts.reset();
    const std::uint64_t opensBefore = platform::files::opensTried();
    size_t count = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            memo = std::make_shared<BoundaryMemo>();
            state.ResumeTiming();
        }
        std::vector<ActivitySlice> slices = cut();
        count = slices.size();
        benchmark::DoNotOptimize(slices);
    }
    const double cuts = static_cast<double>(state.iterations());
    state.counters["slices"] = static_cast<double>(count);
    state.counters["listings"] = static_cast<double>(counts.listings) / cuts;
    state.counters["openat"] = static_cast<double>(platform::files::opensTried() - opensBefore) / cuts;
}
BENCHMARK(BM_SlicesOfHeavyDay)->ArgName("cold0_warm1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heavy day's rows as one day's input of the period store.
ActivityPeriodInput::Day heavyDayInput(const DiskFixture& fixture, const std::string& key) {
    ActivityPeriodInput::Day input;
    input.start = LocalDay::range(key, calendar())->start;
    input.end = LocalDay::range(key, calendar())->end;
    input.events = fixture.rows.events;
    input.changes = fixture.rows.changes;
    input.agents = fixture.rows.work;
    return input;
}

// Times a day's derivation, cold (a new boundary memo for each) or warm (range(0) 1, after a
// first build), with the listings and opens each one made.
template <typename Build>
void timeDayResults(benchmark::State& state, std::shared_ptr<BoundaryMemo>& memo, DiskCounts& counts, Build&& build) {
    const bool warm = state.range(0) == 1;
    if (warm) build();
    counts.reset();
    const std::uint64_t opensBefore = platform::files::opensTried();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            memo = std::make_shared<BoundaryMemo>();
            state.ResumeTiming();
        }
        DayResult result = build();
        benchmark::DoNotOptimize(result);
    }
    const double builds = static_cast<double>(state.iterations());
    state.counters["listings"] = static_cast<double>(counts.listings) / builds;
    state.counters["openat"] = static_cast<double>(platform::files::opensTried() - opensBefore) / builds;
}

// range(0) as above; the heavy day's whole first derivation as the period store runs it:
// slices, places with trees and statistics, one resolver for the slices and the changes tree.
void BM_DayResultOfHeavyDay(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const std::string key = dayKey(10);
    const Instant now = Instant(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    const std::string today = LocalDay::dayKey(now, calendar());
    const ActivityPeriodInput::Day input = heavyDayInput(fixture, key);
    auto memo = std::make_shared<BoundaryMemo>();
    DiskCounts counts;
    auto build = [&] {
        DayPlacesServices services = countingServices(counts, memo, fixture.mounts);
        // `.git` files read by the platform's read, as the period store's mapper does: the
        // changes tree then folds worktrees through what the slices read.
        services.mapper = [] { return PlacePathMapper::standard(); };
        ProjectUnitResolver units(services.boundaries(), services.mounts);
        return DayResult::build(key, input, today, now, units, RootAvailability::all(), calendar(), services);
    };
    timeDayResults(state, memo, counts, build);
}
BENCHMARK(BM_DayResultOfHeavyDay)->ArgName("cold0_warm1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0) as above; the same day's first derivation as today, late in the evening, as the
// period store runs it in a process that kept nothing of it: a new keeper of its changes tree
// and of its change slices for every build.
void BM_DayResultOfHeavyToday(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const std::string key = dayKey(10);
    const Instant now = Instant(std::chrono::seconds(LocalDay::range(key, calendar())->start + 22 * 3600));
    const ActivityPeriodInput::Day input = heavyDayInput(fixture, key);
    auto memo = std::make_shared<BoundaryMemo>();
    DiskCounts counts;
    auto build = [&] {
        DayPlacesServices services = countingServices(counts, memo, fixture.mounts);
        services.mapper = [] { return PlacePathMapper::standard(); };
        services.today = std::make_shared<TodayChangesKeeper>();
        TodaySlices todaySlices;
        ProjectUnitResolver units(services.boundaries(), services.mounts);
        return DayResult::build(key, input, key, now, units, RootAvailability::all(), calendar(), services, &todaySlices);
    };
    timeDayResults(state, memo, counts, build);
}
BENCHMARK(BM_DayResultOfHeavyToday)->ArgName("cold0_warm1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A heavy finished day's record as ActivityDayRecord builds it (its changes tree beside the
// rest on a second thread), timed alternately with the same parts built one after another
// in this process, so that both meet the same load: the medians of each (warm memo).
void BM_RecordOfHeavyFinishedDay(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const std::string key = dayKey(10);
    const Instant now = Instant(std::chrono::seconds(LocalDay::range(key, calendar())->end + 86400));
    const ActivityPeriodInput::Day input = heavyDayInput(fixture, key);
    auto memo = std::make_shared<BoundaryMemo>();
    DiskCounts counts;
    DayPlacesServices services = countingServices(counts, memo, fixture.mounts);
    services.mapper = [] { return PlacePathMapper::standard(); };
    auto built = [&] { return ActivityDayRecord::buildWithTrees(key, input, now, RootAvailability::all(), calendar(), services); };
    auto inTurn = [&] {
        std::optional<DayPlacesBuilder::ChangesBuild> part =
            DayPlacesBuilder::changes(key, input.events, input.changes, now, PlaceRollup::Configuration::standard,
                                      std::nullopt, calendar(), RootAvailability::all(), services);
        return ActivityDayRecord::buildWithTrees(
            key, input, ActivityDayRecord::Changes{true, part->changes, DayStatsBuilder::changeTotals(input.changes)},
            std::move(part->tree), now, calendar(), services);
    };
    built();
    std::vector<double> builtMillis, inTurnMillis;
    auto timed = [](auto&& build, std::vector<double>& into) {
        const auto start = std::chrono::steady_clock::now();
        ActivityDayRecord::Built result = build();
        benchmark::DoNotOptimize(result);
        into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    };
    for (auto _ : state) {
        timed(built, builtMillis);
        timed(inTurn, inTurnMillis);
        state.SetIterationTime(builtMillis.back() / 1000);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["built_ms"] = median(builtMillis);
    state.counters["in_turn_ms"] = median(inTurnMillis);
}
BENCHMARK(BM_RecordOfHeavyFinishedDay)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same day as today, its last span open, folded forward at each 30 s tick as the period
// store folds it: its change rows unchanged, everything else derived again from its events.
void BM_FoldOfHeavyToday(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const std::string key = dayKey(10);
    const LocalDay::Range range = *LocalDay::range(key, calendar());
    const int64_t start = range.start + 21 * 3600;
    ActivityPeriodInput::Day input;
    input.start = range.start;
    input.end = range.end;
    input.events = fixture.rows.events;
    input.events.push_back(event(EventKind::session, "session", start - 600, "active_start", R"({"reason":"launch"})", {}, 1));
    for (int64_t ts = start - 590; ts < start; ts += 20)
        input.events.push_back(event(EventKind::window, "com.example.app1", ts, {},
                                     R"({"app":"App 1","title":"Open document"})", ts + 19, 1));
    input.changes = fixture.rows.changes;
    input.agents = fixture.rows.work;
    input.heartbeat = start - 5;
    auto memo = std::make_shared<BoundaryMemo>();
    DiskCounts counts;
    const DayPlacesServices services = countingServices(counts, memo, fixture.mounts);
    ProjectUnitResolver units(services.boundaries(), services.mounts);
    DayResult last = DayResult::build(key, input, key, Instant(std::chrono::seconds(start)), units,
                                      RootAvailability::all(), calendar(), services);
    std::vector<DayResult::SliceList> parts = DayResult::splitAtChanges(std::move(*last.slices), *last.kept);
    DayResult::SliceList changeSlices = parts[1];
    input.changes.clear();
    // The period store hands the fold the fingerprint today's read forward worked out.
    const DayFingerprint read = DayFingerprint::make(input.events);
    DayPlacesServices folding = services;
    folding.eventsFingerprint = &read;
    int64_t now = start;
    for (auto _ : state) {
        now += 30;
        input.heartbeat = now - 5;
        last = DayResult::fold(key, input, std::move(*last.kept), changeSlices, std::move(last.trees->changes),
                               Instant(std::chrono::seconds(now)), units, RootAvailability::all(), calendar(), folding);
        benchmark::DoNotOptimize(last);
    }
    state.counters["events"] = static_cast<double>(input.events.size());
}
BENCHMARK(BM_FoldOfHeavyToday)->Unit(benchmark::kMillisecond)->UseRealTime();

// Today's changes tree kept in memory, rebuilt after one new quarter-hour bucket: the heavy
// day's rows up to the last bucket are folded first (not timed). Goal: under 20 ms.
void BM_TodayRebuildAfterOneBucket(benchmark::State& state) {
    DiskFixture& fixture = diskFixture();
    const LocalDay::Range range = *LocalDay::range(dayKey(10), calendar());
    const std::vector<ChangeRow>& rows = fixture.rows.changes;
    const int64_t last = rows.back().bucketTs;
    const std::vector<ChangeRow> before(rows.begin(), std::lower_bound(rows.begin(), rows.end(), last, [](const ChangeRow& row, int64_t value) {
                                            return row.bucketTs < value;
                                        }));
    DiskCounts counts;
    auto memo = std::make_shared<BoundaryMemo>();
    const DayPlacesServices live = countingServices(counts, memo, fixture.mounts);
    TodayChanges::Services services{live.mapper, live.boundaries, fixture.mounts};
    bool incremental = false;
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto today = std::make_unique<TodayChanges>(range.start, range.end, RootAvailability::all(), services);
        today->tree(before);
        state.ResumeTiming();
        const PlaceTree& tree = today->tree(rows);
        incremental = today->lastWasIncremental();
        nodes = tree.root().children.size();
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        today.reset();
        state.ResumeTiming();
    }
    state.counters["change_rows"] = static_cast<double>(rows.size());
    state.counters["new_rows"] = static_cast<double>(rows.size() - before.size());
    state.counters["incremental"] = incremental ? 1 : 0;
    state.counters["roots"] = static_cast<double>(nodes);
}
BENCHMARK(BM_TodayRebuildAfterOneBucket)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// 40 rows of 120 multi-byte characters with 96-character marks, 400 spans.
DayPlaces worstCase() {
    auto heavyTree = [](int base) {
        std::vector<DayPlaces::Place> places;
        for (int i = 0; i < 10; ++i) {
            std::string label = std::to_string(base + i);
            while (label.size() < 117 * 2) label += "\u00E9";
            std::string part;
            for (int c = 0; c < 60; ++c) part += "\u4E00";
            std::string marks;
            for (int s = 0; s < 96; ++s) marks += static_cast<char>('0' + (s + i) % 4);
            places.emplace_back(label, std::vector<std::string>{part, part}, DayPlaces::Place::Kind::place, 1000 - i * 37,
                                i * 11, i * 5, i, marks, std::vector<DayPlaces::Place::Member>{}, ChangeFlags(), 1);
        }
        places.emplace_back("Background", std::vector<std::string>{}, DayPlaces::Place::Kind::background, 0, 77, 0, 0,
                            "", std::vector<DayPlaces::Place::Member>{}, ChangeFlags(), 0);
        return DayPlaces::Tree(std::move(places), 20'000, 500, 100);
    };
    std::vector<DayPlaces::Span> spans;
    for (int i = 0; i < 400; ++i)
        spans.emplace_back(1'700'000'000 + i * 60, 1'700'000'030 + i * 60, i % 2 ? PresenceState::active : PresenceState::idle,
                           i % 2 ? std::nullopt : std::optional<std::string>("screen_locked"));
    return DayPlaces(3, "2024-03-11", heavyTree(100), heavyTree(200), heavyTree(300), heavyTree(400), std::move(spans),
                     DayPlaces::Totals(1, 2, 3, 4, 5, 6, 7), DayFingerprint{1, 2, 3, 4});
}

void BM_FittedWorstCase(benchmark::State& state) {
    const DayPlaces record = worstCase();
    int steps = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        DayPlaces fitted = record.fitted(DayPlaces::maxEncodedBytes, Locale{"en_US"}, &steps);
        bytes = fitted.encodedByteCount();
        benchmark::DoNotOptimize(fitted);
    }
    state.counters["bytes_before"] = static_cast<double>(record.encodedByteCount());
    state.counters["bytes_after"] = static_cast<double>(bytes);
    state.counters["steps"] = steps;
}
BENCHMARK(BM_FittedWorstCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The job over a cached database of `days` heavy days, written the first time. The roots do
// not exist and lie on no volume: their rows count in the fingerprints, not in the trees.
struct Filled {
    std::shared_ptr<Database> database;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<EventStore> events;
    std::shared_ptr<ChangeStore> changes;
    std::shared_ptr<AgentWorkStore> agents;
    std::shared_ptr<DayPlacesStore> places;
    std::unique_ptr<DayPlacesJob> job;
};

void fill(Filled& filled, int days) {
    for (int day = 0; day < days; ++day) {
        const HeavyDay rows = heavyDay(day, "/nonexistent/bench");
        filled.database->write([&](Connection& db) {
            for (const Event& e : rows.events) {
                db.execute("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           e.insertArguments());
            }
        });
        filled.changes->record(rows.changes);
        filled.database->write([&](Connection& db) {
            for (const AgentWork& w : rows.work) {
                db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {w.tool, w.workdir, *w.sessionID, w.startTs, DatabaseValue(w.endTs), w.lastTs, w.prompts});
            }
        });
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
    const std::string stem = "day-places-v" + std::to_string(fixtureVersion) + "-" + std::to_string(days);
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
    made->agents = std::make_shared<AgentWorkStore>(made->database, calendar());
    made->places = std::make_shared<DayPlacesStore>(made->database, made->clock);
    DayPlacesServices services;
    services.boundaries = [] { return ProjectBoundaries::none(); };
    made->job = std::make_unique<DayPlacesJob>(made->events, made->changes, made->agents, made->places, made->clock,
                                               calendar(), PlaceRollup::Configuration::standard,
                                               RootAvailability::keepingUnmounted(), services);
    if (fresh) fill(*made, days);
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

void BM_NoOpFinishedDays(benchmark::State& state) {
    Filled& job = filled(static_cast<int>(state.range(0)));
    DayStatsJob stats(job.events, job.changes, std::make_shared<DayStore>(job.database, job.clock), job.clock, calendar());
    ActivityHistoryStore history(job.database, job.events, calendar());
    // The derived days as the backlog step stores them, with the roots counted as the window counts them.
    auto results = [&] {
        return DayResultStore::backfill(*job.database, job.clock->now(), RootAvailability::live(), calendar(), {}, {});
    };
    // The first pass writes what the fill lacks; the measured ones find nothing to do.
    stats.backfill();
    history.backfill(job.clock->now(), {});
    results();
    size_t written = 0;
    double resultsMilliseconds = 0;
    for (auto _ : state) {
        written += stats.backfill().size();
        written += job.job->backfill().size();
        history.backfill(job.clock->now(), {});
        const auto started = std::chrono::steady_clock::now();
        written += results().size();
        resultsMilliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["results_step_ms"] = resultsMilliseconds / static_cast<double>(state.iterations());
    state.counters["days"] = static_cast<double>(state.range(0));
    state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_NoOpFinishedDays)->Arg(14)->Arg(45)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneDayBackfill(benchmark::State& state) {
    Filled& job = filled(static_cast<int>(state.range(0)));
    const std::string key = dayKey(static_cast<int>(state.range(0)) - 1);
    size_t written = 0;
    for (auto _ : state) written += job.job->backfill(key, key).size();
    state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_OneDayBackfill)->Arg(45)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    fixtures().clear();
    benchmark::Shutdown();
    return 0;
}
