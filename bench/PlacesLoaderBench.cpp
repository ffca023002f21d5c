// The places loader at a heavy user's volume.
// - `range` over 365 stored days (no raw rows left) for each tree kind and for all four in
//   turn (goal: well under 100 ms a kind).
// - `range(changes)` over 30 heavy days (50,000 change rows, 5,000 window rows a day), raw
//   rows against stored records: time and the peak resident memory the call adds (goal: the
//   raw peak near what one day's rows take, which is printed beside it).
//
// The heavy database is kept between runs under $MORROWLAKE_BENCH_CACHE (else
// ~/.cache/morrowlake-bench), with its random key beside it (owner-only).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchFolder.hpp"
#include "bench/StoredPlaces.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/PlacesLoader.hpp"

namespace {

using namespace morrowlake;

// Bump when the generated rows change, so old caches are rebuilt.
constexpr int fixtureVersion = 1;
constexpr int storedDays = 365;
constexpr int heavyDays = 30;
constexpr int changeRows = 50'000;
constexpr int windowRows = 5000;
constexpr int spanCount = 300;
constexpr const char* zone = "Europe/Berlin";

const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone(zone);
    return berlin;
}

std::string dayKey(int day) { return *LocalDay::dayKey(day, "2024-01-01", calendar()); }

struct Stores {
    std::shared_ptr<Database> database;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<EventStore> events;
    std::shared_ptr<ChangeStore> changes;
    std::shared_ptr<AgentWorkStore> agents;
    std::shared_ptr<DayPlacesStore> places;

    Stores(std::shared_ptr<Database> opened, int64_t now) : database(std::move(opened)) {
        clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(now)));
        events = std::make_shared<EventStore>(database, clock, calendar());
        changes = std::make_shared<ChangeStore>(database, calendar());
        agents = std::make_shared<AgentWorkStore>(database, calendar());
        places = std::make_shared<DayPlacesStore>(database, clock);
    }
    PlacesLoader loader() const {
        DayPlacesServices services;
        services.boundaries = [] { return ProjectBoundaries::none(); };
        services.mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent-home");
        services.locale = Locale{"en_US"};
        return PlacesLoader(events, changes, agents, places, clock, calendar(), PlaceRollup::Configuration::standard,
                            RootAvailability::all(), services);
    }
};

DayPlaces storedRecord(int day) { return bench::storedPlacesRecord(day, dayKey(day), calendar(), 10); }

// 365 stored records and no raw rows, in a temporary encrypted file.
struct StoredYear {
    BenchFolder folder{"morrowlake-places-loader-bench"};
    std::unique_ptr<Stores> stores;

    StoredYear() {
        stores = std::make_unique<Stores>(Database::open(folder.path / "stored.sqlite", DatabaseKey::random()),
                                          LocalDay::range(dayKey(storedDays), calendar())->end);
        for (int day = 0; day < storedDays; ++day) stores->places->store(storedRecord(day), dayKey(day));
    }
};

// Closed by main before exit: the engine's own exit handlers must run after the databases close.
std::unique_ptr<StoredYear>& storedYearSlot() {
    static std::unique_ptr<StoredYear> opened;
    return opened;
}

StoredYear& storedYear() {
    std::unique_ptr<StoredYear>& slot = storedYearSlot();
    if (!slot) slot = std::make_unique<StoredYear>();
    return *slot;
}

// range(0): the kind's index; 4 runs all four kinds in turn.
void BM_RangeOverStoredYear(benchmark::State& state) {
    PlacesLoader loader = storedYear().stores->loader();
    std::vector<PlaceTreeKind> kinds;
    if (state.range(0) == 4) kinds.assign(PlaceTreeKind::allCases().begin(), PlaceTreeKind::allCases().end());
    else kinds.push_back(PlaceTreeKind::allCases()[static_cast<size_t>(state.range(0))]);
    size_t rows = 0, missing = 0;
    for (auto _ : state) {
        for (PlaceTreeKind kind : kinds) {
            PlacesRange range = loader.range(kind, dayKey(0), dayKey(storedDays - 1));
            rows = range.places.rows.size();
            missing = range.missingDays.size();
            benchmark::DoNotOptimize(range);
        }
    }
    state.SetLabel(state.range(0) == 4 ? "all four" : std::string(kinds.front().rawValue()));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["missing_days"] = static_cast<double>(missing);
}
BENCHMARK(BM_RangeOverStoredYear)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

struct HeavyDay {
    std::vector<Event> events;
    std::vector<ChangeRow> changes;
};

HeavyDay heavyDay(int day) {
    const LocalDay::Range range = *LocalDay::range(dayKey(day), calendar());
    const int64_t morning = range.start + 8 * 3600;
    HeavyDay rows;
    for (int i = 0; i < spanCount; ++i) {
        const int64_t start = morning + i * 144;
        rows.events.push_back(Event{std::nullopt, start, EventKind::session, "session", std::string("active_start"),
                                    R"({"reason":"launch"})", std::nullopt, 1});
        rows.events.push_back(Event{std::nullopt, start + 100, EventKind::session, "session", std::string("active_end"),
                                    R"({"reason":"idle"})", std::nullopt, 1});
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + i * 8;
        nlohmann::json payload{{"app", "App " + std::to_string(i % 20)}, {"title", "Document " + std::to_string(i % 300)}};
        if (i % 3 == 0) payload["url"] = "https://site" + std::to_string(i % 40) + ".example.com/page";
        rows.events.push_back(Event{std::nullopt, ts, EventKind::window, "com.example.app" + std::to_string(i % 20),
                                    std::nullopt, payload.dump(), ts + 6, 1});
    }
    std::sort(rows.events.begin(), rows.events.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; });
    uint64_t state = 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(day);
    std::map<std::tuple<int64_t, std::string, std::string>, ChangeRow> merged;
    for (int i = 0; i < changeRows; ++i) {
        const uint64_t a = nextRandom(state), b = nextRandom(state);
        ChangeRow row;
        row.bucketTs = range.start + static_cast<int64_t>(a % 92) * 900;
        row.root = "/nonexistent/bench/root" + std::to_string(a % 3) + "/code";
        row.path = "pkg" + std::to_string(b % 50) + "/mod" + std::to_string((b >> 8) % 33) + "/file" +
                   std::to_string((b >> 16) % 12) + ".c";
        row.here = static_cast<int64_t>(1 + a % 5);
        row.away = static_cast<int64_t>(a % 3 == 0 ? 2 : 0);
        auto [it, inserted] = merged.try_emplace({row.bucketTs, row.root, row.path}, row);
        if (!inserted) {
            it->second.here += row.here;
            it->second.away += row.away;
        }
    }
    for (auto& [key, row] : merged) rows.changes.push_back(std::move(row));
    return rows;
}

// The cached heavy days with no records, and a second loader over the same days' records.
struct Heavy {
    std::unique_ptr<Stores> raw;
    BenchFolder folder{"morrowlake-places-loader-stored"};
    std::unique_ptr<Stores> stored;
};

std::unique_ptr<Heavy>& heavySlot() {
    static std::unique_ptr<Heavy> opened;
    return opened;
}

Heavy& heavy() {
    std::unique_ptr<Heavy>& slot = heavySlot();
    if (slot) return *slot;
    slot = std::make_unique<Heavy>();
    {
        Heavy& made = *slot;
        const std::filesystem::path cache = benchCacheFolder();
        const std::string stem = "places-loader-v" + std::to_string(fixtureVersion);
        const std::filesystem::path file = cache / (stem + ".sqlite"), keyFile = cache / (stem + ".key");
        std::optional<DatabaseKey> key = std::filesystem::exists(file) ? readBenchKey(keyFile) : std::nullopt;
        const bool fresh = !key;
        if (fresh) {
            for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
            key = DatabaseKey::random();
            AtomicFile::write(keyFile, key->hex(), 0600);
        }
        const int64_t now = LocalDay::range(dayKey(heavyDays), calendar())->end;
        made.raw = std::make_unique<Stores>(Database::open(file, *key), now);
        if (fresh) {
            for (int day = 0; day < heavyDays; ++day) {
                const HeavyDay rows = heavyDay(day);
                made.raw->database->write([&](Connection& db) {
                    for (const Event& e : rows.events) {
                        db.execute("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)",
                                   e.insertArguments());
                    }
                });
                made.raw->changes->record(rows.changes);
            }
        }
        made.stored = std::make_unique<Stores>(Database::open(made.folder.path / "stored.sqlite", DatabaseKey::random()), now);
        for (int day = 0; day < heavyDays; ++day) made.stored->places->store(storedRecord(day), dayKey(day));
    }
    return *slot;
}

// range(0): 0 raw rows, 1 stored records; the changes tree over the 30 days.
void BM_HeavyRange(benchmark::State& state) {
    Heavy& fixture = heavy();
    const bool raw = state.range(0) == 0;
    PlacesLoader loader = (raw ? fixture.raw : fixture.stored)->loader();
    // What one day's rows take when held, for comparison with the call's peak (counted, as
    // freed memory the allocator keeps would hide it from the resident set).
    int64_t oneDay = 0;
    {
        auto text = [](const std::string& value) { return static_cast<int64_t>(value.capacity() + 1); };
        for (const ChangeRow& row : fixture.raw->changes->changes(dayKey(10)))
            oneDay += static_cast<int64_t>(sizeof(ChangeRow)) + text(row.root) + text(row.path);
        for (const Event& event : fixture.raw->events->events(dayKey(10)))
            oneDay += static_cast<int64_t>(sizeof(Event)) + text(event.source) + text(event.key.value_or("")) +
                      text(event.payload.value_or(""));
    }
    int64_t added = 0;
    bool fromRaw = false;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t before = residentBytes("VmRSS:");
        resetPeakResident();
        state.ResumeTiming();
        PlacesRange range = loader.range(PlaceTreeKind::changes, dayKey(0), dayKey(heavyDays - 1));
        state.PauseTiming();
        added = std::max(added, residentBytes("VmHWM:") - before);
        fromRaw = range.fromRawRows;
        total = range.places.total.total();
        benchmark::DoNotOptimize(range);
        state.ResumeTiming();
    }
    state.SetLabel(raw ? "raw rows" : "stored records");
    state.counters["from_raw"] = fromRaw ? 1 : 0;
    state.counters["total"] = total;
    state.counters["peak_added_MB"] = static_cast<double>(added) / 1e6;
    state.counters["one_day_rows_MB"] = static_cast<double>(oneDay) / 1e6;
}
BENCHMARK(BM_HeavyRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    storedYearSlot().reset();
    heavySlot().reset();
    benchmark::Shutdown();
    return 0;
}
