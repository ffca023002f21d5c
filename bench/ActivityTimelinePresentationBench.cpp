// The timeline presentation at its largest: 5,000 lanes (folders, sites, apps, devices,
// changes) over 48 hourly bins, with 10 tracker lanes. Printed: construction time (goal: under
// 50 ms), the peak resident memory, and the cell texts of one lane as the view asks for them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchFolder.hpp"
#include "Core/Presentation/ActivityTimelinePresentation.hpp"

namespace {

using namespace morrowlake;
using Kind = TrackerEntry::Kind;

constexpr int laneCount = 5000;
constexpr int binCount = 48;
constexpr int64_t start = 1'772'406'000;  // Mon 2 Mar 2026 00:00 in Berlin

ActivityTimeline::Lane makeLane(int index, const TimelineScale& scale) {
    static constexpr Kind kinds[] = {Kind::folder, Kind::website, Kind::app,    Kind::project, Kind::agent,
                                     Kind::wifi,   Kind::presence, Kind::microphone, Kind::folder, Kind::folder};
    ActivityTimeline::Lane lane;
    lane.kind = kinds[index % 10];
    lane.isChanges = index % 7 == 0;
    lane.label = "place-" + std::to_string(index);
    lane.id = std::string(lane.isChanges ? "changes|" : "") + std::string(rawValue(*lane.kind)) + "|/home/u/" + lane.label;
    lane.subtitle = "/home/u/" + lane.label;
    lane.entries = {TrackerEntry(*lane.kind, lane.subtitle, lane.label)};
    for (const auto& bin : scale.bins) {
        ActivityTimeline::Cell cell;
        cell.bin = bin;
        cell.hasHistory = true;
        cell.days = cell.historyDays = 1;
        const int64_t busy = (index * 37 + (bin.start / 3600) * 11) % 1800;
        if (lane.isChanges) {
            cell.totals.changes = busy % 40;
        } else {
            cell.totals.seconds = busy;
            cell.totals.focus = busy / 2;
            if (busy > 0) cell.intervals = {{bin.start, bin.start + busy}};
        }
        lane.totals.seconds += cell.totals.seconds;
        lane.totals.focus += cell.totals.focus;
        lane.totals.changes += cell.totals.changes;
        lane.cells.push_back(std::move(cell));
    }
    return lane;
}

std::shared_ptr<const ActivityTimeline> makeTimeline() {
    auto timeline = std::make_shared<ActivityTimeline>();
    timeline->scale.unit = {TimelineScale::Unit::Kind::hours, 1};
    for (int i = 0; i < binCount; ++i) timeline->scale.bins.push_back({start + i * 3600, start + (i + 1) * 3600});
    for (int i = 0; i < 10; ++i) {
        ActivityTimeline::Lane tracker = makeLane(i + 1, timeline->scale);
        tracker.kind.reset();
        tracker.id = "TRACKER-" + std::to_string(i);
        tracker.subtitle = "3 lanes";
        timeline->trackers.push_back(std::move(tracker));
    }
    for (int i = 0; i < laneCount; ++i) timeline->lanes.push_back(makeLane(i, timeline->scale));
    return timeline;
}

void BM_Construct(benchmark::State& state) {
    setenv("TZ", "Europe/Berlin", 1);
    const auto timeline = makeTimeline();
    const RangeNavigation range = *RangeNavigation::make("2026-03-02", "2026-03-03");
    resetPeakResident();
    const int64_t before = residentBytes("VmRSS:");
    size_t groups = 0;
    for (auto _ : state) {
        ActivityTimelinePresentation presentation(timeline, range, std::nullopt);
        groups = presentation.groups().size();
        benchmark::DoNotOptimize(presentation);
    }
    state.counters["lanes"] = static_cast<double>(timeline->lanes.size() + timeline->trackers.size());
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(residentBytes("VmHWM:")) / 1e6;
}
BENCHMARK(BM_Construct)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneLanesCells(benchmark::State& state) {
    setenv("TZ", "Europe/Berlin", 1);
    const auto timeline = makeTimeline();
    const RangeNavigation range = *RangeNavigation::make("2026-03-02", "2026-03-03");
    const ActivityTimelinePresentation presentation(timeline, range, std::nullopt);
    const std::string id = timeline->lanes[1].id;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto cells = presentation.cells(id);
        bytes = 0;
        for (const auto& [key, cell] : cells) bytes += cell.details.size() + cell.accessibility.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["cells"] = binCount;
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OneLanesCells)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
