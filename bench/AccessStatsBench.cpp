// The access queries over a year of history on an encrypted database file: statistics over
// 365 days of which the last 14 still hold raw rows (computed live, places included) and the
// rest come from saved summaries; and the change page with a relative `under` that resolves
// to 20 roots over 14 days × 50,000 change rows, first page and every page.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "Access/AccessQueries.hpp"
#include "bench/BenchFolder.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStats.hpp"

namespace {

using namespace morrowlake;

constexpr int savedDays = 365;
constexpr int rawDays = 14;
constexpr int changesPerDay = 50'000;
constexpr int windowsPerDay = 4'000;
constexpr int roots = 20;

struct Fixture {
    BenchFolder folder{"morrowlake-access-stats-bench"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::open(folder.path / "morrowlake.sqlite", DatabaseKey::random());
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*calendar.date(2024, 4, 5, 23));
    std::optional<AccessQueries> queries;
    std::string today = "2024-04-05";
    std::string yearStart = *LocalDay::dayKey(-(savedDays - 1), today, calendar);

    Fixture() {
        ExternalAccessSettings consent;
        consent.enabled = true;
        queries.emplace(database, consent, clock, calendar, RootAvailability::all());
        database->write([&](Connection& db) {
            // Saved statistics for every day before the raw window.
            for (int offset = savedDays - 1; offset >= rawDays; --offset) {
                const std::string key = *LocalDay::dayKey(-offset, today, calendar);
                DayStats stats;
                stats.activeMinutes = 300 + offset % 120;
                for (int hour = 8; hour < 18; ++hour) stats.activeMinutesByHour[static_cast<size_t>(hour)] = 30;
                for (int app = 0; app < 8; ++app) {
                    stats.topApps.emplace_back("App " + std::to_string((app + offset) % 12),
                                               "org.example.app" + std::to_string((app + offset) % 12), 40 - app);
                }
                for (int dir = 0; dir < 8; ++dir) {
                    stats.topDirectories.emplace_back("project" + std::to_string(dir) + "/src", 100 - dir);
                }
                stats.promptCounts = {{"claude", 12}, {"codex", 3}};
                stats.fileChanges = 800;
                db.execute("INSERT INTO days (date, status, active_minutes, stats_json) VALUES (?, 'done', ?, ?)",
                           {key, stats.activeMinutes, stats.jsonString()});
            }
            // Heavy raw days: focused windows, file-change buckets under 20 roots, some prompts.
            for (int offset = rawDays - 1; offset >= 0; --offset) {
                const LocalDay::Range day = *LocalDay::range(*LocalDay::dayKey(-offset, today, calendar), calendar);
                const int64_t dayStart = day.start;
                // 92 buckets on the 23-hour day of the clock change, 96 on the others.
                const int buckets = static_cast<int>((day.end - day.start) / 900);
                for (int i = 0; i < windowsPerDay; ++i) {
                    const int64_t ts = dayStart + 8 * 3600 + i * 9;
                    db.execute("INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) "
                               "VALUES (?, 'window', ?, ?, ?, ?, 3)",
                               {ts, "org.example.app" + std::to_string(i % 6), "k" + std::to_string(i % 40),
                                R"({"app":"Editor","title":"Project notes.md","document":"/home/me/work/project1/notes.md"})",
                                ts + 8});
                    if (i % 100 == 0) {
                        db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'prompt', 'claude', ?, ?)",
                                   {ts, "/home/me/work/project" + std::to_string(i % roots), R"({"session_id":"s"})"});
                    }
                }
                // Written bucket by bucket, as capture writes them; each row one path of one root.
                for (int i = 0; i < changesPerDay; ++i) {
                    const int perBucket = (changesPerDay + buckets - 1) / buckets;
                    const int64_t bucket = dayStart + (i / perBucket) * 900;
                    const int root = (i % perBucket) % roots;
                    const int file = (i % perBucket) / roots;
                    const char* folder = file % 3 == 0 ? "src/lib/" : file % 3 == 1 ? "src/app/" : "docs/";
                    db.execute("INSERT INTO changes (bucket_ts, root, path, is_dir, here, away, agent, flags) "
                               "VALUES (?, ?, ?, 0, 2, 1, 0, 0)",
                               {bucket, "/home/me/work/project" + std::to_string(root),
                                folder + std::string("f") + std::to_string(file) + ".cpp"});
                }
            }
        });
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_StatsOverAYear(benchmark::State& state) {
    Fixture& f = fixture();
    int64_t days = 0;
    for (auto _ : state) {
        AccessStatsResponse response = f.queries->stats(f.yearStart, f.today);
        days = static_cast<int64_t>(response.days.size());
        benchmark::DoNotOptimize(response);
    }
    state.counters["days_with_stats"] = static_cast<double>(days);
}
BENCHMARK(BM_StatsOverAYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// range(0): 0 the first page of 1000, 1 every page.
void BM_ChangesUnderARelativePath(benchmark::State& state) {
    Fixture& f = fixture();
    const bool walk = state.range(0) == 1;
    int64_t rows = 0, pages = 0;
    for (auto _ : state) {
        std::optional<std::string> cursor;
        do {
            AccessChangesResponse page = f.queries->changes(std::nullopt, std::nullopt, "src/lib", 1000, cursor);
            rows += static_cast<int64_t>(page.rows.size());
            ++pages;
            cursor = walk ? page.nextCursor : std::nullopt;
        } while (cursor);
    }
    state.counters["rows_per_call"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    state.counters["pages_per_call"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChangesUnderARelativePath)->ArgName("walk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two reads of one call apart: the roots of the whole table, and the page over the scopes.
void BM_ChangeReads(benchmark::State& state) {
    Fixture& f = fixture();
    ChangeStore store(f.database, f.calendar);
    const std::vector<std::string> roots = store.roots();
    const std::vector<ChangeStore::Scope> scopes = AccessQueries::scopes("src/lib", roots);
    const LocalDay::Range span = *LocalDay::strictRange("2024-03-23", f.today, f.calendar);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(store.roots());
        } else {
            benchmark::DoNotOptimize(store.page(span.start, span.end, scopes, std::nullopt, 1001));
        }
    }
    state.counters["roots"] = static_cast<double>(roots.size());
}
BENCHMARK(BM_ChangeReads)->ArgName("page")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
