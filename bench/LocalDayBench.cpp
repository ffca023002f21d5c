#include <benchmark/benchmark.h>

#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Calendar/LocalDay.hpp"

using namespace morrowlake;

static void BM_DayKeyOfInstant(benchmark::State& state) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    int64_t seconds = 1711753200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocalDay::dayKey(Instant(std::chrono::seconds(seconds)), calendar));
        seconds += 977;
    }
}
BENCHMARK(BM_DayKeyOfInstant);

static void BM_RangeOfDayKey(benchmark::State& state) {
    Calendar calendar = Calendar::inTimeZone("America/Santiago");
    for (auto _ : state) benchmark::DoNotOptimize(LocalDay::range("2022-09-11", calendar));
}
BENCHMARK(BM_RangeOfDayKey);

static void BM_CurrentCalendar(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Calendar::current());
}
BENCHMARK(BM_CurrentCalendar);

static void BM_ThisYearDayKeys(benchmark::State& state) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    Instant now = *calendar.date(2024, 12, 31, 12);
    for (auto _ : state) {
        RangeNavigation range = HistoryRange(HistoryRangePreset::thisYear).resolve(now, std::nullopt, calendar);
        benchmark::DoNotOptimize(range.columnDayGroups(calendar));
    }
}
BENCHMARK(BM_ThisYearDayKeys);

BENCHMARK_MAIN();
