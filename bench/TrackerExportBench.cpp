// The tracker export of a year: 365 days of about 240 slices each (focus, agents, changes,
// Wi-Fi, presence) and 10 trackers of three entries. Printed: the time of `build`, of
// `jsonObject` and of `markdown`.
#include <benchmark/benchmark.h>

#include <string>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Export/TrackerExport.hpp"

namespace {

using namespace morrowlake;
using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;

constexpr int dayCount = 365;
constexpr int slicesPerHour = 20;

struct Year {
    TrackerExport::Records records;
    RangeNavigation range;
    std::vector<ActivityTracker> trackers;
    Instant now;
};

const Year& year() {
    static const Year made = [] {
        setenv("TZ", "Europe/Berlin", 1);
        const Calendar calendar = Calendar::current();
        Year year;
        const std::string first = "2025-03-01";
        const std::string last = *LocalDay::dayKey(dayCount - 1, first, calendar);
        year.range = *RangeNavigation::make(first, last, calendar);
        year.now = Instant(std::chrono::seconds(LocalDay::range(last, calendar)->end + 3600));
        uint64_t seed = 7;
        auto next = [&] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
        for (int d = 0; d < dayCount; ++d) {
            const std::string key = *LocalDay::dayKey(d, first, calendar);
            const int64_t midnight = LocalDay::range(key, calendar)->start;
            std::vector<ActivitySlice>& slices = year.records[key];
            for (int hour = 8; hour < 20; ++hour) {
                for (int i = 0; i < slicesPerHour; ++i) {
                    const uint64_t r = next() >> 16;
                    ActivitySlice slice;
                    const int project = static_cast<int>(r % 30);
                    slice.path = "/home/u/code/p" + std::to_string(project) + "/f" + std::to_string(r % 97);
                    slice.unit = "/home/u/code/p" + std::to_string(project);
                    slice.project = "p" + std::to_string(project);
                    slice.start = midnight + hour * 3600 + i * 180;
                    switch (r % 5) {
                        case 0: slice.source = Source::agent; slice.app = "Claude"; slice.end = slice.start + 600; break;
                        case 1: slice.source = Source::changes; slice.end = slice.start; slice.changes = 3; break;
                        case 2: slice.source = Source::wifi; slice.app = "Office"; slice.end = slice.start + 900; break;
                        default:
                            slice.source = Source::focus;
                            slice.app = "Editor";
                            slice.bundleID = "com.example.Editor" + std::to_string(r % 3);
                            slice.end = slice.start + 170;
                    }
                    slices.push_back(std::move(slice));
                }
            }
        }
        for (int t = 0; t < 10; ++t) {
            year.trackers.push_back(ActivityTracker(
                ActivityTracker::makeID(), "Tracker " + std::to_string(t),
                {TrackerEntry(Kind::project, "/home/u/code/p" + std::to_string(t * 3), "p"),
                 TrackerEntry(Kind::folder, "/home/u/code/p" + std::to_string(t * 3 + 1), "f"),
                 TrackerEntry(t % 2 ? Kind::wifi : Kind::app, t % 2 ? "Office" : "com.example.Editor1", "x")}));
        }
        return year;
    }();
    return made;
}

void BM_Build(benchmark::State& state) {
    const Year& data = year();
    size_t days = 0;
    for (auto _ : state) {
        const auto payload = TrackerExport::build(data.records, data.range, data.trackers, data.now);
        days = 0;
        for (const auto& tracker : payload.trackers) days += tracker.days.size();
        benchmark::DoNotOptimize(payload);
    }
    state.counters["days"] = dayCount;
    state.counters["slices"] = dayCount * 12.0 * slicesPerHour;
    state.counters["tracker_days"] = static_cast<double>(days);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Write(benchmark::State& state) {
    const Year& data = year();
    const auto payload = TrackerExport::build(data.records, data.range, data.trackers, data.now);
    size_t bytes = 0;
    for (auto _ : state) {
        const auto json = TrackerExport::jsonObject(payload);
        const std::string markdown = TrackerExport::markdown(payload);
        bytes = markdown.size() + json.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["markdown_bytes"] = static_cast<double>(TrackerExport::markdown(payload).size());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
