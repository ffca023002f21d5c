// The period store at a year's volume.
// - A past 365-day period from stored records only (351 archives of about 300 slices, day
//   places and day rows): a cold load, then a warm one on the same store (goal: the warm load
//   well under 100 ms). Printed: both times, the days each rebuilt, the read's share of the
//   cold load, and the peak resident memory.
// - A week of raw rows that holds today: cold, warm within the same 30-second tick, and after
//   the tick (today rebuilt).
// - Seven heavy days (bench/HeavyDay.hpp), the last one today: the week cold, warm, after a
//   30-second tick with no new rows, and revisited after the last 30 days and after a year were
//   loaded on the same store (goals: warm and revisit < 50 ms, the tick < 5 ms rebuilding
//   nothing). Printed: the days each rebuilt and the day cache's size.
// - Those days with the finished ones' results stored: the first load of the week and of
//   yesterday on a new store, from the stored results and from the rows (goal < 300 ms).
// - Heavy today with a presence span left open (a start without its end, a heartbeat 5 s old):
//   the week and today alone ticked 30 s later with no new rows (goal < 5 ms), one new bucket
//   of change rows, and the tick after it. Printed: the days each rebuilt and folded forward.
// - The chart's render over those days: the week, the week after a tick, the last 30 days, and
//   both revisited on the same store.
// - The places grid alone: a quarter with unrolled day trees, a year of stored records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Presentation/ActivityPeriodStore.hpp"
#include "Core/Presentation/PlacesGridModel.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"
#include "bench/BenchFolder.hpp"
#include "bench/HeavyDay.hpp"

namespace {

using namespace morrowlake;
using Clock = std::chrono::steady_clock;

constexpr const char* zone = "Europe/Berlin";
constexpr int yearDays = 365;
constexpr int archivedDays = 351;
constexpr int slicesPerDay = 300;

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone(zone);
    return berlin;
}

std::string dayKey(int day, const char* first = "2025-01-01") { return *LocalDay::dayKey(day, first, calendar()); }
int64_t startOf(const std::string& day) { return LocalDay::range(day, calendar())->start; }
Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds of one load of `range` at `now`.
double timedLoad(ActivityPeriodStore& store, const RangeNavigation& range, Instant now) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(store.load(range, now));
    return millisecondsSince(start);
}

const char* const apps[] = {"Editor", "Terminal", "Browser", "Mail", "Chat", "Notes", "Calendar", "Music"};

std::vector<ActivitySlice> daySlices(const std::string& day, uint64_t& seed) {
    std::vector<ActivitySlice> slices;
    int64_t t = startOf(day) + 8 * 3600;
    for (int n = 0; n < slicesPerDay; ++n) {
        const uint64_t r = nextRandom(seed);
        ActivitySlice slice;
        slice.source = ActivitySlice::Source::focus;
        slice.start = t;
        slice.end = t + 30 + static_cast<int64_t>(r % 90);
        slice.app = apps[r % 8];
        slice.bundleID = "org.example." + slice.app;
        slice.detail = "Window " + std::to_string(r % 40);
        slices.push_back(std::move(slice));
        t = slices.back().end + 5;
    }
    return slices;
}

DayPlaces dayPlaces(const std::string& day, uint64_t& seed) {
    std::vector<DayPlaces::Place> rows;
    int64_t total = 0;
    for (int n = 0; n < 6; ++n) {
        const int64_t seconds = 600 + static_cast<int64_t>(nextRandom(seed) % 3000);
        rows.emplace_back(apps[n], std::vector<std::string>{apps[n], "Window " + std::to_string(n)},
                          DayPlaces::Place::Kind::place, seconds, 0, 0, 0, std::string(48, '2'),
                          std::vector<DayPlaces::Place::Member>{}, ChangeFlags(), 0);
        total += seconds;
    }
    DayPlaces places;
    places.date = day;
    places.attention = DayPlaces::Tree(std::move(rows), total, 0, 0);
    places.presence = {DayPlaces::Span(startOf(day) + 8 * 3600, startOf(day) + 17 * 3600, PresenceState::active,
                                       std::nullopt)};
    places.totals = DayPlaces::Totals(9 * 3600, 0, 0, 0, total, 0, 0);
    return places;
}

// One database with a past year of stored records only.
std::shared_ptr<Database> storedYear() {
    static std::shared_ptr<Database> database = [] {
        auto made = Database::openInMemory();
        uint64_t seed = 7;
        made->write([&](Connection& db) {
            for (int day = 0; day < yearDays; ++day) {
                const std::string key = dayKey(day);
                if (day < archivedDays)
                    db.execute("INSERT INTO activity_days (date, records_json) VALUES (?, ?)",
                               {key, ActivityArchive::encode(daySlices(key, seed))});
                db.execute("INSERT INTO day_places (date, schema, places_json) VALUES (?, 3, ?)",
                           {key, dayPlaces(key, seed).jsonString()});
                DayStats stats;
                stats.activeMinutes = 540;
                db.execute("INSERT INTO days (date, status, active_minutes, stats_json) VALUES (?, 'done', 540, ?)",
                           {key, stats.jsonString()});
            }
        });
        return made;
    }();
    return database;
}

DayPlacesBuilder::Services quietServices() {
    DayPlacesBuilder::Services services;
    services.boundaries = [] { return ProjectBoundaries::none(); };
    return services;
}

void BM_LoadStoredYear(benchmark::State& state) {
    std::shared_ptr<Database> database = storedYear();
    const RangeNavigation year = *RangeNavigation::make("2025-01-01", "2025-12-31", calendar());
    const Instant now = instant(startOf("2026-03-01") + 12 * 3600);
    double cold = 0, warm = 0, read = 0;
    size_t coldRebuilt = 0, warmRebuilt = 0;
    resetPeakResident();
    for (auto _ : state) {
        ActivityPeriodStore store(database, RootAvailability::all(), calendar(), quietServices());
        cold = timedLoad(store, year, now);
        coldRebuilt = store.lastRebuiltDays().size();
        warm = timedLoad(store, year, now);
        warmRebuilt = store.lastRebuiltDays().size();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ActivityPeriodInput::read(*database, year, now, RootAvailability::all(), true, calendar()));
        read = millisecondsSince(start);
    }
    state.counters["cold_ms"] = cold;
    state.counters["warm_ms"] = warm;
    state.counters["cold_days_rebuilt"] = static_cast<double>(coldRebuilt);
    state.counters["warm_days_rebuilt"] = static_cast<double>(warmRebuilt);
    state.counters["read_share_of_cold"] = cold > 0 ? read / cold : 0;
    state.counters["read_ms"] = read;
    state.counters["peak_rss_MB"] = static_cast<double>(residentBytes("VmHWM:")) / 1e6;
}
BENCHMARK(BM_LoadStoredYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A week of raw rows: window samples every 20 s through the working hours, change buckets,
// presence spans; today is its Sunday.
std::shared_ptr<Database> rawWeek() {
    static std::shared_ptr<Database> database = [] {
        auto made = Database::openInMemory();
        made->write([&](Connection& db) {
            for (int day = 0; day < 7; ++day) {
                const std::string key = dayKey(day, "2026-03-02");
                const int64_t from = startOf(key) + 9 * 3600, to = from + 8 * 3600;
                db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', "
                           "'active_start', '{\"reason\":\"launch\"}')",
                           {from});
                db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', "
                           "'active_end', '{\"reason\":\"idle\"}')",
                           {to});
                int n = 0;
                for (int64_t ts = from; ts < to; ts += 20, ++n) {
                    const std::string app = apps[(n / 45) % 8];
                    db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', ?, "
                               "?, ?, 1)",
                               {ts, "org.example." + app,
                                "{\"app\":\"" + app + "\",\"title\":\"Window " + std::to_string(n % 30) + "\"}", ts + 19});
                }
                for (int64_t bucket = from; bucket < to; bucket += 300)
                    db.execute("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/nonexistent/bench', ?, 2)",
                               {bucket, "src/module" + std::to_string(bucket / 300 % 25) + "/file.c"});
            }
        });
        return made;
    }();
    return database;
}

void BM_LoadRawWeek(benchmark::State& state) {
    std::shared_ptr<Database> database = rawWeek();
    const RangeNavigation week = *RangeNavigation::make(RangeMode::week, "2026-W10", calendar());
    const int64_t now = (startOf("2026-03-08") + 20 * 3600) / 30 * 30;
    double cold = 0, warm = 0, tick = 0;
    size_t tickRebuilt = 0;
    for (auto _ : state) {
        ActivityPeriodStore store(database, RootAvailability::all(), calendar(), quietServices());
        cold = timedLoad(store, week, instant(now));
        warm = timedLoad(store, week, instant(now + 10));
        tick = timedLoad(store, week, instant(now + 30));
        tickRebuilt = store.lastRebuiltDays().size();
    }
    state.counters["cold_ms"] = cold;
    state.counters["warm_ms"] = warm;
    state.counters["after_tick_ms"] = tick;
    state.counters["after_tick_days_rebuilt"] = static_cast<double>(tickRebuilt);
}
BENCHMARK(BM_LoadRawWeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::shared_ptr<Database> heavyWeek() {
    static std::shared_ptr<Database> database = [] {
        auto made = Database::openInMemory();
        for (int day = 0; day < 7; ++day) heavy::store(*made, heavy::heavyDay(day, "/nonexistent/bench"));
        return made;
    }();
    return database;
}

void BM_HeavyWeek(benchmark::State& state) {
    std::shared_ptr<Database> database = heavyWeek();
    const Calendar& berlin = heavy::calendar();
    const RangeNavigation week = *RangeNavigation::make(heavy::dayKey(0), heavy::dayKey(6), berlin);
    const RangeNavigation month = *RangeNavigation::make(heavy::dayKey(-23), heavy::dayKey(6), berlin);
    const RangeNavigation year = *RangeNavigation::make(heavy::dayKey(-358), heavy::dayKey(6), berlin);
    // Late in the evening: the heavy day's change buckets run to 23:00.
    const int64_t now = (LocalDay::range(heavy::dayKey(6), berlin)->start + 23 * 3600 + 1800) / 30 * 30;
    double cold = 0, warm = 0, tick = 0, afterMonth = 0, afterYear = 0, month_ms = 0;
    size_t tickRebuilt = 0, monthRebuilt = 0, yearRebuilt = 0;
    double cacheMB = 0;
    for (auto _ : state) {
        ActivityPeriodStore store(database, RootAvailability::all(), berlin, quietServices());
        cold = timedLoad(store, week, instant(now));
        warm = timedLoad(store, week, instant(now + 10));
        tick = timedLoad(store, week, instant(now + 30));
        tickRebuilt = store.lastRebuiltDays().size();
        month_ms = timedLoad(store, month, instant(now + 40));
        afterMonth = timedLoad(store, week, instant(now + 45));
        monthRebuilt = store.lastRebuiltDays().size();
        benchmark::DoNotOptimize(store.load(year, instant(now + 50)));
        afterYear = timedLoad(store, week, instant(now + 55));
        yearRebuilt = store.lastRebuiltDays().size();
        cacheMB = static_cast<double>(store.cachedBytes()) / 1e6;
    }
    state.counters["cold_ms"] = cold;
    state.counters["warm_ms"] = warm;
    state.counters["tick_ms"] = tick;
    state.counters["tick_days_rebuilt"] = static_cast<double>(tickRebuilt);
    state.counters["month_ms"] = month_ms;
    state.counters["revisit_after_month_ms"] = afterMonth;
    state.counters["revisit_after_month_rebuilt"] = static_cast<double>(monthRebuilt);
    state.counters["revisit_after_year_ms"] = afterYear;
    state.counters["revisit_after_year_rebuilt"] = static_cast<double>(yearRebuilt);
    state.counters["day_cache_MB"] = cacheMB;
    state.counters["peak_rss_MB"] = static_cast<double>(residentBytes("VmHWM:")) / 1e6;
}
BENCHMARK(BM_HeavyWeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same seven heavy days in a database of their own, the six finished ones stored by the
// owner's first load: the first load of the week and of yesterday on a new store (as after a
// start), from the stored results and, for comparison, derived from the rows as when none are
// stored. Printed: both times, the days each took from stored results, the owner's load that
// derived and stored them, and the stored result's size for a heavy day.
void BM_HeavyWeekStored(benchmark::State& state) {
    static std::shared_ptr<Database> database = [] {
        auto made = Database::openInMemory();
        for (int day = 0; day < 7; ++day) heavy::store(*made, heavy::heavyDay(day, "/nonexistent/bench"));
        return made;
    }();
    const Calendar& berlin = heavy::calendar();
    const RangeNavigation week = *RangeNavigation::make(heavy::dayKey(0), heavy::dayKey(6), berlin);
    const RangeNavigation yesterday = *RangeNavigation::make(heavy::dayKey(5), heavy::dayKey(5), berlin);
    const int64_t now = (LocalDay::range(heavy::dayKey(6), berlin)->start + 23 * 3600 + 1800) / 30 * 30;
    using StoredDays = ActivityPeriodStore::StoredDays;
    auto newStore = [&](StoredDays stored) {
        return std::make_unique<ActivityPeriodStore>(database, RootAvailability::all(), berlin, quietServices(),
                                                     ActivityPeriodStore::defaultCacheBytes, stored);
    };
    double owner = 0, storedWeek = 0, rawWeek = 0, storedDay = 0, rawDay = 0;
    size_t weekFromStored = 0, dayFromStored = 0;
    for (auto _ : state) {
        database->write([](Connection& db) { db.execute("DELETE FROM day_results"); });
        owner = timedLoad(*newStore(StoredDays::readAndStored), week, instant(now));
        auto reader = newStore(StoredDays::read);
        storedWeek = timedLoad(*reader, week, instant(now));
        weekFromStored = reader->lastStoredDays().size();
        rawWeek = timedLoad(*newStore(StoredDays::ignored), week, instant(now));
        auto dayReader = newStore(StoredDays::read);
        storedDay = timedLoad(*dayReader, yesterday, instant(now));
        dayFromStored = dayReader->lastStoredDays().size();
        rawDay = timedLoad(*newStore(StoredDays::ignored), yesterday, instant(now));
    }
    const double bytes = database->read([](Connection& db) {
        // Today's derivation has a row of its own: a finished day's size leaves it out.
        const std::optional<int64_t> average = db.value<int64_t>(
            "SELECT CAST(AVG(length(result)) AS INTEGER) FROM day_results WHERE date <> ?", {std::string(DayResultStore::todayDate)});
        return static_cast<double>(average.value_or(0));
    });
    state.counters["owner_derives_and_stores_ms"] = owner;
    state.counters["week_first_stored_ms"] = storedWeek;
    state.counters["week_first_stored_days"] = static_cast<double>(weekFromStored);
    state.counters["week_first_from_rows_ms"] = rawWeek;
    state.counters["yesterday_first_stored_ms"] = storedDay;
    state.counters["yesterday_first_stored_days"] = static_cast<double>(dayFromStored);
    state.counters["yesterday_first_from_rows_ms"] = rawDay;
    state.counters["stored_heavy_day_MB"] = bytes / 1e6;
}
BENCHMARK(BM_HeavyWeekStored)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void setHeartbeat(Database& database, int64_t ts) {
    database.write([&](Connection& db) {
        db.execute("INSERT OR REPLACE INTO collector_state (key, value) VALUES ('session.heartbeat', ?)",
                   {std::to_string(ts)});
    });
}

// The 20 trackers the heavy renders draw: a folder of the heavy day's and an app each.
std::vector<ActivityTracker> heavyTrackers() {
    std::vector<ActivityTracker> trackers;
    for (int t = 0; t < 20; ++t) {
        trackers.emplace_back(ActivityTracker::makeID(), "Tracker " + std::to_string(t),
                              std::vector<TrackerEntry>{{TrackerEntry::Kind::folder, "/nonexistent/bench/root" +
                                                             std::to_string(t % 2) + "/code/" + heavy::package(t),
                                                         heavy::package(t)},
                                                        {TrackerEntry::Kind::app, "com.example.app" + std::to_string(t), "App"}});
    }
    return trackers;
}

void BM_HeavyTodayOpen(benchmark::State& state) {
    const Calendar& berlin = heavy::calendar();
    const RangeNavigation week = *RangeNavigation::make(heavy::dayKey(0), heavy::dayKey(6), berlin);
    const RangeNavigation today = *RangeNavigation::make(heavy::dayKey(6), heavy::dayKey(6), berlin);
    const int64_t now = (LocalDay::range(heavy::dayKey(6), berlin)->start + 23 * 3600 + 1800) / 30 * 30 + 5;
    const std::vector<ActivityTracker> trackers = heavyTrackers();
    auto render = [&](const std::shared_ptr<const ActivityPeriodStore::Snapshot>& snapshot, int64_t at) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ActivityTimeline::build(snapshot->records, week, trackers, 1000, instant(at), berlin));
        return millisecondsSince(start);
    };
    double weekTick = 0, todayTick = 0, newBucket = 0, afterBucket = 0, renderAfterTick = 0, renderAgain = 0;
    size_t weekRebuilt = 0, weekFolded = 0, todayFolded = 0, bucketFolded = 0, afterFolded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = Database::openInMemory();
        for (int day = 0; day < 7; ++day) heavy::store(*database, heavy::heavyDay(day, "/nonexistent/bench"));
        database->write([&](Connection& db) {
            db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', "
                       "'active_start', '{\"reason\":\"launch\"}')",
                       {now - 600});
        });
        setHeartbeat(*database, now - 5);
        ActivityPeriodStore store(database, RootAvailability::all(), berlin, quietServices());
        render(store.load(week, instant(now)), now + 1);
        state.ResumeTiming();

        setHeartbeat(*database, now + 25);
        weekTick = timedLoad(store, week, instant(now + 30));
        weekRebuilt = store.lastRebuiltDays().size();
        weekFolded = store.lastFoldedDays().size();
        // The chart drawn again over the folded today, then once more with nothing new.
        std::shared_ptr<const ActivityPeriodStore::Snapshot> ticked = store.load(week, instant(now + 30));
        renderAfterTick = render(ticked, now + 31);
        renderAgain = render(ticked, now + 32);

        // A build's worth of changes in the bucket just begun.
        const int64_t bucket = (now + 60) / 900 * 900;
        database->write([&](Connection& db) {
            for (int i = 0; i < 500; ++i)
                db.execute("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/nonexistent/bench/root0/code', ?, 1)",
                           {bucket, heavy::package(i % 40) + "/" + heavy::module(i % 25) + "/new" + std::to_string(i) + ".c"});
        });
        setHeartbeat(*database, now + 55);
        newBucket = timedLoad(store, week, instant(now + 60));
        bucketFolded = store.lastFoldedDays().size();
        setHeartbeat(*database, now + 85);
        afterBucket = timedLoad(store, week, instant(now + 90));
        afterFolded = store.lastFoldedDays().size();

        // Today alone, as the page opens on it: its own period, the same day.
        benchmark::DoNotOptimize(store.load(today, instant(now + 95)));
        setHeartbeat(*database, now + 115);
        todayTick = timedLoad(store, today, instant(now + 120));
        todayFolded = store.lastFoldedDays().size();
    }
    state.counters["week_tick_ms"] = weekTick;
    state.counters["week_tick_rebuilt"] = static_cast<double>(weekRebuilt);
    state.counters["week_tick_folded"] = static_cast<double>(weekFolded);
    state.counters["today_tick_ms"] = todayTick;
    state.counters["today_tick_folded"] = static_cast<double>(todayFolded);
    state.counters["new_bucket_ms"] = newBucket;
    state.counters["new_bucket_folded"] = static_cast<double>(bucketFolded);
    state.counters["tick_after_bucket_ms"] = afterBucket;
    state.counters["tick_after_bucket_folded"] = static_cast<double>(afterFolded);
    state.counters["week_render_after_tick_ms"] = renderAfterTick;
    state.counters["week_render_again_ms"] = renderAgain;
}
BENCHMARK(BM_HeavyTodayOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The chart's render over the store's days of the heavy week and month (20 trackers), as the
// page draws them at 1,000 points: the week first, again after a tick that rebuilt today,
// the last 30 days, then both revisited; and the week's days' bytes before and after the renders.
void BM_HeavyRender(benchmark::State& state) {
    std::shared_ptr<Database> database = heavyWeek();
    const Calendar& berlin = heavy::calendar();
    const RangeNavigation week = *RangeNavigation::make(heavy::dayKey(0), heavy::dayKey(6), berlin);
    const RangeNavigation month = *RangeNavigation::make(heavy::dayKey(-23), heavy::dayKey(6), berlin);
    const int64_t now = (LocalDay::range(heavy::dayKey(6), berlin)->start + 23 * 3600 + 1800) / 30 * 30;
    const std::vector<ActivityTracker> trackers = heavyTrackers();
    auto render = [&](const std::shared_ptr<const ActivityPeriodStore::Snapshot>& snapshot, const RangeNavigation& range,
                      int64_t at) {
        const auto start = Clock::now();
        ActivityTimeline timeline = ActivityTimeline::build(snapshot->records, range, trackers, 1000, instant(at), berlin);
        benchmark::DoNotOptimize(timeline);
        return millisecondsSince(start);
    };
    // What the days hold: their packed slices, then with what the renders kept of their lanes.
    auto bytesOf = [](const std::shared_ptr<const ActivityPeriodStore::Snapshot>& snapshot) {
        size_t bytes = 0;
        for (const auto& [key, day] : snapshot->records) bytes += day ? day->approximateBytes() : 0;
        return static_cast<double>(bytes) / 1e6;
    };
    double weekFirst = 0, weekTick = 0, monthFirst = 0, weekRevisit = 0, monthRevisit = 0;
    double packedMB = 0, keptMB = 0;
    for (auto _ : state) {
        ActivityPeriodStore store(database, RootAvailability::all(), berlin, quietServices());
        std::shared_ptr<const ActivityPeriodStore::Snapshot> first = store.load(week, instant(now));
        packedMB = bytesOf(first);
        weekFirst = render(first, week, now);
        weekTick = render(store.load(week, instant(now + 30)), week, now + 30);
        monthFirst = render(store.load(month, instant(now + 40)), month, now + 40);
        weekRevisit = render(store.load(week, instant(now + 45)), week, now + 45);
        monthRevisit = render(store.load(month, instant(now + 50)), month, now + 50);
        keptMB = bytesOf(first);
    }
    state.counters["week_days_MB"] = packedMB;
    state.counters["week_days_after_renders_MB"] = keptMB;
    state.counters["week_first_ms"] = weekFirst;
    state.counters["week_after_tick_ms"] = weekTick;
    state.counters["month_first_ms"] = monthFirst;
    state.counters["week_revisit_ms"] = weekRevisit;
    state.counters["month_revisit_ms"] = monthRevisit;
}
BENCHMARK(BM_HeavyRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_GridQuarterWithTrees(benchmark::State& state) {
    const RangeNavigation quarter = *RangeNavigation::make(RangeMode::quarter, "2026-W13", calendar());
    std::map<std::string, DayPlaces> places;
    std::map<std::string, DayPlacesBuilder::Trees> dayTrees;
    DayPlacesBuilder::Trees period;
    uint64_t seed = 11;
    for (const std::string& key : quarter.dayKeys(calendar())) {
        DayPlacesBuilder::Trees trees;
        for (int n = 0; n < 400; ++n) {
            const uint64_t r = nextRandom(seed);
            trees.changes.add({"code", "pkg" + std::to_string(r % 30), "src" + std::to_string(r % 7),
                               "file" + std::to_string(r % 200) + ".c"},
                              PlaceWeight(static_cast<double>(1 + r % 4), static_cast<double>(r % 2), 0));
            trees.attention.add({apps[r % 8], "Window " + std::to_string(r % 50)}, PlaceWeight(60, 0, 0));
        }
        DayPlaces stored = dayPlaces(key, seed);
        stored.changes = DayPlacesBuilder::tree(trees.changes, PlaceRollup::Configuration::standard, {}, 96);
        stored.attention = DayPlacesBuilder::tree(trees.attention, PlaceRollup::Configuration::standard, {}, 96);
        places[key] = std::move(stored);
        period.merge(trees);
        dayTrees.emplace(key, std::move(trees));
    }
    std::map<std::string, const DayPlacesBuilder::Trees*> pointers;
    for (const auto& [key, trees] : dayTrees) pointers[key] = &trees;
    const Instant now = instant(startOf("2026-03-29") + 12 * 3600);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlacesGridModel::build(quarter, places, {}, period, pointers, {}, {},
                                                        PlaceRollup::Configuration::standard, now, calendar()));
    }
}
BENCHMARK(BM_GridQuarterWithTrees)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridStoredYear(benchmark::State& state) {
    const RangeNavigation year = *RangeNavigation::make("2025-01-01", "2025-12-31", calendar());
    std::map<std::string, DayPlaces> places;
    uint64_t seed = 13;
    for (int day = 0; day < yearDays; ++day) places[dayKey(day)] = dayPlaces(dayKey(day), seed);
    const Instant now = instant(startOf("2026-03-01") + 12 * 3600);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlacesGridModel::build(year, places, {}, std::nullopt, {}, {}, {},
                                                        PlaceRollup::Configuration::standard, now, calendar()));
    }
}
BENCHMARK(BM_GridStoredYear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
