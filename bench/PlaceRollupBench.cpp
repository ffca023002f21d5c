// The roll-up of a large changes tree, as the day places job and the places loader run it:
// 20,000 folders ten levels deep with 100 project boundaries, and one folder holding 50,000
// files. Prints the time of `roll` (goal: under 20 ms) and of `explain`, with the rows and
// decisions each gives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Places/PlaceRollup.hpp"
#include "bench/BenchFolder.hpp"

namespace {

using namespace morrowlake;

const Locale kLocale{"en_US"};

// Appending, not "d" + std::to_string(n): g++ 12 warns falsely (-Wrestrict) about the latter.
std::string numbered(const char* prefix, size_t number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// src, ten areas, ten projects (boundaries) in each, and below every project a random tree of
// folders down to ten levels: 20,000 folders in all. Every folder has changes of its own
// (with an agent share and an occasional burst); some projects are far busier than others.
// Ranks are square roots of the nameable counts, as the tree builder ranks change rows.
PlaceTree deepTree() {
    constexpr size_t nodeCount = 20'000;
    constexpr size_t projectCount = 100;
    struct Folder {
        std::vector<std::string> path;
        size_t project;
    };
    std::vector<Folder> folders{{{"src"}, 0}};
    for (size_t area = 0; area < 10; ++area) folders.push_back({{"src", numbered("area", area)}, 0});
    std::vector<std::vector<size_t>> inProject(projectCount);
    for (size_t project = 0; project < projectCount; ++project) {
        folders.push_back({{"src", numbered("area", project / 10), numbered("project", project)}, project});
        inProject[project].push_back(folders.size() - 1);
    }
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (size_t project = 0; folders.size() < nodeCount; project = (project + 1) % projectCount) {
        std::vector<size_t>& members = inProject[project];
        const Folder& parent = folders[members[nextRandom(state) % members.size()]];
        if (parent.path.size() >= 10) continue;
        Folder child{parent.path, project};
        child.path.push_back(numbered("d", folders.size()));
        folders.push_back(std::move(child));
        members.push_back(folders.size() - 1);
    }
    PlaceTree tree(PlaceTreeKind::changes);
    for (const Folder& folder : folders) {
        uint64_t r = nextRandom(state);
        // Ranks of the projects fall off as 1/n, so a handful of them earn rows.
        double busy = std::pow(100.0 / double(1 + (folder.project * 37) % 100), 2);
        double here = std::floor(double(r % 40) * busy);
        double away = double((r >> 8) % 6);
        double agent = double((r >> 16) % 10);
        PlaceWeight weight(here, away, agent);
        ChangeFlags flags = (r >> 24) % 50 == 0 ? ChangeFlags::flood : ChangeFlags();
        tree.add(folder.path, weight, int((r >> 32) % 96), std::sqrt(weight.nameable()), flags);
    }
    for (size_t project = 0; project < projectCount; ++project) tree.markBoundary(folders[inProject[project][0]].path);
    return tree;
}

PlaceTree wideFolder() {
    PlaceTree tree(PlaceTreeKind::changes);
    uint64_t state = 0xD1B54A32D192ED03ULL;
    for (int i = 0; i < 50'000; ++i) {
        double here = double(1 + nextRandom(state) % 3);
        tree.add({"home", "downloads", numbered("file", size_t(i))}, PlaceWeight(here, 0, 0), std::nullopt,
                 std::sqrt(here));
    }
    tree.markBoundary({"home"});
    return tree;
}

const PlaceTree& deep() {
    static const PlaceTree tree = deepTree();
    return tree;
}

const PlaceTree& wide() {
    static const PlaceTree tree = wideFolder();
    return tree;
}

void roll(benchmark::State& state, const PlaceTree& tree) {
    size_t rows = 0;
    for (auto _ : state) {
        RolledPlaces places = PlaceRollup::roll(tree, PlaceRollup::Configuration::standard, {}, kLocale);
        rows = places.rows.size();
        benchmark::DoNotOptimize(places);
    }
    state.counters["rows"] = double(rows);
}

void explain(benchmark::State& state, const PlaceTree& tree) {
    size_t rows = 0;
    size_t decisions = 0;
    for (auto _ : state) {
        PlaceRollup::Explanation explained =
            PlaceRollup::explain(tree, PlaceRollup::Configuration::standard, {}, kLocale);
        rows = explained.places.rows.size();
        decisions = explained.decisions.size();
        benchmark::DoNotOptimize(explained);
    }
    state.counters["rows"] = double(rows);
    state.counters["decisions"] = double(decisions);
}

void BM_RollDeepTree(benchmark::State& state) { roll(state, deep()); }
void BM_ExplainDeepTree(benchmark::State& state) { explain(state, deep()); }
void BM_RollWideFolder(benchmark::State& state) { roll(state, wide()); }
void BM_ExplainWideFolder(benchmark::State& state) { explain(state, wide()); }

BENCHMARK(BM_RollDeepTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplainDeepTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RollWideFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplainWideFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
