// The place trees of one day from raw rows. `changes`: 50,000 change rows over 3 watched
// roots, 5,000 folders and 40 project markers on a real folder tree, with a cold and a warm
// boundary memo, and with no boundaries at all; prints listings and `.git` reads per build.
// `attention`: 5,000 window samples clipped to 20 or 500 active spans.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchFolder.hpp"
#include "Core/Places/PlaceTreeBuilder.hpp"
#include "Platform/Linux/Files/BoundedRead.hpp"
#include "Platform/Linux/Files/DirectoryScan.hpp"

namespace {

using namespace morrowlake;

constexpr int64_t dayStart = 1'711'004'400;
constexpr int64_t dayEnd = dayStart + 86'400;
constexpr int rootCount = 3;
constexpr int packagesPerRoot = 50;
constexpr int modulesPerPackage = 33;  // 3 x 50 x 33 = 4,950 module folders + 150 packages
constexpr int rowCount = 50'000;
constexpr int markerCount = 40;

void touch(const std::filesystem::path& path, const std::string& text = "") { std::ofstream(path) << text; }

// The folder tree and the day's rows, made once for the process.
struct ChangesFixture {
    BenchFolder folder{"morrowlake-places-bench"};
    std::vector<ChangeRow> rows;
    std::shared_ptr<const MountTable> mounts;
    size_t folders = 0;

    ChangesFixture() {
        for (int r = 0; r < rootCount; ++r) {
            for (int p = 0; p < packagesPerRoot; ++p) {
                for (int m = 0; m < modulesPerPackage; ++m)
                    std::filesystem::create_directories(folder.path / root(r) / package(p) / module(m));
                folders += modulesPerPackage + 1;
            }
        }
        // Markers in 40 of the 150 packages: every fourth package of each root, then some more.
        int placed = 0;
        for (int p = 0; p < packagesPerRoot && placed < markerCount; p += 3)
            for (int r = 0; r < rootCount && placed < markerCount; ++r, ++placed)
                touch(folder.path / root(r) / package(p) / (placed % 2 ? "package.json" : "Cargo.toml"));
        // One worktree per root, of that root's first package.
        for (int r = 0; r < rootCount; ++r)
            touch(folder.path / root(r) / package(1) / ".git",
                  "gitdir: " + (folder.path / root(r) / package(0)).string() + "/.git/worktrees/p1\n");

        uint64_t state = 0x9E3779B97F4A7C15ULL;
        rows.reserve(rowCount);
        for (int i = 0; i < rowCount; ++i) {
            uint64_t a = nextRandom(state), b = nextRandom(state);
            ChangeRow row;
            row.bucketTs = dayStart + static_cast<int64_t>(a % 96) * 900;
            row.root = (folder.path / root(static_cast<int>(a % rootCount))).string();
            row.path = package(static_cast<int>(b % packagesPerRoot)) + "/" + module(static_cast<int>((b >> 8) % modulesPerPackage)) +
                       "/file" + std::to_string((b >> 16) % 12) + ".c";
            row.here = static_cast<int64_t>(1 + a % 5);
            row.away = static_cast<int64_t>(a % 3 == 0 ? 2 : 0);
            row.agent = static_cast<int64_t>(a % 4 == 0 ? 3 : 0);
            rows.push_back(std::move(row));
        }
        mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path.string(), "ext4"}},
                                              "/nonexistent-home");
    }

    static std::string root(int r) { return "root" + std::to_string(r) + "/code"; }
    static std::string package(int p) { return "pkg" + std::to_string(p); }
    static std::string module(int m) { return "mod" + std::to_string(m); }
};

ChangesFixture& changesFixture() {
    static ChangesFixture fixture;
    return fixture;
}

struct DiskCounts {
    int64_t probes = 0;    // boundary tests that reached the disk
    int64_t listings = 0;  // of those, folders actually opened and read
    int64_t gitLookups = 0;  // `.git` files asked for
    int64_t gitReads = 0;    // of those, regular files actually read
};

// The live marker scan, counted.
ProjectBoundaries::Probe countingProbe(DiskCounts& counts) {
    return [&counts](const std::string& folder) {
        ++counts.probes;
        auto scan = platform::files::scanDirectory(folder, ProjectBoundaries::maximumEntriesScanned, [](std::string_view name) {
            return !name.empty() && name != "." && name != ".." && ProjectBoundaries::isMarker(name);
        });
        if (scan != platform::files::DirectoryScan::notOpened) ++counts.listings;
        return scan == platform::files::DirectoryScan::stopped;
    };
}

PlacePathMapper countingMapper(DiskCounts& counts) {
    return PlacePathMapper(true, true, WorktreeResolver([&counts](const std::string& path, size_t limit) {
                               ++counts.gitLookups;
                               std::optional<std::string> text = platform::files::readRegularFile(path, limit);
                               if (text) ++counts.gitReads;
                               return text;
                           }));
}

// range(0): 0 live boundaries with a memo emptied before every build (cold), 1 live with a
// memo kept from an earlier build (warm), 2 no boundaries.
void BM_Changes(benchmark::State& state) {
    ChangesFixture& fixture = changesFixture();
    const int mode = static_cast<int>(state.range(0));
    auto memo = std::make_shared<BoundaryMemo>();
    DiskCounts counts;
    auto boundaries = [&] {
        if (mode == 2) return ProjectBoundaries::none();
        return ProjectBoundaries(countingProbe(counts), memo);
    };
    if (mode == 1) {
        PlaceTreeBuilder::changes(fixture.rows, {}, dayStart, dayEnd, RootAvailability::all(), countingMapper(counts), boundaries(),
                                  fixture.mounts);
    }
    counts = {};
    size_t nodes = 0;
    for (auto _ : state) {
        if (mode == 0) {
            state.PauseTiming();
            memo = std::make_shared<BoundaryMemo>();
            state.ResumeTiming();
        }
        PlaceTree tree = PlaceTreeBuilder::changes(fixture.rows, {}, dayStart, dayEnd, RootAvailability::all(),
                                                   countingMapper(counts), boundaries(), fixture.mounts);
        nodes = tree.root().children.size();
        benchmark::DoNotOptimize(tree);
    }
    const double builds = static_cast<double>(state.iterations());
    state.counters["folders"] = static_cast<double>(fixture.folders);
    state.counters["probes"] = static_cast<double>(counts.probes) / builds;
    state.counters["listings"] = static_cast<double>(counts.listings) / builds;
    state.counters["git_lookups"] = static_cast<double>(counts.gitLookups) / builds;
    state.counters["git_reads"] = static_cast<double>(counts.gitReads) / builds;
    state.counters["root_labels"] = static_cast<double>(nodes);
}
BENCHMARK(BM_Changes)->ArgName("cold0_warm1_none2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 5,000 samples over a working day: browser pages, editor documents below the bench folder
// and plain applications, each a merged run of 20 to 100 seconds.
struct AttentionFixture {
    BenchFolder folder{"morrowlake-attention-bench"};
    std::vector<Event> events;
    std::shared_ptr<const MountTable> mounts;

    AttentionFixture() {
        for (int p = 0; p < 20; ++p) {
            std::filesystem::create_directories(folder.path / ("proj" + std::to_string(p)) / "src");
            if (p % 2 == 0) touch(folder.path / ("proj" + std::to_string(p)) / "go.mod");
        }
        uint64_t state = 0xD1B54A32D192ED03ULL;
        for (int i = 0; i < 5000; ++i) {
            uint64_t r = nextRandom(state);
            WindowPayload payload;
            payload.title = "Window " + std::to_string(r % 97);
            if (r % 3 == 0) {
                payload.app = "Firefox";
                payload.url = "https://github.com/team/repo" + std::to_string(r % 30) + "/pull/" + std::to_string(r % 500);
            } else if (r % 3 == 1) {
                payload.app = "Editor";
                payload.document = (folder.path / ("proj" + std::to_string(r % 20)) / "src" / ("f" + std::to_string(r % 50) + ".c")).string();
            } else {
                payload.app = "App" + std::to_string(r % 12);
            }
            Event event;
            event.ts = dayStart + 8 * 3600 + static_cast<int64_t>(i) * 8;
            event.kind = EventKind::window;
            event.source = "org.example." + payload.app;
            event.lastTs = event.ts + static_cast<int64_t>(r % 80);
            event.payload = nlohmann::json(payload).dump();
            events.push_back(std::move(event));
        }
        mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path.string(), "ext4"}},
                                              "/nonexistent-home");
    }
};

AttentionFixture& attentionFixture() {
    static AttentionFixture fixture;
    return fixture;
}

// range(0): the number of active spans over the sampled 11 hours, each present two thirds of its share.
void BM_Attention(benchmark::State& state) {
    AttentionFixture& fixture = attentionFixture();
    const int64_t count = state.range(0);
    const int64_t from = dayStart + 8 * 3600, length = 40'000;
    std::vector<PlaceTreeBuilder::Span> spans;
    for (int64_t i = 0; i < count; ++i) {
        int64_t start = from + i * length / count;
        spans.push_back({start, start + (length / count) * 2 / 3});
    }
    double seconds = 0;
    for (auto _ : state) {
        PlaceTree tree = PlaceTreeBuilder::attention(fixture.events, spans, 20, dayStart, dayEnd, false, fixture.mounts);
        seconds = tree.root().subtree.here;
        benchmark::DoNotOptimize(tree);
    }
    state.counters["events"] = static_cast<double>(fixture.events.size());
    state.counters["present_seconds"] = seconds;
}
BENCHMARK(BM_Attention)->ArgName("spans")->Arg(20)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
