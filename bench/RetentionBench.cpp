// The retention job and its full VACUUM at the sizes a heavy user reaches.
//  - BM_RetentionRun: one run over 60 raw days of 20,000 events and 50,000 change rows each (plus
//    300 agent intervals), every day with its derived records, the last full vacuum recent, so
//    the run purges the days past the window and runs the incremental vacuum. It reports the
//    time per purged day and the longest gap between two days of the run, which holds that
//    day's one write transaction: the longest capture could wait for the writer.
//  - BM_FullVacuum: a full VACUUM of a 250 MB database and the log truncation after it: time,
//    peak resident memory during the VACUUM, and "-wal" after the VACUUM and after truncating.
// Each iteration works on a fresh copy of a database generated once and kept in
// MORROWLAKE_BENCH_CACHE, else in "retention-cache" beside this program (a throwaway key of
// synthetic data kept owner-only beside it); one whose fill did not finish is made again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "BenchFolder.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Maintenance/RetentionJob.hpp"

namespace {

using namespace morrowlake;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* fillMarker = "retention fill 1";
constexpr int rawDays = 60;
constexpr int eventsPerDay = 20'000;
constexpr int changeRowsPerDay = 50'000;
constexpr int agentIntervalsPerDay = 300;
constexpr int folderCount = 2'000;
constexpr int64_t vacuumTargetBytes = 262'144'000;
constexpr const char* root = "/home/me/code";

// No clock change from 6 May 2024 on in Berlin.
Calendar benchCalendar() { return Calendar::inTimeZone("Europe/Berlin"); }
int64_t dayStart(int day) { return unixSeconds(*benchCalendar().date(2024, 5, 6 + day)); }
Instant at(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
// The runs happen at noon of the day after the last raw day.
Instant runInstant() { return at(dayStart(rawDays) + 12 * 3600); }

void fillDay(Database& database, int day) {
    const int64_t start = dayStart(day);
    const int64_t work = start + 8 * 3600;
    const int64_t span = 12 * 3600;
    const std::string key = LocalDay::dayKey(at(start), benchCalendar());
    database.write([&](Connection& db) {
        const char* insertEvent =
            "INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples) VALUES (?, ?, ?, ?, ?, ?, ?)";
        db.execute(insertEvent, {work, "session", "session", "active_start", R"({"reason":"launch"})", work, 1});
        for (int i = 1; i < eventsPerDay; ++i) {
            const int64_t t = work + static_cast<int64_t>(i) * span / eventsPerDay;
            const int window = (i / 5 + day) % 40;
            if (i % 50 == 0) {
                db.execute(insertEvent, {t, "file", "fsevents", std::string(root) + "/p" + std::to_string(window),
                                         R"({"count":3,"dir":"src"})", t, 1});
            } else if (i % 97 == 0) {
                db.execute(insertEvent, {t, "prompt", "claude", std::string(root) + "/p" + std::to_string(window),
                                         R"({"session":"s1"})", t, 1});
            } else {
                const std::string payload = R"({"app":"Editor","bundle":"org.example.editor","title":"Project )" +
                                            std::to_string(window) + R"( — notes.md"})";
                db.execute(insertEvent, {t, "window", "window", "org.example.editor\x1fProject " + std::to_string(window),
                                         payload, t + 2, 1});
            }
        }
        const int buckets = static_cast<int>(span / 900);
        const int rowsPerBucket = changeRowsPerDay / buckets + 1;
        for (int bucket = 0, written = 0; bucket < buckets; ++bucket) {
            for (int j = 0; j < rowsPerBucket && written < changeRowsPerDay; ++j, ++written) {
                const int folder = (bucket * 37 + j) % folderCount;
                const std::string path = "p" + std::to_string(folder / 50) + "/m" + std::to_string(folder % 50) + "/f" +
                                         std::to_string(j) + ".c";
                db.execute(ChangeStore::upsertSQL, {work + bucket * 900, root, path, 0, 1 + j % 3, j % 7 == 0 ? 1 : 0,
                                                    j % 5 == 0 ? 1 : 0, 0});
            }
        }
        for (int i = 0; i < agentIntervalsPerDay; ++i) {
            const int64_t t = work + static_cast<int64_t>(i) * span / agentIntervalsPerDay;
            db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, prompts, last_ts) "
                       "VALUES (?, ?, ?, ?, ?, 1, ?)",
                       {i % 3 == 0 ? "codex" : "claude", std::string(root) + "/p" + std::to_string(i % 40),
                        "s" + std::to_string(day) + "-" + std::to_string(i % 20), t, t + 90, t + 40});
        }
        // Everything derived from the day is stored, so the ordinary window applies.
        db.execute("INSERT INTO days (date, status, stats_json) VALUES (?, 'pending', '{}')", {key});
        db.execute("INSERT INTO day_places (date, schema, places_json) VALUES (?, 3, '{}')", {key});
        db.execute("INSERT INTO activity_days (date, records_json) VALUES (?, '[]')", {key});
    });
}

fs::path cacheFolder() {
    if (const char* chosen = std::getenv("MORROWLAKE_BENCH_CACHE")) return chosen;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::temp_directory_path() : program.parent_path()) / "retention-cache";
}

struct Cached {
    fs::path file;
    DatabaseKey key;
};

// The named database from the cache, or filled now by `fill` (which returns when it is done).
template <class Fill>
Cached cached(const std::string& name, Fill fill) {
    const fs::path folder = cacheFolder();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path file = folder / (name + ".sqlite");
    const fs::path keyFile = folder / (name + ".key");
    if (std::optional<DatabaseKey> key = readBenchKey(keyFile); key && fs::exists(file)) {
        auto database = Database::open(file, *key);
        const bool done = database->read([](Connection& db) {
            return db.value<std::string>(CollectorStateStore::selectSQL, {"bench.retention"}) ==
                   std::optional<std::string>(fillMarker);
        });
        if (done) return {file, *key};
    }
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    const DatabaseKey key = DatabaseKey::random();
    AtomicFile::write(keyFile, key.hex(), 0600);
    {
        auto database = Database::open(file, key);
        std::fprintf(stderr, "Filling %s...\n", file.c_str());
        fill(*database);
        database->write([](Connection& db) { db.execute(CollectorStateStore::upsertSQL, {"bench.retention", fillMarker}); });
        database->truncateWriteAheadLog();
    }
    return {file, key};
}

const Cached& sixtyDays() {
    static const Cached database = cached("retention-60d", [](Database& db) {
        for (int day = 0; day < rawDays; ++day) fillDay(db, day);
        // A full vacuum a day ago: the run purges and vacuums incrementally only.
        db.write([](Connection& connection) {
            connection.execute(CollectorStateStore::upsertSQL, {CollectorStateKeys::retentionLastVacuum,
                                                                std::to_string(unixSeconds(runInstant()) - 86400)});
        });
    });
    return database;
}

const Cached& quarterGigabyte() {
    static const Cached database = cached("vacuum-250mb", [](Database& db) {
        for (int day = 0; db.truncateWriteAheadLog(), db.sizeBytes() < vacuumTargetBytes; ++day) fillDay(db, day);
    });
    return database;
}

// A private working copy of a cached database, opened.
std::shared_ptr<Database> workingCopy(const Cached& source, const BenchFolder& folder) {
    const fs::path file = folder.path / "morrowlake.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    fs::copy_file(source.file, file, fs::copy_options::overwrite_existing);
    return Database::open(file, source.key);
}

int64_t fileSize(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<int64_t>(size);
}

// The process's peak resident set since the last reset, in bytes.
void BM_RetentionRun(benchmark::State& state) {
    const Cached& source = sixtyDays();
    BenchFolder folder("morrowlake-retention");
    double purgedDays = 0, longestGap = 0, totalSeconds = 0, startMB = 0, endMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = workingCopy(source, folder);
        auto clock = std::make_shared<FixedClock>(runInstant());
        RetentionJob job(database, std::make_shared<EventStore>(database, clock, benchCalendar()),
                         std::make_shared<DayStore>(database, clock), std::make_shared<CollectorStateStore>(database),
                         std::make_shared<ChangeStore>(database, benchCalendar()),
                         std::make_shared<AgentWorkStore>(database, benchCalendar()),
                         std::make_shared<DayPlacesStore>(database, clock),
                         RetentionPolicy(RetentionPolicy::Configuration::standard(), benchCalendar()), false, true, clock,
                         30);
        startMB = static_cast<double>(database->sizeBytes()) / 1e6;
        std::optional<SteadyClock::time_point> previous;
        SteadyClock::duration longest{};
        const SteadyClock::time_point began = SteadyClock::now();
        state.ResumeTiming();

        const RetentionJob::Report report = job.run([&] {
            const SteadyClock::time_point now = SteadyClock::now();
            if (previous) longest = std::max(longest, now - *previous);
            previous = now;
            return true;
        });

        state.PauseTiming();
        totalSeconds = std::chrono::duration<double>(SteadyClock::now() - began).count();
        purgedDays = static_cast<double>(report.purgedDays.size());
        longestGap = std::chrono::duration<double, std::milli>(longest).count();
        endMB = static_cast<double>(report.dbSizeBytes) / 1e6;
        database.reset();
        state.ResumeTiming();
    }
    state.counters["purged_days"] = purgedDays;
    state.counters["ms_per_purged_day"] = purgedDays > 0 ? totalSeconds * 1000 / purgedDays : 0;
    state.counters["longest_write_ms"] = longestGap;
    state.counters["start_MB"] = startMB;
    state.counters["end_MB"] = endMB;
}
BENCHMARK(BM_RetentionRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FullVacuum(benchmark::State& state) {
    const Cached& source = quarterGigabyte();
    BenchFolder folder("morrowlake-vacuum");
    double peakMB = 0, baseMB = 0, walAfterVacuumMB = 0, walAfterTruncateMB = 0, sizeMB = 0, truncateMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = workingCopy(source, folder);
        const fs::path wal = database->fileURL()->string() + "-wal";
        sizeMB = static_cast<double>(database->sizeBytes()) / 1e6;
        baseMB = static_cast<double>(residentBytes("VmRSS:")) / 1e6;
        resetPeakResident();
        state.ResumeTiming();

        database->vacuum();

        state.PauseTiming();
        peakMB = static_cast<double>(residentBytes("VmHWM:")) / 1e6;
        walAfterVacuumMB = static_cast<double>(fileSize(wal)) / 1e6;
        const SteadyClock::time_point began = SteadyClock::now();
        database->truncateWriteAheadLog();
        truncateMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - began).count();
        walAfterTruncateMB = static_cast<double>(fileSize(wal)) / 1e6;
        database.reset();
        state.ResumeTiming();
    }
    state.counters["db_MB"] = sizeMB;
    state.counters["rss_before_MB"] = baseMB;
    state.counters["peak_rss_MB"] = peakMB;
    state.counters["wal_after_vacuum_MB"] = walAfterVacuumMB;
    state.counters["truncate_ms"] = truncateMs;
    state.counters["wal_after_truncate_MB"] = walAfterTruncateMB;
}
BENCHMARK(BM_FullVacuum)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
