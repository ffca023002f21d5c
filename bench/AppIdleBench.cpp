// The headless application left alone: how much processor time its timers, polls and
// refreshes cost.
// - BM_ApplicationIdle: a fresh setup, no window, for a minute. Goal: at most 0.3 s per minute.
// - BM_ApplicationIdleHeavyToday: a heavy today (the derived-day benchmarks' heavy day, the
//   rows up to a minute ago) and the main window open, for MORROWLAKE_IDLE_MINUTES minutes
//   (default 3) after a settling minute; prints the CPU seconds of each minute and the resident
//   memory after each. Goals: at most 0.5 CPU s per minute, at most 200 MiB after 15 minutes.
//   The application runs in a zone where it is afternoon, so that today holds a working day.
// - BM_StartToContentHeavy: the heavy today and five heavy days before it, each finished day and
//   today already stored by an earlier run; from starting the application with its window to
//   the Activity page holding today's content, three starts. Goal: under 400 ms.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.hpp"
#include "bench/HeavyDay.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "tests/Support/ApplicationProcess.hpp"

namespace morrowlake {
namespace {

constexpr int idleSeconds = 60;

// A finished setup watching one folder, every folder inside the bench's own.
std::map<std::string, std::string> prepare(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "run");
    std::filesystem::create_directories(folder / "watched");
    std::filesystem::permissions(folder / "data", std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    std::ofstream(folder / "data" / "settings.json")
        << "{\"roots\":[\"" << (folder / "watched").string() << "\"],\"onboardingCompleted\":true}";
    std::map<std::string, std::string> environment = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", folder.string()},
        {"XDG_RUNTIME_DIR", (folder / "run").string()},
        {"MORROWLAKE_HOME", (folder / "data").string()},
        {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"},
        {"MORROWLAKE_LOG_LEVEL", "notice"},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    return environment;
}

// User plus system time of the process so far, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool registered(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find("Collectors registered.") != std::string::npos;
}

void BM_ApplicationIdle(benchmark::State& state) {
    BenchFolder folder("morrowlake-idle");
    testing::ApplicationProcess app(MORROWLAKE_APP_PATH, prepare(folder.path), folder.path / "app.log");
    auto stop = [&] {
        app.terminate();
        app.wait();
    };
    for (int turn = 0; turn < 300 && app.running() && !registered(folder.path / "app.log"); ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!registered(folder.path / "app.log")) {
        stop();
        state.SkipWithError("the application did not register its collectors; see its log");
        return;
    }
    // Past start-up's own work before the idle minute begins.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double perMinute = 0;
    for (auto _ : state) {
        double before = cpuSeconds(app.pid());
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        perMinute = (cpuSeconds(app.pid()) - before) * 60.0 / idleSeconds;
    }
    if (!app.running()) {
        state.SkipWithError("the application exited during the idle minute");
        return;
    }
    stop();
    state.counters["cpu_s_per_min"] = perMinute;
    std::printf("application idle: %.3f CPU s per minute (goal <= 0.3)\n", perMinute);
}
BENCHMARK(BM_ApplicationIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Resident memory of the process now, in MiB.
double residentMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Where it is afternoon now, whatever the machine's clock: the first of these zones whose
// local hour is between 13 and 18.
std::string afternoonZone() {
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Auckland", "Asia/Tokyo", "Asia/Kolkata", "Europe/Berlin",
                             "America/New_York", "America/Los_Angeles", "Pacific/Honolulu"}) {
        const Calendar calendar = Calendar::inTimeZone(zone);
        const Instant now = SystemClock().now();
        const int64_t hour = (unixSeconds(now) - LocalDay::range(now, calendar).start) / 3600;
        if (hour >= 13 && hour <= 18) return zone;
    }
    return "Pacific/Kiritimati";
}

// The heavy day moved onto today in `zone`, every row before a minute ago, and `finishedDays`
// whole heavy days before it, written into the application's own database.
size_t fillHeavyToday(const std::filesystem::path& data, const std::string& rootFolder, const std::string& zone,
                      int finishedDays = 0) {
    const Calendar calendar = Calendar::inTimeZone(zone);
    const int64_t now = unixSeconds(SystemClock().now()) - 60;
    const int64_t shift = LocalDay::range(SystemClock().now(), calendar).start - LocalDay::range(heavy::dayKey(0), heavy::calendar())->start;
    heavy::HeavyDay rows = heavy::heavyDay(0, rootFolder);
    heavy::HeavyDay today;
    for (Event& event : rows.events) {
        event.ts += shift;
        if (event.lastTs) *event.lastTs += shift;
        if (event.ts < now) today.events.push_back(std::move(event));
    }
    for (ChangeRow& row : rows.changes) {
        row.bucketTs += shift;
        if (row.bucketTs + 900 <= now) today.changes.push_back(std::move(row));
    }
    for (AgentWork& work : rows.work) {
        work.startTs += shift;
        if (work.endTs) *work.endTs += shift;
        work.lastTs += shift;
        if (work.lastTs < now) today.work.push_back(std::move(work));
    }
    std::optional<DatabaseKey> key = ContainerKeyFile(data).load();
    if (!key) return 0;
    auto database = Database::open(data / "morrowlake.sqlite", *key);
    heavy::store(*database, today);
    size_t stored = today.events.size() + today.changes.size() + today.work.size();
    // Whole heavy days on the days before today.
    const std::string todayKey = LocalDay::dayKey(SystemClock().now(), calendar);
    for (int back = 1; back <= finishedDays; ++back) {
        heavy::HeavyDay day = heavy::heavyDay(back, rootFolder);
        const int64_t moved = LocalDay::range(*LocalDay::dayKey(-back, todayKey, calendar), calendar)->start -
                              LocalDay::range(heavy::dayKey(back), heavy::calendar())->start;
        for (Event& event : day.events) {
            event.ts += moved;
            if (event.lastTs) *event.lastTs += moved;
        }
        for (ChangeRow& row : day.changes) row.bucketTs += moved;
        for (AgentWork& work : day.work) {
            work.startTs += moved;
            if (work.endTs) *work.endTs += moved;
            work.lastTs += moved;
        }
        heavy::store(*database, day);
        stored += day.events.size() + day.changes.size() + day.work.size();
    }
    return stored;
}

// A first start makes the database and its key; the heavy rows go in while it is stopped,
// under folders made for the heavy day's packages. Gives the rows written, or says in
// `failure` why there are none.
size_t startOnceAndFill(const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
                        const std::filesystem::path& log, const std::string& zone, int finishedDays, std::string& failure) {
    {
        testing::ApplicationProcess first(MORROWLAKE_APP_PATH, environment, log);
        for (int turn = 0; turn < 600 && first.running() && !registered(log); ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool started = registered(log);
        first.terminate();
        first.wait();
        if (!started) {
            failure = "the application did not register its collectors; see its log";
            return 0;
        }
    }
    const std::string roots = (folder / "watched").string();
    for (int r = 0; r < heavy::rootCount; ++r)
        for (int p = 0; p < heavy::packagesPerRoot; ++p)
            std::filesystem::create_directories(std::filesystem::path(roots) / ("root" + std::to_string(r)) / "code" / heavy::package(p));
    const size_t rows = fillHeavyToday(folder / "data", roots, zone, finishedDays);
    if (rows == 0) failure = "the application's database key was not found";
    return rows;
}

void BM_ApplicationIdleHeavyToday(benchmark::State& state) {
    BenchFolder folder("morrowlake-idle-heavy");
    std::map<std::string, std::string> environment = prepare(folder.path);
    const std::string zone = afternoonZone();
    environment["TZ"] = zone;
    const std::filesystem::path log = folder.path / "app.log";
    auto waitForRegistration = [&](testing::ApplicationProcess& app) {
        for (int turn = 0; turn < 600 && app.running() && !registered(log); ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return registered(log);
    };
    std::string failure;
    const size_t rows = startOnceAndFill(folder.path, environment, log, zone, 0, failure);
    if (rows == 0) {
        state.SkipWithError(failure.c_str());
        return;
    }

    testing::ApplicationProcess app(MORROWLAKE_APP_PATH, environment, log, {"--open-main"});
    auto stop = [&] {
        app.terminate();
        app.wait();
    };
    if (!waitForRegistration(app)) {
        stop();
        state.SkipWithError("the application did not register its collectors; see its log");
        return;
    }
    const char* chosen = std::getenv("MORROWLAKE_IDLE_MINUTES");
    const int minutes = std::max(1, chosen ? std::atoi(chosen) : 3);
    // Past start-up and the first build of the heavy today.
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::vector<double> perMinute;
    double resident = 0;
    for (auto _ : state) {
        for (int minute = 0; minute < minutes && app.running(); ++minute) {
            const double before = cpuSeconds(app.pid());
            std::this_thread::sleep_for(std::chrono::seconds(60));
            perMinute.push_back(cpuSeconds(app.pid()) - before);
            resident = residentMiB(app.pid());
            std::printf("minute %d: %.3f CPU s, %.1f MiB resident\n", minute + 1, perMinute.back(), resident);
            std::fflush(stdout);
        }
    }
    if (!app.running()) {
        state.SkipWithError("the application exited during the idle minutes");
        return;
    }
    stop();
    double total = 0;
    for (double seconds : perMinute) total += seconds;
    const double average = perMinute.empty() ? 0 : total / static_cast<double>(perMinute.size());
    state.counters["cpu_s_per_min"] = average;
    state.counters["resident_MiB"] = resident;
    state.counters["rows"] = static_cast<double>(rows);
    std::printf("heavy today (%zu rows, %s), window open: %.3f CPU s per minute over %zu minutes (goal <= 0.5), "
                "%.1f MiB resident %zu minutes after start (goal <= 200 after 15)\n",
                rows, zone.c_str(), average, perMinute.size(), resident, perMinute.size() + 1);
}
BENCHMARK(BM_ApplicationIdleHeavyToday)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Whether the log holds the Activity page's first snapshot with days in it.
bool contentApplied(const std::filesystem::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find("applied at revision") != std::string::npos && line.find(", 0 days with slices") == std::string::npos)
            return true;
    }
    return false;
}

void BM_StartToContentHeavy(benchmark::State& state) {
    constexpr int finishedDays = 5;
    BenchFolder folder("morrowlake-start-heavy");
    std::map<std::string, std::string> environment = prepare(folder.path);
    const std::string zone = afternoonZone();
    environment["TZ"] = zone;
    environment["MORROWLAKE_LOG_LEVEL"] = "info";
    const std::filesystem::path log = folder.path / "app.log";
    auto waitUntil = [&](testing::ApplicationProcess& app, auto&& done, int turns) {
        for (int turn = 0; turn < turns && app.running() && !done(); ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    std::string failure;
    const size_t rows = startOnceAndFill(folder.path, environment, log, zone, finishedDays, failure);
    if (rows == 0) {
        state.SkipWithError(failure.c_str());
        return;
    }
    // A run that derives and stores every day, as the application does in its first minutes;
    // its quit stores today.
    {
        testing::ApplicationProcess owner(MORROWLAKE_APP_PATH, environment, log, {"--open-main"});
        const bool shown = waitUntil(owner, [&] { return contentApplied(log); }, 60'000);
        std::this_thread::sleep_for(std::chrono::seconds(30));
        owner.terminate();
        owner.wait();
        if (!shown) {
            state.SkipWithError("the application never showed today's content; see its log");
            return;
        }
    }
    std::vector<double> starts;
    for (auto _ : state) {
        // The last run's log must not answer for this one.
        std::filesystem::remove(log);
        const auto begun = std::chrono::steady_clock::now();
        testing::ApplicationProcess app(MORROWLAKE_APP_PATH, environment, log, {"--open-main"});
        const bool shown = waitUntil(app, [&] { return contentApplied(log); }, 30'000);
        const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        app.terminate();
        app.wait();
        if (!shown) {
            state.SkipWithError("the application never showed today's content; see its log");
            return;
        }
        starts.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    std::optional<DatabaseKey> key = ContainerKeyFile(folder.path / "data").load();
    int64_t stored = 0;
    if (key) {
        auto database = Database::open(folder.path / "data" / "morrowlake.sqlite", *key);
        stored = database->read([](Connection& db) { return db.value<int64_t>("SELECT COUNT(*) FROM day_results").value_or(0); });
    }
    std::sort(starts.begin(), starts.end());
    state.counters["median_start_to_content_ms"] = starts.empty() ? 0 : starts[starts.size() / 2];
    state.counters["stored_day_results"] = static_cast<double>(stored);
    state.counters["rows"] = static_cast<double>(rows);
    std::printf("start to content over a heavy today and %d heavy days (%zu rows, %lld stored results):", finishedDays, rows,
                static_cast<long long>(stored));
    for (double ms : starts) std::printf(" %.0f ms", ms);
    std::printf(" (goal < 400)\n");
}
BENCHMARK(BM_StartToContentHeavy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace morrowlake

BENCHMARK_MAIN();
