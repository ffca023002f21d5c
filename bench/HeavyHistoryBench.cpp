// Every access query over heavy history, as one MCP session asks them: three encrypted
// databases filled with a heavy user's day (51,102 change rows over 25,226 distinct files of
// 8,000 folders under two roots with project markers on disk, 4,520 events, 305 agent
// intervals), on 14 days scattered over the year before today, on the 45 days ending
// yesterday, and on yesterday alone; each finished day carries the records nightly maintenance
// stores, and today holds a few hours of light activity with an open presence span. Each
// query and range runs in one process against one facade, and the table after the runs gives
// its p50 and p95 on each fill (goal: p95 < 100 ms on the 14-day and the 45-day fill) and the
// 45-day / 1-day ratio of its p50. Then the first call of a new session (a facade of its own
// for every sample, as each MCP session makes one) of the queries that read heavy days, on
// both heavy fills (goal: p95 < 100 ms); and a finished heavy day whose records are not stored
// yet (yesterday on a copy of the one-day fill, its records deleted): each query's first call
// in a new session (goal < 400 ms) and the call after it (goal < 100 ms), and the same with
// only the day's stored result kept, as the backlog step stores it soon after midnight. Then
// a heavy day's capture commits, written through the writers once with the per-day counters
// and once without, give the counters' share of them (goal: under 5 %).
//
// MORROWLAKE_HEAVY_SAMPLES sets the samples per query (default 20; a query whose first call
// takes over a second keeps at most 3). The filled databases and the folder tree are kept in
// MORROWLAKE_BENCH_CACHE (else ~/.cache/morrowlake-bench), the roots in MORROWLAKE_BENCH_ROOTS
// (else "heavy-history-roots" beside this program); a fill that did not finish, or made over
// other roots, is made again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Access/AccessQueries.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "bench/BenchFolder.hpp"
#include "Core/Agents/AgentImport.hpp"
#include "Core/Agents/AgentImportCommit.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Places/DayPlacesJob.hpp"
#include "Core/Places/DayPlacesStore.hpp"

namespace {

using namespace morrowlake;
namespace fs = std::filesystem;

constexpr const char* fillMarker = "heavy-history fill 2";
constexpr int changeRows = 51'102;
constexpr int distinctFiles = 25'226;
constexpr int sessionStretches = 10;  // 20 session events
constexpr int windowRows = 4'200;
constexpr int promptRows = 300;  // 4,520 events in all
constexpr int agentIntervals = 305;
constexpr int rootCount = 2;
constexpr int packagesPerRoot = 40;
constexpr int modulesPerPackage = 25;
constexpr int partsPerModule = 4;  // 8,000 folders
constexpr int folderCount = rootCount * packagesPerRoot * modulesPerPackage * partsPerModule;
constexpr int markerCount = 30;
constexpr int workBuckets = 48;  // 08:00 to 20:00

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    return berlin;
}
const std::string today = "2024-11-20";
Instant at(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
int64_t wall(const std::string& day, int hour, int minute = 0) {
    return LocalDay::range(day, calendar())->start + hour * 3600 + minute * 60;
}
std::string dayKey(int offset) { return *LocalDay::dayKey(offset, today, calendar()); }
// Today at 15:00, the moment every query is asked.
Instant now() { return at(wall(today, 15)); }

// Outside every temporary location (the cache folder is one): rows there would never become places.
fs::path rootsFolder() {
    if (const char* chosen = std::getenv("MORROWLAKE_BENCH_ROOTS"); chosen && *chosen) return chosen;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::current_path() : program.parent_path()) / "heavy-history-roots";
}
std::string rootPath(int r) { return (rootsFolder() / ("root" + std::to_string(r)) / "code").string(); }
std::string folderOf(int folder) {
    const int part = folder % partsPerModule;
    const int module = (folder / partsPerModule) % modulesPerPackage;
    const int package = (folder / (partsPerModule * modulesPerPackage)) % packagesPerRoot;
    return "pkg" + std::to_string(package) + "/src/module" + std::to_string(module) + "/components/part" + std::to_string(part);
}
int rootOf(int folder) { return folder / (packagesPerRoot * modulesPerPackage * partsPerModule); }

// The roots on disk: every folder, and a Cargo.toml in 30 packages.
void makeFolderTree() {
    for (int folder = 0; folder < folderCount; ++folder) fs::create_directories(fs::path(rootPath(rootOf(folder))) / folderOf(folder));
    int placed = 0;
    for (int p = 0; p < packagesPerRoot && placed < markerCount; p += 2)
        for (int r = 0; r < rootCount && placed < markerCount; ++r, ++placed) {
            const fs::path marker = fs::path(rootPath(r)) / ("pkg" + std::to_string(p)) / "Cargo.toml";
            if (!fs::exists(marker)) std::ofstream(marker) << "[package]\n";
        }
}

struct DayRows {
    std::vector<Event> events;
    std::vector<ChangeRow> changes;
    std::vector<AgentWork> work;
};

Event event(EventKind kind, std::string source, int64_t ts, std::optional<std::string> key, std::string payload,
            std::optional<int64_t> lastTs) {
    Event made;
    made.kind = kind;
    made.source = std::move(source);
    made.ts = ts;
    made.key = std::move(key);
    made.payload = std::move(payload);
    made.lastTs = lastTs;
    made.samples = 1;
    return made;
}

DayRows heavyDay(const std::string& day, int64_t firstAgentID) {
    const int64_t morning = wall(day, 8);
    DayRows rows;
    for (int i = 0; i < sessionStretches; ++i) {
        const int64_t start = morning + i * 4320;
        rows.events.push_back(event(EventKind::session, "session", start, "active_start", R"({"reason":"launch"})", {}));
        rows.events.push_back(event(EventKind::session, "session", start + 3600, "active_end", R"({"reason":"idle"})", {}));
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + i * 10;
        const int folder = (i * 7) % folderCount;
        std::string payload = R"({"app":"App )" + std::to_string(i % 20) + R"(","title":"Document )" + std::to_string(i % 300) + "\"";
        if (i % 3 == 0) payload += R"(,"url":"https://github.com/owner)" + std::to_string(i % 9) + "/repo" + std::to_string(i % 40) + "\"";
        if (i % 5 == 0) payload += R"(,"document":")" + rootPath(rootOf(folder)) + "/" + folderOf(folder) + "/notes.md\"";
        payload += "}";
        rows.events.push_back(event(EventKind::window, "com.example.app" + std::to_string(i % 20), ts, {}, payload, ts + 8));
    }
    for (int i = 0; i < promptRows; ++i) {
        const int64_t ts = morning + i * 140 + 3;
        rows.events.push_back(event(EventKind::prompt, i % 2 ? "claude" : "codex", ts,
                                    rootPath(i % rootCount) + "/pkg" + std::to_string(i % packagesPerRoot),
                                    R"({"session_id":"s)" + std::to_string(i % 7) + "\"}", ts));
    }
    std::stable_sort(rows.events.begin(), rows.events.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; });

    // Row r lands in the r-th share of the 48 work buckets and on file r mod 25,226: every file
    // twice or three times, never twice in one bucket; every 500th row is its folder's row.
    for (int r = 0; r < changeRows; ++r) {
        const int file = r % distinctFiles;
        const int folder = file % folderCount;
        ChangeRow row;
        row.bucketTs = morning + static_cast<int64_t>(r) * workBuckets / changeRows * 900;
        row.root = rootPath(rootOf(folder));
        row.isDir = r % 500 == 0;
        row.path = row.isDir ? folderOf(folder) : folderOf(folder) + "/component" + std::to_string(file / folderCount) + ".tsx";
        row.here = 1 + r % 3;
        row.away = r % 7 == 0 ? 1 : 0;
        row.agent = r % 5 == 0 ? 1 : 0;
        rows.changes.push_back(std::move(row));
    }
    for (int i = 0; i < agentIntervals; ++i) {
        const int64_t start = morning + i * 140;
        rows.work.emplace_back(firstAgentID + i, i % 2 ? "claude" : "codex",
                               rootPath(i % rootCount) + "/pkg" + std::to_string(i % packagesPerRoot),
                               "s" + std::to_string(i % 7), start, start + 600, start + 600, 1);
    }
    return rows;
}

void store(Database& database, const DayRows& rows) {
    database.write([&](Connection& db) {
        for (const Event& e : rows.events) {
            db.execute("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\nVALUES (?, ?, ?, ?, ?, ?, ?)",
                       e.insertArguments());
        }
        for (const ChangeRow& c : rows.changes) {
            db.execute(ChangeStore::upsertSQL, {c.bucketTs, c.root, c.path, c.isDir ? 1 : 0, c.here, c.away, c.agent, 0});
        }
        for (const AgentWork& w : rows.work) {
            db.execute("INSERT INTO agent_work (id, tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {*w.id, w.tool, w.workdir, *w.sessionID, w.startTs, DatabaseValue(w.endTs), w.lastTs, w.prompts});
        }
    });
}

// Today until 15:00: a few hours of light work and a presence span still open.
void storeToday(Database& database) {
    DayRows rows;
    const int64_t morning = wall(today, 9);
    rows.events.push_back(event(EventKind::session, "session", morning, "active_start", R"({"reason":"launch"})", {}));
    for (int i = 0; i < 300; ++i) {
        const int64_t ts = morning + i * 60;
        rows.events.push_back(event(EventKind::window, "com.example.app" + std::to_string(i % 5), ts, {},
                                    R"({"app":"App )" + std::to_string(i % 5) + R"(","title":"Today )" + std::to_string(i % 12) + "\"}",
                                    ts + 50));
    }
    for (int i = 0; i < 200; ++i) {
        const int folder = (i * 13) % folderCount;
        ChangeRow row;
        row.bucketTs = morning + (i / 20) * 900;
        row.root = rootPath(rootOf(folder));
        row.path = folderOf(folder) + "/today" + std::to_string(i % 3) + ".c";
        row.here = 1;
        rows.changes.push_back(std::move(row));
    }
    for (int i = 0; i < 5; ++i) {
        const int64_t start = morning + i * 1800;
        rows.work.emplace_back(10'000'000 + i, "claude", rootPath(0) + "/pkg1", "today", start, start + 900, start + 900, 1);
    }
    store(database, rows);
    database.write([&](Connection& db) {
        db.execute(CollectorStateStore::upsertSQL,
                   {std::string(CollectorStateKeys::sessionHeartbeat), std::to_string(unixSeconds(now()) - 30)});
    });
}

struct Fill {
    std::string name;
    std::vector<int> heavyOffsets;  // days before today
};

const std::vector<Fill>& fills() {
    static const std::vector<Fill> all = [] {
        std::vector<Fill> made;
        Fill year{"year14", {}};
        for (int i = 0; i < 14; ++i) year.heavyOffsets.push_back(3 + i * 26);  // the last 3 days ago
        Fill recent{"recent45", {}};
        for (int i = 1; i <= 45; ++i) recent.heavyOffsets.push_back(i);
        made.push_back(std::move(year));
        made.push_back(std::move(recent));
        made.push_back(Fill{"recent1", {1}});
        return made;
    }();
    return all;
}

bool filled(Database& database, const std::string& marker) {
    return database.read([&](Connection& db) {
        return db.value<std::string>(CollectorStateStore::selectSQL, {"bench.heavy-history"}) ==
               std::optional<std::string>(marker);
    });
}

std::shared_ptr<Database> openFill(const Fill& fill) {
    const fs::path folder = benchCacheFolder();
    const fs::path file = folder / ("heavy-history-" + fill.name + ".sqlite");
    const fs::path keyFile = folder / ("heavy-history-" + fill.name + ".key");
    const std::string marker = std::string(fillMarker) + " " + fill.name + " " + rootsFolder().string();
    makeFolderTree();
    if (std::optional<DatabaseKey> key = readBenchKey(keyFile); key && fs::exists(file)) {
        auto database = Database::open(file, *key);
        if (filled(*database, marker)) return database;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    const DatabaseKey key = DatabaseKey::random();
    AtomicFile::write(keyFile, key.hex(), 0600);
    std::fprintf(stderr, "Filling %s into %s...\n", fill.name.c_str(), file.c_str());
    auto database = Database::open(file, key);
    int64_t agentID = 1;
    for (int offset : fill.heavyOffsets) {
        store(*database, heavyDay(dayKey(-offset), agentID));
        agentID += agentIntervals;
    }
    // The night's maintenance before today's first row: every finished day gets its records.
    auto night = std::make_shared<FixedClock>(at(wall(today, 3)));
    auto events = std::make_shared<EventStore>(database, night, calendar());
    auto changes = std::make_shared<ChangeStore>(database, calendar());
    auto agents = std::make_shared<AgentWorkStore>(database, calendar());
    const auto started = std::chrono::steady_clock::now();
    DayStatsJob(events, changes, std::make_shared<DayStore>(database, night), night, calendar()).backfill();
    const auto statsDone = std::chrono::steady_clock::now();
    DayPlacesJob(events, changes, agents, std::make_shared<DayPlacesStore>(database, night), night, calendar()).backfill();
    const auto placesDone = std::chrono::steady_clock::now();
    auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    // The first maintenance pass over the fill (goal on the 14-day fill: under 20 s).
    std::fprintf(stderr, "First maintenance pass over %s: %.1f s (statistics %.1f s, places %.1f s)\n", fill.name.c_str(),
                 seconds(started, placesDone), seconds(started, statsDone), seconds(statsDone, placesDone));
    storeToday(*database);
    database->write([&](Connection& db) { db.execute(CollectorStateStore::upsertSQL, {"bench.heavy-history", marker}); });
    return database;
}

// MARK: the queries

struct Query {
    std::string name;
    std::function<size_t(const AccessQueries&)> run;  // the answer's JSON size
};

template <class Answer>
size_t sized(const Answer& answer) {
    const std::string text = answer.json().dump();
    if (std::getenv("MORROWLAKE_HEAVY_DUMP")) std::fprintf(stderr, "%s\n", text.c_str());
    return text.size();
}

std::vector<Query> queries() {
    const std::string heavy = dayKey(-3);  // a heavy day on every fill but the last
    const std::string yesterday = dayKey(-1);
    const std::string under = rootPath(0) + "/pkg3";
    auto none = std::optional<std::string>();
    auto text = [](const std::string& value) { return std::optional<std::string>(value); };
    return {
        {"overview", [](const AccessQueries& q) { return sized(q.overview()); }},
        {"stats day", [=](const AccessQueries& q) { return sized(q.stats(text(yesterday), text(yesterday))); }},
        {"stats week", [=](const AccessQueries& q) { return sized(q.stats(text(dayKey(-6)), none)); }},
        {"stats default", [=](const AccessQueries& q) { return sized(q.stats(none, none)); }},
        {"stats month", [=](const AccessQueries& q) { return sized(q.stats(text(dayKey(-29)), none)); }},
        {"stats year", [=](const AccessQueries& q) { return sized(q.stats(text(dayKey(-364)), none)); }},
        {"list_days default", [=](const AccessQueries& q) { return sized(q.days(none, none, std::nullopt)); }},
        {"list_days year", [=](const AccessQueries& q) { return sized(q.days(text(dayKey(-364)), none, std::nullopt)); }},
        {"get_day heavy", [=](const AccessQueries& q) { return sized(q.day(heavy, std::nullopt)); }},
        {"get_day yesterday", [=](const AccessQueries& q) { return sized(q.day(yesterday, std::nullopt)); }},
        {"get_day today", [=](const AccessQueries& q) { return sized(q.day(today, std::nullopt)); }},
        {"day_lanes heavy", [=](const AccessQueries& q) { return sized(q.dayLanes(heavy)); }},
        {"day_lanes yesterday", [=](const AccessQueries& q) { return sized(q.dayLanes(yesterday)); }},
        {"day_lanes today", [=](const AccessQueries& q) { return sized(q.dayLanes(today)); }},
        {"places day", [=](const AccessQueries& q) { return sized(q.places(none, text(heavy), none, none, none, false)); }},
        {"places today", [=](const AccessQueries& q) { return sized(q.places(none, none, none, none, none, false)); }},
        {"places week", [=](const AccessQueries& q) { return sized(q.places(text("week"), none, none, none, none, false)); }},
        {"places 4weeks", [=](const AccessQueries& q) { return sized(q.places(text("4weeks"), none, none, none, none, false)); }},
        {"places month", [=](const AccessQueries& q) { return sized(q.places(text("month"), none, none, none, none, false)); }},
        {"places quarter", [=](const AccessQueries& q) { return sized(q.places(text("quarter"), none, none, none, none, false)); }},
        {"places 92 days explain",
         [=](const AccessQueries& q) { return sized(q.places(none, none, text(dayKey(-91)), text(today), none, true)); }},
        {"changes default", [=](const AccessQueries& q) { return sized(q.changes(none, none, none, std::nullopt, none)); }},
        {"changes under", [=](const AccessQueries& q) { return sized(q.changes(none, none, text(under), std::nullopt, none)); }},
        {"agent_work default", [=](const AccessQueries& q) { return sized(q.agentWork(none, none, none, std::nullopt, none)); }},
        {"events default", [=](const AccessQueries& q) { return sized(q.events(none, none, none, none, std::nullopt, none)); }},
        {"search year", [=](const AccessQueries& q) { return sized(q.search("notes", none, none, std::nullopt)); }},
        {"list_threads", [=](const AccessQueries& q) { return sized(q.threads(none, std::nullopt)); }},
        {"list_weeks", [=](const AccessQueries& q) { return sized(q.weeks(none, none, std::nullopt)); }},
    };
}

struct Session {
    std::shared_ptr<Database> database;
    std::shared_ptr<AccessQueries> queries;
};

// Closed by main before the program exits: the engine's crypto library is shut down by then.
std::map<std::string, Session>& sessions() {
    static std::map<std::string, Session> opened;
    return opened;
}

Session& session(const Fill& fill) {
    Session& slot = sessions()[fill.name];
    if (slot.queries) return slot;
    slot.database = openFill(fill);
    ExternalAccessSettings consent;
    consent.enabled = true;
    slot.queries = std::make_shared<AccessQueries>(slot.database, consent, std::make_shared<FixedClock>(now()), calendar(),
                                                   RootAvailability::live());
    return slot;
}

int samplesPerQuery() {
    const char* chosen = std::getenv("MORROWLAKE_HEAVY_SAMPLES");
    const int value = chosen ? std::atoi(chosen) : 0;
    return value > 0 ? value : 20;
}

struct Figures {
    double p50 = 0;
    double p95 = 0;
    int samples = 0;
};
// By query, then fill.
std::map<std::string, std::map<std::string, Figures>>& results() {
    static std::map<std::string, std::map<std::string, Figures>> kept;
    return kept;
}

void runQuery(benchmark::State& state, const Fill& fill, const Query& query) {
    Session& opened = session(fill);
    std::vector<double> millis;
    size_t bytes = 0;
    int wanted = samplesPerQuery();
    for (auto _ : state) {
        // The first call is a sample too: a session asks each question once more than not.
        while (static_cast<int>(millis.size()) < wanted) {
            const auto start = std::chrono::steady_clock::now();
            try {
                bytes = query.run(*opened.queries);
            } catch (const std::exception&) {
                bytes = 0;  // a day without lanes answers "not found": that answer is timed too
            }
            const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            millis.push_back(spent);
            if (millis.size() == 1 && spent > 1000) wanted = std::min(wanted, 3);
        }
        state.SetIterationTime(percentile(millis, 0.5) / 1000);
    }
    Figures& figures = results()[query.name][fill.name];
    figures.p50 = percentile(millis, 0.5);
    figures.p95 = percentile(millis, 0.95);
    figures.samples = static_cast<int>(millis.size());
    state.counters["p50_ms"] = figures.p50;
    state.counters["p95_ms"] = figures.p95;
    state.counters["bytes"] = static_cast<double>(bytes);
}

// MARK: new sessions, and a heavy day not stored yet

std::shared_ptr<AccessQueries> newSession(const std::shared_ptr<Database>& database) {
    ExternalAccessSettings consent;
    consent.enabled = true;
    return std::make_shared<AccessQueries>(database, consent, std::make_shared<FixedClock>(now()), calendar(),
                                           RootAvailability::live());
}

bool readsHeavyDays(const std::string& name) {
    for (const char* prefix : {"overview", "day_lanes", "places", "stats", "get_day"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

constexpr int newSessionSamples = 5;

void runNewSession(benchmark::State& state, const Fill& fill, const Query& query) {
    Session& opened = session(fill);
    std::vector<double> millis;
    for (auto _ : state) {
        for (int sample = 0; sample < newSessionSamples; ++sample) {
            const std::shared_ptr<AccessQueries> fresh = newSession(opened.database);
            const auto start = std::chrono::steady_clock::now();
            try {
                query.run(*fresh);
            } catch (const std::exception&) {
            }
            millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(percentile(millis, 0.5) / 1000);
    }
    Figures& figures = results()["new session: " + query.name][fill.name];
    figures.p50 = percentile(millis, 0.5);
    figures.p95 = percentile(millis, 0.95);
    figures.samples = static_cast<int>(millis.size());
    state.counters["p50_ms"] = figures.p50;
    state.counters["p95_ms"] = figures.p95;
}

// A copy of the one-day fill without yesterday's stored records, opened once; with
// `keepsResult`, yesterday keeps its stored result, as the backlog step stores it soon after
// midnight, and the records the nightly pass writes are what it lacks.
std::shared_ptr<Database>& unstoredDatabase(bool keepsResult) {
    static std::shared_ptr<Database> opened[2];
    return opened[keepsResult ? 1 : 0];
}

std::shared_ptr<Database> unstored(bool keepsResult) {
    std::shared_ptr<Database>& opened = unstoredDatabase(keepsResult);
    if (opened) return opened;
    const Fill& one = fills().back();
    session(one);  // filled, and idle while its files are copied
    const fs::path folder = benchCacheFolder();
    const fs::path from = folder / ("heavy-history-" + one.name + ".sqlite");
    const fs::path to = folder / (keepsResult ? "heavy-history-stored-result.sqlite" : "heavy-history-unstored.sqlite");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(to.string() + suffix);
        if (fs::exists(from.string() + suffix)) fs::copy_file(from.string() + suffix, to.string() + suffix);
    }
    const std::optional<DatabaseKey> key = readBenchKey(folder / ("heavy-history-" + one.name + ".key"));
    opened = Database::open(to, *key);
    const std::string yesterday = dayKey(-1);
    opened->write([&](Connection& db) {
        db.execute("DELETE FROM day_places WHERE date = ?", {yesterday});
        db.execute("DELETE FROM days WHERE date = ?", {yesterday});
        db.execute("DELETE FROM activity_days WHERE date = ?", {yesterday});
        db.execute("DELETE FROM day_results WHERE date = ?", {yesterday});
    });
    if (keepsResult) DayResultStore::backfill(*opened, now(), RootAvailability::live(), calendar(), {});
    return opened;
}

std::vector<Query> unstoredQueries() {
    const std::string yesterday = dayKey(-1);
    auto none = std::optional<std::string>();
    auto text = [](const std::string& value) { return std::optional<std::string>(value); };
    return {
        {"day_lanes yesterday", [=](const AccessQueries& q) { return sized(q.dayLanes(yesterday)); }},
        {"places day yesterday", [=](const AccessQueries& q) { return sized(q.places(none, text(yesterday), none, none, none, false)); }},
        {"places week", [=](const AccessQueries& q) { return sized(q.places(text("week"), none, none, none, none, false)); }},
        {"get_day yesterday", [=](const AccessQueries& q) { return sized(q.day(yesterday, std::nullopt)); }},
        {"stats day yesterday", [=](const AccessQueries& q) { return sized(q.stats(text(yesterday), text(yesterday))); }},
        {"overview", [](const AccessQueries& q) { return sized(q.overview()); }},
    };
}

struct UnstoredFigures {
    double first = 0;
    double next = 0;
};
std::map<std::string, UnstoredFigures>& unstoredResults(bool keepsResult) {
    static std::map<std::string, UnstoredFigures> kept[2];
    return kept[keepsResult ? 1 : 0];
}

// Three new sessions, each asking the query twice: the medians of the first and second calls.
void runUnstored(benchmark::State& state, const Query& query, bool keepsResult) {
    const std::shared_ptr<Database> database = unstored(keepsResult);
    std::vector<double> first, next;
    for (auto _ : state) {
        for (int sample = 0; sample < 3; ++sample) {
            const std::shared_ptr<AccessQueries> fresh = newSession(database);
            for (std::vector<double>* into : {&first, &next}) {
                const auto start = std::chrono::steady_clock::now();
                try {
                    query.run(*fresh);
                } catch (const std::exception&) {
                }
                into->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
        }
        state.SetIterationTime(percentile(first, 0.5) / 1000);
    }
    UnstoredFigures& figures = unstoredResults(keepsResult)[query.name];
    figures.first = percentile(first, 0.5);
    figures.next = percentile(next, 0.5);
    state.counters["first_ms"] = figures.first;
    state.counters["next_ms"] = figures.next;
}

// MARK: capture commits with and without the counters

// One database written by capture: with the day counters, or with their triggers dropped.
struct CaptureDatabase {
    BenchFolder folder{"morrowlake-heavy-capture"};
    std::shared_ptr<Database> database = Database::open(folder.path / "capture.sqlite", DatabaseKey::random());
    std::shared_ptr<FixedClock> clock;
    EventStore events;
    ChangeStore changes{database, calendar()};
    AgentImportCommit importer{database};
    double seconds = 0;

    CaptureDatabase(bool counters, int64_t morning)
        : clock(std::make_shared<FixedClock>(at(morning))), events(database, clock, calendar()) {
        if (counters) return;
        database->write([](Connection& db) {
            std::vector<std::string> names;
            for (const Row& row : db.rows("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'day_versions_%'"))
                names.push_back(row.get<std::string>(0));
            for (const std::string& name : names) db.execute("DROP TRIGGER \"" + name + "\"");
        });
    }

    // One minute of capture: six window samples, a change flush, and every 140 s an agent
    // interval with its prompt.
    void minute(int64_t minute, int64_t t, const ChangeFlush& flush) {
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < 6; ++s) {
            const int window = static_cast<int>((minute * 6 + s) / 4);
            events.recordWindowSample("Editor", "org.example.editor" + std::to_string(window % 4),
                                      "Document " + std::to_string(window % 300), std::nullopt, std::nullopt,
                                      std::nullopt, false, at(t + s * 10));
        }
        changes.commit(flush);
        if ((minute * 60) / 140 != (minute * 60 + 60) / 140) {
            const std::string session = "s" + std::to_string(minute % 7);
            AgentImport batch;
            batch.prompts.push_back(AgentImport::prompt("claude", rootPath(0), session, at(t)));
            batch.actions = {AgentImport::Action::begin("claude", rootPath(0), session, at(t), true),
                             AgentImport::Action::end("claude", session, at(t + 50))};
            batch.checkpoints = {{"bench.agents", std::to_string(t)}};
            importer.commit(batch, 1800);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

struct CaptureFigures {
    double with = 0;
    double without = 0;
};

// Two hours of a heavy day as the collectors commit them, from now on, into both databases a
// minute at a time, in turns (so the machine's load falls on both alike). Rows of now, as
// capture writes them: the counters take them once they are an hour old.
CaptureFigures captureSeconds() {
    const std::string day = dayKey(-1);
    const int64_t morning = unixSeconds(SystemClock().now()) / 900 * 900 - 600;
    DayRows rows = heavyDay(day, 1);
    for (ChangeRow& row : rows.changes) row.bucketTs += morning - wall(day, 8);
    CaptureDatabase with(true, morning), without(false, morning);
    size_t nextChange = 0;
    for (int64_t minute = 0; minute < 120; ++minute) {
        const int64_t t = morning + minute * 60;
        ChangeFlush flush;
        // The day's rows in order, 71 a minute as the file collector's flush hands them over.
        while (nextChange < rows.changes.size() && flush.rows.size() < 71) flush.rows.push_back(rows.changes[nextChange++]);
        flush.checkpoints = {{"bench.files", std::to_string(t)}};
        CaptureDatabase& first = minute % 2 ? with : without;
        CaptureDatabase& second = minute % 2 ? without : with;
        first.minute(minute, t, flush);
        second.minute(minute, t, flush);
    }
    return {with.seconds, without.seconds};
}

CaptureFigures& capture() {
    static CaptureFigures figures;
    return figures;
}

void BM_CaptureCommits(benchmark::State& state) {
    for (auto _ : state) {
        // The median round by its ratio.
        std::vector<CaptureFigures> rounds;
        for (int round = 0; round < 7; ++round) rounds.push_back(captureSeconds());
        std::sort(rounds.begin(), rounds.end(), [](const CaptureFigures& a, const CaptureFigures& b) {
            return a.with / a.without < b.with / b.without;
        });
        capture() = rounds[rounds.size() / 2];
        state.SetIterationTime(capture().with);
    }
    state.counters["with_s"] = capture().with;
    state.counters["without_s"] = capture().without;
    state.counters["ratio"] = capture().with / capture().without;
}

void registerAll() {
    for (const Fill& fill : fills())
        for (const Query& query : queries())
            benchmark::RegisterBenchmark(("BM_Query/" + fill.name + "/" + query.name).c_str(),
                                         [fill, query](benchmark::State& state) { runQuery(state, fill, query); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const Fill& fill : fills()) {
        if (fill.name == "recent1") continue;
        for (const Query& query : queries()) {
            if (!readsHeavyDays(query.name)) continue;
            benchmark::RegisterBenchmark(("BM_NewSession/" + fill.name + "/" + query.name).c_str(),
                                         [fill, query](benchmark::State& state) { runNewSession(state, fill, query); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (bool keepsResult : {false, true})
        for (const Query& query : unstoredQueries())
            benchmark::RegisterBenchmark(
                ((keepsResult ? "BM_StoredResultDay/" : "BM_UnstoredDay/") + query.name).c_str(),
                [query, keepsResult](benchmark::State& state) { runUnstored(state, query, keepsResult); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CaptureCommits", BM_CaptureCommits)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

void printTable() {
    std::printf("\n%-24s %19s %19s %19s %9s  %s\n", "query (ms)", "year14 p50/p95", "recent45 p50/p95",
                "recent1 p50/p95", "45d/1d", "goal p95 < 100 ms");
    for (const Query& query : queries()) {
        auto found = results().find(query.name);
        if (found == results().end()) continue;
        const std::map<std::string, Figures>& byFill = found->second;
        auto cell = [&](const std::string& fill) -> std::string {
            auto it = byFill.find(fill);
            if (it == byFill.end()) return "-";
            char text[64];
            std::snprintf(text, sizeof text, "%8.1f/%8.1f", it->second.p50, it->second.p95);
            return text;
        };
        auto p = [&](const std::string& fill, double Figures::*field) {
            auto it = byFill.find(fill);
            return it == byFill.end() ? -1.0 : it->second.*field;
        };
        const double ratio = p("recent1", &Figures::p50) > 0 ? p("recent45", &Figures::p50) / p("recent1", &Figures::p50) : 0;
        const bool met = p("year14", &Figures::p95) < 100 && p("recent45", &Figures::p95) < 100;
        std::printf("%-24s %19s %19s %19s %9.2f  %s\n", query.name.c_str(), cell("year14").c_str(), cell("recent45").c_str(),
                    cell("recent1").c_str(), ratio, met ? "met" : "MISSED");
    }
    for (const Query& query : queries()) {
        auto found = results().find("new session: " + query.name);
        if (found == results().end()) continue;
        auto cell = [&](const std::string& fill) -> std::string {
            auto it = found->second.find(fill);
            if (it == found->second.end()) return "-";
            char text[64];
            std::snprintf(text, sizeof text, "%8.1f/%8.1f", it->second.p50, it->second.p95);
            return text;
        };
        auto p95 = [&](const std::string& fill) {
            auto it = found->second.find(fill);
            return it == found->second.end() ? 0.0 : it->second.p95;
        };
        std::printf("%-38s %19s %19s  %s\n", found->first.c_str(), cell("year14").c_str(), cell("recent45").c_str(),
                    p95("year14") < 100 && p95("recent45") < 100 ? "met" : "MISSED");
    }
    for (bool keepsResult : {false, true}) {
        if (unstoredResults(keepsResult).empty()) continue;
        std::printf("\n%-24s %10s %10s  %s\n", keepsResult ? "only its result stored" : "heavy day not stored",
                    "first ms", "next ms", "goal first < 400, next < 100");
        for (const auto& [name, figures] : unstoredResults(keepsResult))
            std::printf("%-24s %10.1f %10.1f  %s\n", name.c_str(), figures.first, figures.next,
                        figures.first < 400 && figures.next < 100 ? "met" : "MISSED");
    }
    if (capture().without > 0) {
        const double ratio = capture().with / capture().without;
        std::printf("\ncapture commits of two heavy hours (median of 7): %.3f s with the counters, %.3f s without, "
                    "ratio %.3f (%s)\n",
                    capture().with, capture().without, ratio, ratio < 1.05 ? "goal < 1.05: met" : "goal < 1.05: MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    unstoredDatabase(false).reset();
    unstoredDatabase(true).reset();
    sessions().clear();
    benchmark::Shutdown();
    return 0;
}
