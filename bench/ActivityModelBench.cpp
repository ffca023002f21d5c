// The activity model's last 30 days at width 552: 29 finished days kept as maintenance keeps
// them (archived slices, a places record and a day row each) and a heavy today from raw rows
// (bench/HeavyDay.hpp), through the real page loader, period store and render.
// - cold: a new model loads and renders the period;
// - refresh: one new change bucket today, then the same selection again (today rebuilt, a
//   new revision, a render);
// - hit: the same selection with nothing new (the stored snapshot, a render cache hit).
// Printed per phase: the jobs' time on the pools and the main thread's own CPU time while the
// phase ran. Goal: the main thread under 2 ms in each.
// - every period over a heavy fill: eight weeks of stored finished days with six heavy raw days
//   among them (today, 1, 3, 5, 6 and 20 days ago), as the page shows them after a start: each
//   period's first load and render on a new model (a new process), then each revisited (warm).
//   Run three times: before the finished heavy days have stored records, after the night's
//   backlog stored them, and after that with today's derivation stored as the application
//   leaves it. Goals: first < 300 ms, warm < 50 ms. Each first also prints its page load alone
//   (the rest is mostly its render). The third run also prints one store of heavy today's
//   derivation: its bytes, the encoding, the write and the decoding.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "bench/BenchFolder.hpp"
#include "bench/HeavyDay.hpp"
#include "bench/StoredPlaces.hpp"
#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Activity/ActivityHistoryStore.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Presentation/ActivityPeriodStore.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Places/DayPlacesJob.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Events/EventStore.hpp"

namespace {

using namespace morrowlake;
using namespace morrowlake::heavy;
using Steady = std::chrono::steady_clock;

constexpr int finishedDays = 29;
constexpr int todayIndex = finishedDays;  // day 29 after the heavy days' first key
constexpr double width = 552;

double mainThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A finished working day as its archive holds it: apps with their windows, sites and
// documents in projects, agent runs and change buckets, about 400 slices. As the slicer cuts
// them, every span ends by the day's end.
std::vector<ActivitySlice> finishedDaySlices(int day) {
    const LocalDay::Range range = *LocalDay::range(dayKey(day), calendar());
    std::vector<ActivitySlice> slices;
    int64_t t = range.start + 8 * 3600;
    for (int n = 0; n < 300 && t < range.end; ++n) {
        ActivitySlice slice;
        slice.source = ActivitySlice::Source::focus;
        slice.start = t;
        slice.end = std::min(t + 60 + (n * 37 + day) % 240, range.end);
        slice.app = "App " + std::to_string((n + day) % 20);
        slice.bundleID = "com.example.app" + std::to_string((n + day) % 20);
        slice.detail = "Document " + std::to_string(n % 60);
        if (n % 3 == 0) slice.website = "site" + std::to_string(n % 12) + ".example";
        if (n % 4 == 0) slice.project = "/code/" + package(n % packagesPerRoot);
        slices.push_back(std::move(slice));
        t = slices.back().end + 20;
    }
    for (int n = 0; n < 40; ++n) {
        ActivitySlice agent;
        agent.source = ActivitySlice::Source::agent;
        agent.start = range.start + 9 * 3600 + n * 600;
        agent.end = agent.start + 480;
        agent.app = n % 2 ? "claude" : "codex";
        agent.project = "/code/" + package(n % 10);
        slices.push_back(std::move(agent));
    }
    for (int n = 0; n < 60; ++n) {
        ActivitySlice change;
        change.source = ActivitySlice::Source::changes;
        change.start = change.end = range.start + 8 * 3600 + n * 900;
        change.changes = 1 + n % 7;
        change.path = "/code/" + package(n % packagesPerRoot) + "/" + module(n % modulesPerPackage);
        change.project = "/code/" + package(n % packagesPerRoot);
        slices.push_back(std::move(change));
    }
    return slices;
}

// The pools' share, summed by the timing wrappers around the live jobs.
struct JobTimes {
    std::atomic<int64_t> microseconds{0};
    std::atomic<int64_t> loadMicroseconds{0};  // of them, the page loads'
};

// Wraps a pool job so its time on the pool is added up.
template <typename Job>
auto timed(std::shared_ptr<JobTimes> jobs, Job job, bool load = false) {
    return [jobs, job, load](const auto&... arguments) {
        const auto start = Steady::now();
        auto result = job(arguments...);
        const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start).count();
        jobs->microseconds += took;
        if (load) jobs->loadMicroseconds += took;
        return result;
    };
}

struct ModelFixture {
    DiskFixture disk{"morrowlake-activity-model-bench"};
    std::shared_ptr<Database> database;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<ServiceThreads> threads = std::make_shared<ServiceThreads>(2, 2);
    int64_t nextBucket = 0;

    ModelFixture() : ModelFixture(todayIndex, [](int) { return false; }) {
        store(*database, heavyDay(todayIndex, disk.folder.path.string()));
        nextBucket = LocalDay::range(dayKey(todayIndex), calendar())->start + 17 * 3600;
    }

    // Every day before `lastDay` stored as maintenance keeps it, but those `raw` leaves out.
    template <typename Raw>
    ModelFixture(int lastDay, Raw raw) {
        database = Database::open(disk.folder.path / "bench.sqlite", std::nullopt);
        const std::string today = dayKey(lastDay);
        clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(LocalDay::range(today, calendar())->start + 18 * 3600)));
        database->write([&](Connection& db) {
            for (int day = 0; day < lastDay; ++day) {
                if (raw(day)) continue;
                const std::string key = dayKey(day);
                db.execute("INSERT INTO activity_days (date, records_json) VALUES (?, ?)",
                           {key, ActivityArchive::encode(finishedDaySlices(day))});
                db.execute("INSERT INTO day_places (date, schema, places_json, updated_at) VALUES (?, 3, ?, 0)",
                           {key, bench::storedPlacesRecord(day, key, calendar(), 4).jsonString()});
                DayStats stats;
                stats.activeMinutes = 420;
                db.execute("INSERT INTO days (date, status, active_minutes, stats_json) VALUES (?, 'done', 420, ?)",
                           {key, stats.jsonString()});
            }
        });
    }

    // The live page loader and render, timed, on the fixture's pools and mount table.
    std::unique_ptr<ActivityModel> model(const std::shared_ptr<JobTimes>& jobs, const FeatureStores& stores) const {
        ActivityModel::Services services;
        services.clock = clock;
        services.stores = [stores]() -> std::optional<FeatureStores> { return stores; };
        auto pools = threads;
        services.loads = [pools] { return pools->blocking(); };
        services.renders = [pools] { return pools->executor(); };
        auto mounts = disk.mounts;
        services.makePeriodStore = [mounts, pools](std::shared_ptr<Database> opened) {
            DayPlacesBuilder::Services places;
            places.mounts = mounts;
            // As the application's: the workers help a load take its stored days.
            return std::make_shared<ActivityPeriodStore>(std::move(opened), RootAvailability::all(), calendar(), places,
                                                         ActivityPeriodStore::defaultCacheBytes,
                                                         ActivityPeriodStore::StoredDays::read, pools->executor());
        };
        services.loadPage = timed(jobs, [clock = clock](const FeatureStores& stores, const HistoryRange& selection,
                                                        const std::shared_ptr<ActivityPeriodStore>& periodStore,
                                                        const std::function<bool()>& isCancelled) {
            return ActivityPageLoader::load(stores, selection, *periodStore, *clock, isCancelled);
        }, true);
        services.render = timed(jobs, ActivityModel::liveRender(clock));
        return std::make_unique<ActivityModel>(std::move(services));
    }

    // One more change bucket today, a minute after the last.
    void addBucket() {
        nextBucket += 60;
        database->write([&](Connection& db) {
            db.execute("INSERT INTO changes (bucket_ts, root, path, here, away) VALUES (?, ?, 'pkg0/mod0/new.c', 1, 0)",
                       {nextBucket, disk.folder.path.string() + "/root0/code"});
        });
        clock->advance(std::chrono::seconds(60));
    }
};

// Eight weeks of finished days kept as maintenance keeps them, six of them heavy and still raw,
// the last heavy one today.
struct HeavyFillFixture : ModelFixture {
    static constexpr int fillDays = 56;
    static constexpr int fillToday = fillDays;
    static inline const std::set<int> heavyOffsets = {0, 1, 3, 5, 6, 20};

    HeavyFillFixture() : ModelFixture(fillToday, [](int day) { return heavyOffsets.count(fillToday - day) > 0; }) {
        for (int offset : heavyOffsets) {
            HeavyDay rows = heavyDay(fillToday - offset, disk.folder.path.string());
            // Today's rows stop an hour before the clock, as a working afternoon's would.
            if (offset == 0) {
                const int64_t cut = unixSeconds(clock->now()) - 3600;
                std::erase_if(rows.events, [&](const Event& e) { return e.ts >= cut; });
                std::erase_if(rows.changes, [&](const ChangeRow& c) { return c.bucketTs >= cut; });
                std::erase_if(rows.work, [&](const AgentWork& w) { return w.startTs >= cut; });
            }
            // Each day's agent intervals keep ids of their own.
            for (AgentWork& work : rows.work) work.id = *work.id + (fillToday - offset) * 1000;
            store(*database, rows);
        }
    }

    // What the backlog step stores for the finished heavy days: statistics, places and archives.
    void storeFinishedDays() {
        auto events = std::make_shared<EventStore>(database, clock, calendar());
        auto changes = std::make_shared<ChangeStore>(database, calendar());
        auto agents = std::make_shared<AgentWorkStore>(database, calendar());
        DayStatsJob(events, changes, std::make_shared<DayStore>(database, clock), clock, calendar()).backfill();
        DayPlacesJob(events, changes, agents, std::make_shared<DayPlacesStore>(database, clock), clock, calendar()).backfill();
        ActivityHistoryStore(database, events, calendar()).backfill(clock->now(), [] { return true; });
        // As the model's period store counts roots and reads mounts, so its loads take what is stored.
        DayPlacesBuilder::Services places;
        places.mounts = disk.mounts;
        DayResultStore::backfill(*database, clock->now(), RootAvailability::all(), calendar(), places, [] { return true; });
    }

    // What the application's period store stores of today as it builds it from its rows.
    void storeToday() {
        DayPlacesBuilder::Services places;
        places.mounts = disk.mounts;
        const std::string today = LocalDay::dayKey(clock->now(), calendar());
        ActivityPeriodStore owner(database, RootAvailability::all(), calendar(), places,
                                  ActivityPeriodStore::defaultCacheBytes, ActivityPeriodStore::StoredDays::readAndStored);
        owner.load(*RangeNavigation::make(today, today, calendar()), clock->now());
    }

    struct TodayStore {
        double megabytes = 0, encodeMilliseconds = 0, writeMilliseconds = 0, decodeMilliseconds = 0;
    };
    // One store of today's derivation as stored: its encoding, its write and its decoding.
    TodayStore measureTodayStore() {
        TodayStore measured;
        const std::optional<DayResultStore::Record> record =
            database->read([](Connection& db) { return DayResultStore::readToday(db); });
        if (!record) return measured;
        measured.megabytes = static_cast<double>(record->bytes.size()) / 1e6;
        auto started = Steady::now();
        const DayResultStore::Today today = DayResultStore::decodeToday(record->bytes);
        measured.decodeMilliseconds = std::chrono::duration<double, std::milli>(Steady::now() - started).count();
        started = Steady::now();
        const std::string bytes = DayResultStore::encodeToday(today);
        measured.encodeMilliseconds = std::chrono::duration<double, std::milli>(Steady::now() - started).count();
        started = Steady::now();
        database->write([&](Connection& db) { DayResultStore::write(db, DayResultStore::todayDate, record->key, bytes); });
        measured.writeMilliseconds = std::chrono::duration<double, std::milli>(Steady::now() - started).count();
        return measured;
    }
};

// Closed by main before exit: the engine's own exit handlers must run after the database closes.
std::unique_ptr<ModelFixture>& modelFixture() {
    static std::unique_ptr<ModelFixture> made;
    if (!made) made = std::make_unique<ModelFixture>();
    return made;
}

struct Phase {
    double mainMilliseconds = 0;
    double workerMilliseconds = 0;
};

// Asks the model for Last 30 days again (a new refresh tick, as the application's tick does)
// and runs the load and its render to their end on this thread's loop.
Phase timedLoad(ActivityModel& model, JobTimes& jobs, HistoryRangePreset preset = HistoryRangePreset::last30Days) {
    const int64_t workerBefore = jobs.microseconds;
    const double mainBefore = mainThreadMilliseconds();
    const ActivityModel::Presentation before = model.presentation;
    ActivityModel::Upkeep upkeep = model.upkeep;
    upkeep.ready = true;
    ++upkeep.refreshTick;
    model.upkeep = upkeep;
    model.showPeriod(HistoryRange(preset));
    model.setOnScreen(true);
    while (model.isLoading.get()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A load whose snapshot moved renders at once; an equal one renders nothing.
    const auto deadline = Steady::now() + std::chrono::seconds(2);
    while (model.presentation.get() == before && Steady::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Phase phase;
    phase.mainMilliseconds = mainThreadMilliseconds() - mainBefore;
    phase.workerMilliseconds = static_cast<double>(jobs.microseconds - workerBefore) / 1e3;
    return phase;
}

void BM_Last30Days(benchmark::State& state) {
    ModelFixture& fixture = *modelFixture();
    const FeatureStores stores(fixture.database, std::make_shared<EventStore>(fixture.database, fixture.clock, calendar()));
    Phase cold, refresh, hit;
    size_t lanes = 0;
    for (auto _ : state) {
        auto jobs = std::make_shared<JobTimes>();
        std::unique_ptr<ActivityModel> model = fixture.model(jobs, stores);
        model->setWidth(width);
        cold = timedLoad(*model, *jobs);
        fixture.addBucket();
        refresh = timedLoad(*model, *jobs);
        hit = timedLoad(*model, *jobs);
        lanes = model->timeline.get() ? model->timeline.get()->lanes.size() : 0;
    }
    state.counters["cold_main_ms"] = cold.mainMilliseconds;
    state.counters["cold_worker_ms"] = cold.workerMilliseconds;
    state.counters["refresh_main_ms"] = refresh.mainMilliseconds;
    state.counters["refresh_worker_ms"] = refresh.workerMilliseconds;
    state.counters["hit_main_ms"] = hit.mainMilliseconds;
    state.counters["hit_worker_ms"] = hit.workerMilliseconds;
    state.counters["lanes"] = static_cast<double>(lanes);
}
BENCHMARK(BM_Last30Days)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EveryPeriodHeavyFill(benchmark::State& state) {
    const bool stored = state.range(0) != 0, todayStored = state.range(0) == 2;
    auto fixture = std::make_unique<HeavyFillFixture>();
    if (stored) fixture->storeFinishedDays();
    if (todayStored) fixture->storeToday();
    const FeatureStores stores(fixture->database, std::make_shared<EventStore>(fixture->database, fixture->clock, calendar()));
    const std::vector<std::pair<const char*, HistoryRangePreset>> periods = {
        {"today", HistoryRangePreset::today},         {"yesterday", HistoryRangePreset::yesterday},
        {"week", HistoryRangePreset::last7Days},      {"month", HistoryRangePreset::last30Days},
        {"year", HistoryRangePreset::thisYear},
    };
    std::map<std::string, double> first, firstLoad, warm;
    for (auto _ : state) {
        auto jobs = std::make_shared<JobTimes>();
        std::unique_ptr<ActivityModel> model = fixture->model(jobs, stores);
        model->setWidth(width);
        for (const auto& [name, preset] : periods) {
            const auto started = Steady::now();
            const int64_t loadBefore = jobs->loadMicroseconds;
            timedLoad(*model, *jobs, preset);
            first[name] = std::chrono::duration<double, std::milli>(Steady::now() - started).count();
            firstLoad[name] = static_cast<double>(jobs->loadMicroseconds - loadBefore) / 1e3;
        }
        for (const auto& [name, preset] : periods) {
            const auto started = Steady::now();
            timedLoad(*model, *jobs, preset);
            warm[name] = std::chrono::duration<double, std::milli>(Steady::now() - started).count();
        }
    }
    state.counters["rss_MB"] = static_cast<double>(residentBytes("VmRSS:")) / 1e6;
    for (const auto& [name, ms] : first) state.counters[name + "_first_ms"] = ms;
    // Of the first, the page load's own time (the rest is mostly the render).
    for (const auto& [name, ms] : firstLoad) state.counters[name + "_first_load_ms"] = ms;
    for (const auto& [name, ms] : warm) state.counters[name + "_warm_ms"] = ms;
    if (todayStored) {
        const HeavyFillFixture::TodayStore store = fixture->measureTodayStore();
        state.counters["today_store_MB"] = store.megabytes;
        state.counters["today_encode_ms"] = store.encodeMilliseconds;
        state.counters["today_write_ms"] = store.writeMilliseconds;
        state.counters["today_decode_ms"] = store.decodeMilliseconds;
    }
}
BENCHMARK(BM_EveryPeriodHeavyFill)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The model cuts days in the process's zone; the heavy days are Berlin's.
    ::setenv("TZ", "Europe/Berlin", 1);
    int qtArgc = 1;
    char name[] = "ActivityModelBench";
    char* qtArgv[] = {name, nullptr};
    QCoreApplication application(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    modelFixture().reset();
    benchmark::Shutdown();
    return 0;
}
