// Activity slices at a heavy user's volume.
// - Slicing one day: 5,000 window events, 300 active spans, 50,000 change rows over 2,000
//   folders of a real folder tree with project markers, 300 agent intervals; with a cold
//   resolver (fresh caches every day) and a warm one (kept from the day before, as one period
//   load shares it). Prints the folder listings per slicing. Goal: warm under 100 ms.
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
#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Places/MountTable.hpp"
#include "Platform/Linux/Files/DirectoryScan.hpp"

namespace {

using namespace morrowlake;

constexpr int windowRows = 5000;
constexpr int spanCount = 300;
constexpr int agentIntervals = 300;
constexpr int changeRows = 50'000;
constexpr int rootCount = 2;
constexpr int packagesPerRoot = 40;
constexpr int modulesPerPackage = 25;  // 2 x 40 x 25 = 2,000 folders
constexpr int markerCount = 30;
constexpr int periodDays = 14;

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    return berlin;
}

std::string dayKey(int day) { return *LocalDay::dayKey(day, "2024-03-20", calendar()); }

uint64_t nextRandom(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

Event event(EventKind kind, std::string source, int64_t ts, std::optional<std::string> key, std::string payload,
            std::optional<int64_t> lastTs) {
    Event made;
    made.kind = kind;
    made.source = std::move(source);
    made.ts = ts;
    made.key = std::move(key);
    made.payload = std::move(payload);
    made.lastTs = lastTs;
    made.samples = 1;
    return made;
}

std::string package(int p) { return "pkg" + std::to_string(p); }
std::string module(int m) { return "mod" + std::to_string(m); }

struct HeavyDay {
    std::vector<Event> events;
    std::vector<ChangeRow> changes;
    std::vector<AgentWork> work;
};

HeavyDay heavyDay(int day, const std::string& rootFolder) {
    const LocalDay::Range range = *LocalDay::range(dayKey(day), calendar());
    const int64_t morning = range.start + 8 * 3600;
    HeavyDay rows;
    for (int i = 0; i < spanCount; ++i) {
        const int64_t start = morning + i * 144;
        rows.events.push_back(event(EventKind::session, "session", start, "active_start", R"({"reason":"launch"})", {}));
        rows.events.push_back(event(EventKind::session, "session", start + 100, "active_end", R"({"reason":"idle"})", {}));
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + i * 8;
        nlohmann::json payload{{"app", "App " + std::to_string(i % 20)}, {"title", "Document " + std::to_string(i % 300)}};
        if (i % 3 == 0) payload["url"] = "https://github.com/owner" + std::to_string(i % 9) + "/repo" + std::to_string(i % 40);
        if (i % 5 == 0) {
            payload["document"] = rootFolder + "/root" + std::to_string(i % rootCount) + "/code/" + package(i % packagesPerRoot) +
                                  "/" + module(i % modulesPerPackage) + "/notes.md";
        }
        rows.events.push_back(event(EventKind::window, "com.example.app" + std::to_string(i % 20), ts, {}, payload.dump(), ts + 6));
    }
    std::sort(rows.events.begin(), rows.events.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; });

    uint64_t state = 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(day);
    std::vector<ChangeRow> changes;
    for (int i = 0; i < changeRows; ++i) {
        const uint64_t a = nextRandom(state), b = nextRandom(state);
        ChangeRow row;
        row.bucketTs = range.start + static_cast<int64_t>(a % 92) * 900;
        row.root = rootFolder + "/root" + std::to_string(a % rootCount) + "/code";
        row.path = package(static_cast<int>(b % packagesPerRoot)) + "/" + module(static_cast<int>((b >> 8) % modulesPerPackage)) +
                   "/file" + std::to_string((b >> 16) % 12) + ".c";
        row.here = static_cast<int64_t>(1 + a % 5);
        row.away = static_cast<int64_t>(a % 3 == 0 ? 2 : 0);
        changes.push_back(std::move(row));
    }
    std::sort(changes.begin(), changes.end(), [](const ChangeRow& a, const ChangeRow& b) {
        return std::tie(a.bucketTs, a.root, a.path) < std::tie(b.bucketTs, b.root, b.path);
    });
    for (ChangeRow& row : changes) {
        if (!rows.changes.empty() && rows.changes.back().bucketTs == row.bucketTs && rows.changes.back().root == row.root &&
            rows.changes.back().path == row.path) {
            rows.changes.back().here += row.here;
        } else {
            rows.changes.push_back(std::move(row));
        }
    }
    for (int i = 0; i < agentIntervals; ++i) {
        const int64_t start = morning + i * 120;
        rows.work.emplace_back(i + 1 + day * agentIntervals, i % 2 ? "claude" : "codex",
                               rootFolder + "/root" + std::to_string(i % rootCount) + "/code/" + package(i % packagesPerRoot),
                               "session" + std::to_string(i % 7), start, start + 600, start + 600, 1);
    }
    return rows;
}

void touch(const std::filesystem::path& path) { std::ofstream(path) << ""; }

struct DiskFixture {
    BenchFolder folder{"morrowlake-activity-slice-bench"};
    HeavyDay rows;
    std::shared_ptr<const MountTable> mounts;

    DiskFixture() {
        for (int r = 0; r < rootCount; ++r)
            for (int p = 0; p < packagesPerRoot; ++p)
                for (int m = 0; m < modulesPerPackage; ++m)
                    std::filesystem::create_directories(folder.path / ("root" + std::to_string(r)) / "code" / package(p) / module(m));
        int placed = 0;
        for (int p = 0; p < packagesPerRoot && placed < markerCount; p += 2)
            for (int r = 0; r < rootCount && placed < markerCount; ++r, ++placed)
                touch(folder.path / ("root" + std::to_string(r)) / "code" / package(p) / "Cargo.toml");
        rows = heavyDay(3, folder.path.string());
        mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path.string(), "ext4"}},
                                              "/nonexistent-home");
    }
};

DiskFixture& diskFixture() {
    static DiskFixture fixture;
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

struct PeriodFixture {
    BenchFolder folder{"morrowlake-activity-period-bench"};
    std::shared_ptr<Database> database;

    PeriodFixture() {
        database = Database::open(folder.path / "bench.sqlite", std::nullopt);
        for (int day = 0; day < periodDays; ++day) {
            const HeavyDay rows = heavyDay(day, "/nonexistent/bench");
            database->write([&](Connection& db) {
                for (const Event& e : rows.events) {
                    db.execute("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
                               "VALUES (?, ?, ?, ?, ?, ?, ?)",
                               e.insertArguments());
                }
                for (const ChangeRow& c : rows.changes) {
                    db.execute("INSERT INTO changes (bucket_ts, root, path, here, away) VALUES (?, ?, ?, ?, ?)",
                               {c.bucketTs, c.root, c.path, c.here, c.away});
                }
                for (const AgentWork& w : rows.work) {
                    db.execute("INSERT INTO agent_work (id, tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                               {*w.id, w.tool, w.workdir, *w.sessionID, w.startTs, DatabaseValue(w.endTs), w.lastTs, w.prompts});
                }
            });
        }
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
