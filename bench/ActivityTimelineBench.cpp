// The activity window's timeline and tracker search at a heavy user's volume.
// - `ActivityTimeline::build` over four weeks of 100,000 slices touching 5,000 folders (half in
//   250 projects, half loose with lanes of their own) and 500 sites, with 20 trackers, at widths 600 and 1200: time, lanes and peak
//   resident set (reset before each build).
// - `TrackerSearchIndex`: building over 5,000 entries, and each keystroke of a typed query
//   searched over it. Goal: under 10 ms a keystroke.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/BenchFolder.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"
#include "Core/Trackers/TrackerSearchIndex.hpp"

namespace {

using namespace morrowlake;
using Source = ActivitySlice::Source;
using Kind = TrackerEntry::Kind;

constexpr int sliceCount = 100'000;
constexpr int folderCount = 5'000;
constexpr int projectCount = 250;
constexpr int siteCount = 500;
constexpr int dayCount = 28;
constexpr int trackerCount = 20;
constexpr int entryCount = 5'000;

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    return berlin;
}

std::string dayKey(int day) { return *LocalDay::dayKey(day, "2024-04-01", calendar()); }

std::string project(int p) { return "/home/me/code/project" + std::to_string(p); }
// Even folders lie in projects; odd ones are loose folders, each with a lane of its own.
std::string folder(int f) {
    if (f % 2) return "/home/me/documents/folder" + std::to_string(f);
    return project(f % projectCount) + "/src/module" + std::to_string(f / projectCount);
}
std::string site(int s) { return "page" + std::to_string(s) + ".example" + std::to_string(s % 50) + ".com"; }

std::map<std::string, std::vector<ActivitySlice>> records() {
    std::map<std::string, std::vector<ActivitySlice>> days;
    uint64_t state = 7;
    for (int i = 0; i < sliceCount; ++i) {
        const uint64_t a = nextRandom(state), b = nextRandom(state);
        const int day = int(a % dayCount);
        const int64_t start = LocalDay::range(dayKey(day), calendar())->start + 8 * 3600 + int64_t(b % 36'000);
        ActivitySlice slice;
        const int f = int((a >> 8) % folderCount);
        switch (i % 10) {
            case 0: case 1: case 2: case 3:
                slice.source = Source::changes;
                slice.start = slice.end = start - start % 900;
                slice.changes = int64_t(1 + b % 4);
                slice.path = folder(f);
                slice.unit = f % 2 ? std::string() : project(f % projectCount);
                slice.project = f % 2 ? std::string() : "project" + std::to_string(f % projectCount);
                break;
            case 4: case 5:
                slice.source = Source::focus;
                slice.start = start;
                slice.end = start + int64_t(30 + b % 600);
                slice.app = "Browser";
                slice.bundleID = "org.mozilla.firefox";
                slice.website = site(int((b >> 12) % siteCount));
                slice.detail = "Page " + std::to_string(b % 100);
                break;
            case 6: case 7:
                slice.source = Source::focus;
                slice.start = start;
                slice.end = start + int64_t(30 + b % 900);
                slice.app = "Editor";
                slice.bundleID = "com.example.editor";
                slice.path = folder(f);
                slice.unit = f % 2 ? std::string() : project(f % projectCount);
                slice.project = f % 2 ? std::string() : "project" + std::to_string(f % projectCount);
                slice.detail = "file" + std::to_string(b % 50) + ".cpp";
                break;
            case 8:
                slice.source = Source::agent;
                slice.start = start;
                slice.end = start + int64_t(300 + b % 1800);
                slice.app = b % 2 ? "Claude" : "Codex";
                slice.path = project(f % projectCount);
                slice.unit = slice.path;
                slice.project = "project" + std::to_string(f % projectCount);
                break;
            default:
                slice.source = b % 3 == 0 ? Source::wifi : Source::presence;
                slice.start = start;
                slice.end = start + int64_t(600 + b % 3600);
                slice.app = slice.source == Source::wifi ? "Office" : ActivitySlice::presenceApp;
                break;
        }
        days[dayKey(day)].push_back(std::move(slice));
    }
    return days;
}

std::vector<ActivityTracker> trackers() {
    std::vector<ActivityTracker> made;
    for (int t = 0; t < trackerCount; ++t) {
        std::vector<TrackerEntry> entries{{Kind::project, project(t * 7), "project"},
                                          {Kind::website, "example" + std::to_string(t) + ".com", "site"},
                                          {Kind::folder, folder(t * 13), "folder"},
                                          {Kind::agent, "codex", "Codex"}};
        made.emplace_back(ActivityTracker::makeID(), "Tracker " + std::to_string(t), std::move(entries));
    }
    return made;
}

void BM_TimelineBuild(benchmark::State& state) {
    static const std::map<std::string, std::vector<ActivitySlice>> input = records();
    static const std::vector<ActivityTracker> list = trackers();
    const RangeNavigation range = *RangeNavigation::make(dayKey(0), dayKey(dayCount - 1), calendar());
    const Instant now(std::chrono::seconds(LocalDay::range(dayKey(dayCount), calendar())->end));
    const double width = double(state.range(0));
    int64_t peak = 0;
    size_t lanes = 0, bins = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        const int64_t before = residentBytes("VmRSS:");
        state.ResumeTiming();
        ActivityTimeline timeline = ActivityTimeline::build(input, range, list, width, now, calendar());
        state.PauseTiming();
        peak = std::max(peak, residentBytes("VmHWM:") - before);
        lanes = timeline.lanes.size() + timeline.trackers.size();
        bins = timeline.scale.bins.size();
        benchmark::DoNotOptimize(timeline);
        state.ResumeTiming();
    }
    state.counters["slices"] = sliceCount;
    state.counters["lanes"] = double(lanes);
    state.counters["bins"] = double(bins);
    state.counters["peak_rss_growth_MB"] = double(peak) / 1e6;
}
BENCHMARK(BM_TimelineBuild)->ArgName("width")->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<TrackerEntry> searchEntries() {
    std::vector<TrackerEntry> entries;
    for (int i = 0; i < entryCount; ++i) {
        switch (i % 5) {
            case 0: entries.emplace_back(Kind::folder, folder(i), "module" + std::to_string(i / projectCount)); break;
            case 1: entries.emplace_back(Kind::website, site(i % siteCount) + std::to_string(i), site(i % siteCount)); break;
            case 2: entries.emplace_back(Kind::project, project(i % projectCount) + "-" + std::to_string(i), "Caf\xC3\xA9 project " + std::to_string(i)); break;
            case 3: entries.emplace_back(Kind::app, "com.example.app" + std::to_string(i), "Application " + std::to_string(i)); break;
            default: entries.emplace_back(Kind::wifi, "Network " + std::to_string(i), "Network " + std::to_string(i)); break;
        }
    }
    return entries;
}

void BM_SearchIndexBuild(benchmark::State& state) {
    const std::vector<TrackerEntry> entries = searchEntries();
    for (auto _ : state) {
        TrackerSearchIndex index(entries);
        benchmark::DoNotOptimize(index);
    }
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_SearchIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each keystroke of "cafe projetc 12" (a typo on the way), one search per iteration.
void BM_SearchKeystroke(benchmark::State& state) {
    static const TrackerSearchIndex index(searchEntries());
    const std::string typed = "cafe projetc 12";
    size_t keystroke = 0, found = 0, searches = 0;
    for (auto _ : state) {
        keystroke = keystroke % typed.size() + 1;
        std::vector<TrackerEntry> results = index.search(typed.substr(0, keystroke));
        found += results.size();
        ++searches;
        benchmark::DoNotOptimize(results);
    }
    state.counters["entries"] = double(index.size());
    state.counters["results_per_search"] = searches ? double(found) / double(searches) : 0;
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
