// The activity export of a year: 365 days of a heavy user, raw rows (the heavy day: 5,000
// window events, 300 spans, about 50,000 change rows, 300 agent intervals) for the last 14
// days and stored records (digest, statistics, places, thread days, weekly roll-ups) for the
// 351 before, with two trackers. One load, then both renderings. Printed: load, Markdown and JSON render times,
// the sizes written and the peak resident memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Export/ActivityExportDocument.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "bench/BenchFolder.hpp"
#include "bench/HeavyDay.hpp"

namespace {

using namespace morrowlake;
using Clock = std::chrono::steady_clock;

constexpr int storedDays = 351;
constexpr int rawDays = 14;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string storedPlaces(const std::string& day) {
    auto tree = [](const char* prefix, int rows, int64_t weight) {
        std::vector<DayPlaces::Place> places;
        int64_t total = 0;
        for (int n = 0; n < rows; ++n) {
            const std::string label = std::string(prefix) + std::to_string(n);
            places.emplace_back(label, std::vector<std::string>{label}, DayPlaces::Place::Kind::place, weight + n * 7,
                                n % 3 ? 0 : 5, 0, n % 4, "", std::vector<DayPlaces::Place::Member>{}, ChangeFlags(), 0);
            total += weight + n * 7;
        }
        return DayPlaces::Tree(std::move(places), total, 0, 0);
    };
    DayPlaces places;
    places.date = day;
    places.changes = tree("project", 12, 40);
    places.attention = tree("App ", 10, 900);
    places.websites = tree("site", 6, 300);
    places.agents = tree("agent", 4, 1200);
    places.totals = DayPlaces::Totals(30'000, 600, 4800, 3600, 9000, 0, 12);
    return places.jsonString();
}

// Built once per process: filling 14 heavy days takes a while.
std::shared_ptr<Database> heavyYear() {
    static std::shared_ptr<Database> database = [] {
        auto made = Database::openInMemory();
        for (int day = 0; day < rawDays; ++day) heavy::store(*made, heavy::heavyDay(day, "/nonexistent/bench"));
        made->write([&](Connection& db) {
            for (int t = 0; t < 20; ++t) {
                db.execute("INSERT INTO threads (id, name, summary, status, created_at) VALUES (?, ?, '', 'active', 0)",
                           {"t" + std::to_string(t), "Thread " + std::to_string(t)});
            }
            std::set<std::string> weeks;
            DayStats stats;
            stats.activeMinutes = 420;
            stats.sessions = 9;
            stats.promptCounts = {{"claude", 40}, {"codex", 12}};
            for (int day = -storedDays; day < 0; ++day) {
                const std::string key = heavy::dayKey(day);
                db.execute("INSERT INTO days (date, status, day_note, active_minutes, model, attempts, digest_json, "
                           "stats_json) VALUES (?, 'done', 'A long day of work on the export.', 420, 'claude', 1, ?, ?)",
                           {key, R"({"day_note":"A long day","threads":[]})", stats.jsonString()});
                db.execute("INSERT INTO day_places (date, schema, places_json) VALUES (?, 3, ?)", {key, storedPlaces(key)});
                for (int t = 0; t < 3; ++t) {
                    db.execute("INSERT INTO thread_days (thread_id, date, intensity, summary, evidence_json) "
                               "VALUES (?, ?, ?, 'Worked on it', '[\"src/export.cpp\", \"`make test`\"]')",
                               {"t" + std::to_string((day + 400 + t) % 20), key, t + 1});
                }
                weeks.insert(*LocalDay::weekKey(key, heavy::calendar()));
            }
            for (const std::string& week : weeks) {
                db.execute("INSERT INTO weeks (iso_week, rollup_json, created_at) VALUES (?, ?, 0)",
                           {week, R"({"headline":"A week","note":"","threads":[{"thread_id":"t1","name":"Thread 1",)"
                                  R"("days":3,"summary":"Export"}]})"});
            }
        });
        return made;
    }();
    return database;
}

void BM_ExportYear(benchmark::State& state) {
    std::shared_ptr<Database> database = heavyYear();
    const std::string from = heavy::dayKey(-storedDays);
    const std::string to = heavy::dayKey(rawDays - 1);
    const Instant now = Instant(std::chrono::seconds(LocalDay::range(to, heavy::calendar())->start + 20 * 3600));
    const Locale locale{"en_US"};
    const std::vector<ActivityTracker> trackers = {
        ActivityTracker(ActivityTracker::makeID(), "Apps", {TrackerEntry(TrackerEntry::Kind::app, "App 3", "App 3")}),
        ActivityTracker(ActivityTracker::makeID(), "Code",
                        {TrackerEntry(TrackerEntry::Kind::folder, "/nonexistent/bench/root0", "root0")}),
    };
    double load = 0, markdown = 0, json = 0;
    size_t markdownBytes = 0, jsonBytes = 0, records = 0;
    resetPeakResident();
    for (auto _ : state) {
        auto start = Clock::now();
        const ActivityExportDocument::Parts parts =
            ActivityExportDocument::load(database, from, to, trackers, now, {}, heavy::calendar(), RootAvailability::all());
        load = millisecondsSince(start);
        records = parts.records.days.size();
        start = Clock::now();
        const std::string md = ActivityExportDocument::render(parts, DigestExporter::Format::markdown, locale);
        markdown = millisecondsSince(start);
        start = Clock::now();
        const std::string text = ActivityExportDocument::render(parts, DigestExporter::Format::json, locale);
        json = millisecondsSince(start);
        markdownBytes = md.size();
        jsonBytes = text.size();
        benchmark::DoNotOptimize(md);
        benchmark::DoNotOptimize(text);
    }
    state.counters["load_ms"] = load;
    state.counters["render_markdown_ms"] = markdown;
    state.counters["render_json_ms"] = json;
    state.counters["day_records"] = static_cast<double>(records);
    state.counters["markdown_MB"] = static_cast<double>(markdownBytes) / 1e6;
    state.counters["json_MB"] = static_cast<double>(jsonBytes) / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(residentBytes("VmHWM:")) / 1e6;
}
BENCHMARK(BM_ExportYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
