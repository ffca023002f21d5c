// Walking every raw-events page of 14 days × 20,000 activity rows at limit 1000, through the
// access facade on an encrypted database file: with no filter, and with a source that a
// quarter of the rows have. Prints pages per second and the slowest page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Access/AccessQueries.hpp"
#include "bench/BenchFolder.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"

namespace {

using namespace morrowlake;

constexpr int days = 14;
constexpr int rowsPerDay = 20'000;
const char* const filteredSource = "com.example.editor1";

struct Fixture {
    BenchFolder folder{"morrowlake-access-bench"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::open(folder.path / "morrowlake.sqlite", DatabaseKey::random());
    // Today is the last of the 14 days, so the default range covers all of them.
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(*calendar.date(2024, 4, 5, 23));
    std::optional<AccessQueries> queries;

    Fixture() {
        ExternalAccessSettings consent;
        consent.enabled = true;
        queries.emplace(database, consent, clock, calendar, RootAvailability::all());
        const int64_t first = unixSeconds(*calendar.date(2024, 3, 23));
        database->write([&](Connection& db) {
            for (int day = 0; day < days; ++day) {
                const int64_t dayStart = unixSeconds(*calendar.date(2024, 3, 23 + day));
                for (int i = 0; i < rowsPerDay; ++i) {
                    // About four rows a second over the day, several sharing a second.
                    const int64_t ts = dayStart + i * 4;
                    switch (i % 10) {
                    case 0:
                        db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'prompt', 'claude', ?, ?)",
                                   {ts, "/home/me/src/p" + std::to_string(i % 7), R"({"session_id":"s-1"})"});
                        break;
                    case 1:
                        db.execute("INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) "
                                   "VALUES (?, 'file', 'files', 'src', ?, ?, 12)",
                                   {ts, R"({"root":"/home/me/src","noisy":false})", ts + 899});
                        break;
                    default:
                        db.execute("INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) "
                                   "VALUES (?, 'window', ?, ?, ?, ?, 3)",
                                   {ts, "com.example.editor" + std::to_string(i % 4), "k" + std::to_string(i % 50),
                                    R"({"app":"Editor","title":"Project notes.md","document":"/home/me/src/notes.md","url":"https://example.com/a?b=c"})",
                                    ts + 40});
                    }
                }
            }
            // Context rows in the range, which the page never returns.
            for (int64_t t = first; t < first + days * 86400; t += 300) {
                db.execute("INSERT INTO events (ts, kind, source, key) VALUES (?, 'wifi', 'wifi', 'home')", {t});
            }
        });
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

// range(0): 1 with the source filter.
void BM_WalkEventPages(benchmark::State& state) {
    Fixture& f = fixture();
    const std::optional<std::string> source =
        state.range(0) == 1 ? std::optional<std::string>(filteredSource) : std::nullopt;
    int64_t pages = 0, rows = 0;
    double slowest = 0;
    for (auto _ : state) {
        std::optional<std::string> cursor;
        do {
            const auto start = std::chrono::steady_clock::now();
            AccessEventsResponse page = f.queries->events(std::nullopt, source, std::nullopt, std::nullopt, 1000, cursor);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            slowest = std::max(slowest, took.count());
            ++pages;
            rows += static_cast<int64_t>(page.events.size());
            cursor = page.nextCursor;
        } while (cursor);
    }
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages_per_walk"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
    state.counters["rows_per_walk"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    state.counters["slowest_page_ms"] = slowest;
}
BENCHMARK(BM_WalkEventPages)->ArgName("source")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
