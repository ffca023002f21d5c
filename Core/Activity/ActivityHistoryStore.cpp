#include "Core/Activity/ActivityHistoryStore.hpp"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/WiFiHistory.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Places/PlacesLoader.hpp"
#include "Core/Places/ProjectBoundaries.hpp"

namespace morrowlake {

namespace {

// Texts first; the raw tables give instants, made day keys here with our calendar rather
// than SQLite's idea of local time.
constexpr const char* earliestStoredSQL =
    "SELECT MIN(day) FROM (\n"
    "SELECT MIN(date) AS day FROM day_places UNION ALL SELECT MIN(date) FROM activity_days\n"
    "UNION ALL SELECT MIN(date) FROM days WHERE stats_json IS NOT NULL OR active_minutes > 0)";
constexpr const char* agentSpansSQL =
    "SELECT start_ts, COALESCE(end_ts, last_ts, start_ts) AS finish FROM agent_work";
constexpr const char* archivedDaysSQL = "SELECT date FROM activity_days";
constexpr const char* storedFingerprintsSQL =
    "SELECT date, fingerprint FROM activity_days WHERE fingerprint IS NOT NULL";
constexpr const char* archivesInRangeSQL =
    "SELECT date, records_json FROM activity_days WHERE date >= ? AND date <= ?";
constexpr const char* allArchivesSQL = "SELECT date, records_json FROM activity_days";

void testCancellation(const std::function<bool()>& isCancelled) {
    if (isCancelled && isCancelled()) throw CancellationError();
}

// Distinct contexts keyed by their JSON, since slices have no ordering of their own.
void addContext(std::map<std::string, ActivitySlice>& contexts, const ActivitySlice& slice) {
    ActivitySlice context = slice.context();
    std::string key = nlohmann::json(context).dump();
    contexts.emplace(std::move(key), std::move(context));
}

}  // namespace

ActivityHistoryStore::ActivityHistoryStore(std::shared_ptr<Database> database, std::shared_ptr<EventStore> events,
                                           Calendar calendar, std::shared_ptr<DerivedDays> derived)
    : database_(std::move(database)),
      events_(std::move(events)),
      calendar_(std::move(calendar)),
      derived_(std::move(derived)) {}

std::string ActivityHistoryStore::encodeFingerprint(const DayFingerprint& fingerprint) {
    try {
        // nlohmann objects keep their keys sorted: "e", "h", "s", "t".
        return std::string(fingerprintPrefix) + nlohmann::json(fingerprint).dump();
    } catch (...) {
        Log::store().failure("A day fingerprint did not encode", std::current_exception());
        return fingerprintPrefix;
    }
}

std::optional<std::string> ActivityHistoryStore::earliestDay() {
    std::lock_guard lock(mutex_);
    const std::string eventsSQL = "SELECT MIN(ts) FROM events WHERE " + EventKind::supportedSQL();
    return database_->read([&](Connection& db) -> std::optional<std::string> {
        std::optional<std::string> earliest = db.value<std::string>(earliestStoredSQL);
        std::optional<int64_t> first;
        for (const std::string& sql : {eventsSQL, std::string("SELECT MIN(bucket_ts) FROM changes"),
                                       std::string("SELECT MIN(start_ts) FROM agent_work")}) {
            if (std::optional<int64_t> ts = db.value<int64_t>(sql)) first = first ? std::min(*first, *ts) : *ts;
        }
        if (first) {
            std::string key = LocalDay::dayKey(instantFromUnixSeconds(static_cast<double>(*first)), calendar_);
            if (!earliest || key < *earliest) earliest = std::move(key);
        }
        return earliest;
    });
}

std::set<std::string> ActivityHistoryStore::rawDayKeys(std::string_view today) {
    std::lock_guard lock(mutex_);
    return rawDayKeysLocked(today);
}

std::set<std::string> ActivityHistoryStore::rawDayKeysLocked(std::string_view today) {
    std::set<std::string> keys;
    for (std::string& key : events_->dayKeysWithAnyEvents()) keys.insert(std::move(key));
    ChangeStore changes(database_, calendar_);
    for (std::string& key : changes.dayKeysWithChanges()) keys.insert(std::move(key));
    // A day some agent row is counted on stays raw even once archived: its interval may still
    // grow, and only a rebuild sees that.
    AgentWorkStore agents(database_, calendar_);
    for (const auto& [key, fingerprint] : agents.fingerprintsByDay()) keys.insert(key);

    struct Span {
        int64_t start;
        int64_t finish;
    };
    std::vector<Span> spans;
    std::set<std::string> archived;
    database_->read([&](Connection& db) {
        for (const Row& row : db.rows(agentSpansSQL)) {
            spans.push_back({row.get<int64_t>("start_ts"), row.get<int64_t>("finish")});
        }
        for (const Row& row : db.rows(archivedDaysSQL)) archived.insert(row.get<std::string>(0));
    });
    for (const Span& span : spans) {
        const int64_t last = std::max(span.start, span.finish) - 1;
        const std::string first = LocalDay::dayKey(instantFromUnixSeconds(static_cast<double>(span.start)), calendar_);
        const std::string lastKey =
            LocalDay::dayKey(instantFromUnixSeconds(static_cast<double>(std::max(span.start, last))), calendar_);
        std::optional<RangeNavigation> range = RangeNavigation::make(first, lastKey, calendar_);
        if (!range) continue;
        for (std::string& key : range->dayKeys(calendar_)) {
            if (key == today || !archived.contains(key)) keys.insert(std::move(key));
        }
    }
    return keys;
}

std::map<std::string, DayFingerprint> ActivityHistoryStore::currentFingerprints() {
    std::map<std::string, DayFingerprint> merged;
    auto add = [&](const std::map<std::string, DayFingerprint>& source) {
        for (const auto& [key, fingerprint] : source) merged[key].merge(fingerprint);
    };
    add(events_->fingerprintsByDay(EventKindFilter::activity));
    add(events_->fingerprintsByDay(EventKindFilter::archivedContext));
    add(ChangeStore(database_, calendar_).fingerprintsByDay());
    add(AgentWorkStore(database_, calendar_).fingerprintsByDay());
    return merged;
}

std::map<std::string, std::string> ActivityHistoryStore::storedFingerprints() {
    return database_->read([&](Connection& db) {
        std::map<std::string, std::string> stored;
        for (const Row& row : db.rows(storedFingerprintsSQL)) {
            stored[row.get<std::string>(0)] = row.get<std::string>(1);
        }
        return stored;
    });
}

std::vector<ActivitySlice> ActivityHistoryStore::build(std::string_view dayKey, Instant now) {
    std::lock_guard lock(mutex_);
    return buildLocked(dayKey, now);
}

std::vector<ActivitySlice> ActivityHistoryStore::buildLocked(std::string_view dayKey, Instant now) {
    std::optional<RangeNavigation> single = RangeNavigation::make(dayKey, dayKey, calendar_);
    if (!single) return {};
    // The same snapshot of the day the period loader reads, so an archive matches what the
    // window showed from raw rows.
    ActivityPeriodInput input =
        ActivityPeriodInput::read(*database_, *single, now, RootAvailability::all(), false, calendar_);
    auto found = input.days.find(std::string(dayKey));
    if (found == input.days.end()) return {};
    const ActivityPeriodInput::Day& day = found->second;
    std::vector<ActivitySlice> slices = ActivityInvestigation::slices(
        dayKey, day.events, day.changes, day.agents, now, day.heartbeat, ProjectBoundaries::live(), calendar_);
    if (std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar_)) {
        const int64_t nowSeconds = unixSeconds(now);
        const std::vector<ActiveSpan> spans = DayStatsBuilder::spans(day.events, *range, nowSeconds, day.heartbeat);
        for (ActivitySlice& slice : ActivityInvestigation::presenceSlices(spans)) slices.push_back(std::move(slice));
        const WiFiHistory wifi = WiFiHistory::build(day.events);
        for (ActivitySlice& slice : ActivityInvestigation::wifiSlices(wifi, *range, nowSeconds)) {
            slices.push_back(std::move(slice));
        }
    }
    return slices;
}

std::map<std::string, std::vector<ActivitySlice>> ActivityHistoryStore::load(const RangeNavigation& range, Instant now,
                                                                             const std::function<bool()>& isCancelled) {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::vector<ActivitySlice>> result;
    const std::vector<Row> rows = database_->read([&](Connection& db) {
        return db.rows(archivesInRangeSQL, {range.firstDayKey(calendar_), range.lastDayKey()});
    });
    for (const Row& row : rows) {
        const std::string date = row.get<std::string>(0);
        try {
            result[date] = ActivityArchive::decode(row.get<std::string>(1));
        } catch (...) {
            // One bad row must not hide the rest of the range.
            Log::store().failure("The activity archive of %{public}s does not decode; the day counts as missing",
                                 {date}, std::current_exception());
        }
    }
    const std::string today = LocalDay::dayKey(now, calendar_);
    const std::set<std::string> raw = rawDayKeysLocked(today);
    for (const std::string& key : range.dayKeys(calendar_)) {
        if (key > today) continue;
        if (key != today && !raw.contains(key)) continue;
        testCancellation(isCancelled);
        result[key] = buildLocked(key, now);
    }
    return result;
}

std::vector<ActivitySlice> ActivityHistoryStore::catalogContexts(Instant now,
                                                                 const std::function<bool()>& isCancelled) {
    std::lock_guard lock(mutex_);
    const std::string today = LocalDay::dayKey(now, calendar_);
    const std::set<std::string> raw = rawDayKeysLocked(today);
    std::map<std::string, ActivitySlice> contexts;
    database_->read([&](Connection& db) {
        db.forEach(allArchivesSQL, {}, [&](const Row& row) {
            testCancellation(isCancelled);
            const std::string date = row.get<std::string>(0);
            if (raw.contains(date)) return;
            try {
                for (const ActivitySlice& slice : ActivityArchive::contexts(row.get<std::string>(1))) {
                    addContext(contexts, slice);
                }
            } catch (const ActivityArchiveError&) {
                Log::store().failure("The activity archive of %{public}s does not decode; the catalog skips it",
                                     {date}, std::current_exception());
            }
        });
    });
    // A finished day's contexts hold while its counters and agent work do: no re-slicing.
    std::map<std::string, DerivedDays::Key> keys;
    if (derived_) {
        std::vector<std::string> finished;
        for (const std::string& key : raw)
            if (key < today) finished.push_back(key);
        const PlacesLoader::CurrentRows rows = database_->read(
            [&](Connection& db) { return PlacesLoader::currentRows(db, finished, calendar_, RootAvailability::all()); });
        for (const std::string& key : finished) {
            auto version = rows.versions.find(key);
            auto agents = rows.agents.find(key);
            keys.emplace(key, DerivedDays::Key{version == rows.versions.end() ? DayVersion{} : version->second,
                                               std::nullopt,
                                               agents == rows.agents.end() ? DayFingerprint{} : agents->second,
                                               {}});
        }
    }
    const int64_t nowSeconds = unixSeconds(now);
    for (const std::string& key : raw) {
        testCancellation(isCancelled);
        auto derivation = keys.find(key);
        if (derivation != keys.end()) {
            if (std::optional<std::vector<ActivitySlice>> kept = derived_->contexts(key, derivation->second)) {
                for (const ActivitySlice& slice : *kept) addContext(contexts, slice);
                continue;
            }
        }
        std::map<std::string, ActivitySlice> day;
        for (const ActivitySlice& slice : buildLocked(key, now)) addContext(day, slice);
        std::vector<ActivitySlice> dayContexts;
        dayContexts.reserve(day.size());
        for (auto& [text, context] : day) {
            dayContexts.push_back(context);
            contexts.emplace(text, std::move(context));
        }
        // Until its presence can no longer be live, a finished day still moves with now.
        const std::optional<LocalDay::Range> range = LocalDay::range(key, calendar_);
        if (derivation != keys.end() && range && nowSeconds >= range->end + OpenSpan::staleAfterSeconds)
            derived_->keepContexts(key, derivation->second, dayContexts);
    }
    std::vector<ActivitySlice> result;
    result.reserve(contexts.size());
    for (auto& [key, context] : contexts) result.push_back(std::move(context));
    return result;
}

std::vector<TrackerEntry> ActivityHistoryStore::catalog(Instant now, const std::function<bool()>& isCancelled) {
    return TrackerEntry::catalog(catalogContexts(now, isCancelled));
}

void ActivityHistoryStore::backfill(Instant now, const std::function<bool()>& shouldContinue) {
    std::lock_guard lock(mutex_);
    const std::string today = LocalDay::dayKey(now, calendar_);
    std::set<std::string> keys = rawDayKeysLocked(today);
    keys.erase(keys.lower_bound(today), keys.end());
    if (keys.empty()) return;
    const std::map<std::string, DayFingerprint> current = currentFingerprints();
    const std::map<std::string, std::string> stored = storedFingerprints();
    for (const std::string& key : keys) {
        if (shouldContinue && !shouldContinue()) throw CancellationError();
        auto counted = current.find(key);
        const std::string fingerprint = encodeFingerprint(counted == current.end() ? DayFingerprint{} : counted->second);
        auto kept = stored.find(key);
        if (kept != stored.end() && kept->second == fingerprint) continue;
        std::string archive;
        try {
            archive = ActivityArchive::encode(buildLocked(key, now));
        } catch (const DatabaseError&) {
            throw;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // One day that cannot be sliced must not keep every later day unarchived.
            Log::store().failure("Could not archive the activity of %{public}s; skipping the day", {key},
                                 std::current_exception());
            continue;
        }
        database_->write([&](Connection& db) { db.execute(upsertSQL, {key, archive, fingerprint}); });
    }
}

}  // namespace morrowlake
