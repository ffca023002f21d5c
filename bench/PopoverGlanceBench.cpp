// One popover open: the glances built over all 39 days they can show (a month, a week and a day
// apart from each other), each day with 40 presence spans. Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Presentation/PopoverGlance.hpp"

namespace {

using namespace morrowlake;

const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");

void BM_PopoverGlanceBuild(benchmark::State& state) {
    // Wednesday 15 April 2026, 16:00: today, the week of 6-12 April and March: 39 keys, none shared.
    const Instant now = *berlin.date(2026, 4, 15, 16, 0);
    const PopoverGlance::Offsets offsets{0, -1, -1};
    std::map<std::string, PopoverDay> days;
    for (const std::string& key : PopoverGlance::dayKeys(now, offsets, berlin)) {
        PopoverDay day;
        const int64_t start = LocalDay::range(key, berlin)->start + 8 * 3600;
        for (int i = 0; i < 40; ++i) day.spans.push_back({start + i * 900, start + i * 900 + 700});
        day.storedMinutes = 300;
        days.emplace(key, std::move(day));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(PopoverGlance::build(days, std::string("2025-01-01"), now, offsets, berlin));
    }
    state.counters["days"] = static_cast<double>(days.size());
}
BENCHMARK(BM_PopoverGlanceBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
