// The database facts of a diagnostic report on a heavy user's history: 1,000,000 events over
// 60 days in seven kinds and 200,000 change buckets, with agent work, day records and state.
// The database is filled once per run (one transaction of prepared inserts, not timed); each
// iteration is one DiagnosticDatabaseFacts::load, reported in milliseconds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchFolder.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Diagnostics/DiagnosticDatabaseFacts.hpp"

namespace {

using namespace morrowlake;

constexpr int eventCount = 1'000'000;
constexpr int changeCount = 200'000;
constexpr int days = 60;

Calendar benchCalendar() { return Calendar::inTimeZone("Europe/Berlin"); }
const int64_t firstDay = unixSeconds(*benchCalendar().date(2024, 5, 6));
Instant runInstant() { return Instant(std::chrono::seconds(firstDay + days * 86400 - 3600)); }

void fill(Database& database) {
    static const char* const kinds[] = {"window", "window", "window", "session", "file", "prompt", "wifi", "power"};
    database.write([&](Connection& db) {
        const int64_t span = int64_t{days} * 86400;
        for (int i = 0; i < eventCount; ++i) {
            int64_t ts = firstDay + span * i / eventCount;
            db.execute("INSERT INTO events (ts, kind, source, key, last_ts) VALUES (?, ?, 'bench', ?, ?)",
                       {ts, kinds[i % 8], "key-" + std::to_string(i % 5000), ts + 20});
        }
        for (int i = 0; i < changeCount; ++i) {
            int64_t bucket = firstDay + (span / 900) * i / changeCount * 900;
            db.execute("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/home/me/code', ?, 1)",
                       {bucket, "project-" + std::to_string(i % 40) + "/src/file-" + std::to_string(i) + ".cpp"});
        }
        for (int i = 0; i < days * 40; ++i) {
            int64_t start = firstDay + int64_t{i} * 86400 / 40;
            db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts) VALUES ('claude', ?, ?, ?)",
                       {start, start + 1200, start + 1100});
        }
        for (int day = 0; day < days; ++day) {
            std::string key = LocalDay::dayKey(Instant(std::chrono::seconds(firstDay + day * 86400 + 43200)),
                                               benchCalendar());
            db.execute("INSERT INTO days (date, status, stats_json) VALUES (?, 'done', '{}')", {key});
            db.execute("INSERT INTO day_places (date, places_json) VALUES (?, '{}')", {key});
        }
        for (const char* key : {"collector.status.window", "collector.status.file", "collector.status.session"}) {
            db.execute("INSERT INTO collector_state (key, value) VALUES (?, '{\"state\":\"running\"}')", {key});
        }
        db.execute("INSERT INTO collector_state (key, value) VALUES ('session.heartbeat', ?)",
                   {std::to_string(firstDay + days * 86400 - 3700)});
    });
    database.truncateWriteAheadLog();
}

}  // namespace

static void BM_DatabaseFactsLoad(benchmark::State& state) {
    BenchFolder folder("morrowlake-facts-bench");
    std::shared_ptr<Database> database = Database::open(folder.path / "morrowlake.sqlite", DatabaseKey::random());
    fill(*database);
    Calendar calendar = benchCalendar();
    for (auto _ : state) {
        DiagnosticDatabaseFacts facts = DiagnosticDatabaseFacts::load(*database, runInstant(), calendar);
        benchmark::DoNotOptimize(facts);
    }
    state.SetLabel("1,000,000 events, 200,000 changes");
}
BENCHMARK(BM_DatabaseFactsLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
