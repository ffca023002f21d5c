#include "Core/Activity/ActivityHistoryStore.hpp"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Activity/DayStamp.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/WiFiHistory.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/HashCombine.hpp"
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
constexpr const char* storedFingerprintsSQL =
    "SELECT date, fingerprint FROM activity_days WHERE fingerprint IS NOT NULL";
constexpr const char* archivesInRangeSQL =
    "SELECT date, records_json FROM activity_days WHERE date >= ? AND date <= ?";
constexpr const char* allArchivesSQL = "SELECT date, records_json FROM activity_days";
constexpr const char* archivedStampsSQL =
    "SELECT date, fingerprint, stamp FROM activity_days WHERE date >= ? AND date <= ?";
constexpr const char* archiveIdentitySQL =
    "SELECT date, fingerprint, stamp, octet_length(records_json) FROM activity_days";
constexpr const char* archiveTextSQL = "SELECT records_json FROM activity_days WHERE date = ?";
constexpr const char* catalogSQL = "SELECT days_json, contexts_json FROM activity_catalog WHERE id = 1";
constexpr const char* storeCatalogSQL =
    "INSERT INTO activity_catalog (id, days_json, contexts_json) VALUES (1, ?, ?)\n"
    "ON CONFLICT(id) DO UPDATE SET days_json = excluded.days_json, contexts_json = excluded.contexts_json";
constexpr const char* setStampSQL = "UPDATE activity_days SET stamp = ? WHERE date = ?";
constexpr const char* upsertStampedSQL =
    "INSERT INTO activity_days (date, records_json, fingerprint, stamp) VALUES (?, ?, NULL, ?)\n"
    "ON CONFLICT(date) DO UPDATE SET records_json = excluded.records_json, fingerprint = NULL, stamp = excluded.stamp";

// The stamps of `days` (in order) as one connection reads them: the counters of their rows and
// of the agent work reaching them (DayStamp), and the heartbeat.
std::map<std::string, std::string> stampsIn(Connection& db, const std::vector<std::string>& days, Instant now,
                                            const Calendar& calendar) {
    std::map<std::string, std::string> stamps;
    std::vector<ActivityPeriodInput::Bounds> bounds;
    for (const std::string& key : days)
        if (const std::optional<LocalDay::Range> range = LocalDay::range(key, calendar))
            bounds.push_back({key, range->start, range->end});
    if (bounds.empty()) return stamps;
    for (const auto& [key, counted] : DayStamp::fromCounters(db, bounds, now, calendar)) {
        nlohmann::json stamp = nlohmann::json::object();
        if (const std::optional<DayVersion>& v = counted.version) {
            stamp["a"] = nlohmann::json::array({nlohmann::json(v->activity), v->activityID});
            stamp["c"] = nlohmann::json::array({nlohmann::json(v->context), v->contextID});
            stamp["d"] = nlohmann::json::array({nlohmann::json(v->changes), v->changesID});
        }
        stamp["g"] = static_cast<uint64_t>(counted.agents);
        if (counted.heartbeat) stamp["b"] = *counted.heartbeat;
        stamps[key] = std::string(ActivityHistoryStore::stampPrefix) + stamp.dump();
    }
    return stamps;
}

void testCancellation(const std::function<bool()>& isCancelled) {
    if (isCancelled && isCancelled()) throw CancellationError();
}

// Distinct contexts keyed by their context keys, since slices have no ordering of their own.
void addContext(std::map<std::string, ActivitySlice>& contexts, const ActivitySlice& slice) {
    auto [found, added] = contexts.try_emplace(ActivityArchive::contextKey(slice));
    if (added) found->second = slice.context();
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

std::set<std::string> ActivityHistoryStore::rawDayKeysLocked(std::string_view) {
    std::set<std::string> keys;
    for (std::string& key : events_->dayKeysWithAnyEvents()) keys.insert(std::move(key));
    ChangeStore changes(database_, calendar_);
    for (std::string& key : changes.dayKeysWithChanges()) keys.insert(std::move(key));
    // A day some agent row is counted on (each from its start's day to its end's) stays raw
    // even once archived: its interval may still grow, and only a rebuild sees that. The
    // counters tell those days without reading the intervals.
    database_->read([&](Connection& db) {
        const DayVersions::Totals work = DayVersions::totals(db, DayVersionsSchema::agentWork());
        if (!work.earliest) return;
        auto dayOf = [&](int64_t seconds) {
            return LocalDay::dayKey(instantFromUnixSeconds(static_cast<double>(seconds)), calendar_);
        };
        const std::vector<std::string> days = PlacesLoader::dayKeys(
            dayOf(*work.earliest), dayOf(std::max(*work.earliest, work.latestEnd.value_or(*work.earliest))), calendar_);
        for (const auto& [key, print] : DayVersions::agentFingerprints(db, days, calendar_)) keys.insert(key);
    });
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

std::map<std::string, std::string> ActivityHistoryStore::currentStamps(const std::vector<std::string>& days,
                                                                       Instant now) {
    std::lock_guard lock(mutex_);
    return stampsLocked(days, now);
}

std::map<std::string, std::string> ActivityHistoryStore::stampsLocked(const std::vector<std::string>& days,
                                                                      Instant now) {
    if (days.empty()) return {};
    return database_->read([&](Connection& db) { return stampsIn(db, days, now, calendar_); });
}

std::map<std::string, ActivityHistoryStore::Archived> ActivityHistoryStore::archivedLocked(std::string_view from,
                                                                                          std::string_view to) {
    std::map<std::string, Archived> archived;
    database_->read([&](Connection& db) {
        db.forEach(archivedStampsSQL, {std::string(from), std::string(to)}, [&](const Row& row) {
            archived[row.get<std::string>(0)] = Archived{row.optional<std::string>(1), row.optional<std::string>(2)};
        });
    });
    return archived;
}

bool ActivityHistoryStore::settled(std::string_view dayKey, Instant now) const {
    const std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar_);
    return range && unixSeconds(now) >= range->end + OpenSpan::staleAfterSeconds;
}

bool ActivityHistoryStore::isCurrent(const std::string& dayKey, const std::map<std::string, Archived>& archived,
                                     const std::map<std::string, std::string>& stamps, Instant now) const {
    auto record = archived.find(dayKey);
    auto stamp = stamps.find(dayKey);
    return record != archived.end() && stamp != stamps.end() && record->second.stamp == stamp->second &&
           settled(dayKey, now);
}

std::string ActivityHistoryStore::rowFingerprint(const std::string& dayKey) {
    DayFingerprint print;
    auto add = [&](const std::map<std::string, DayFingerprint>& source) {
        if (auto found = source.find(dayKey); found != source.end()) print.merge(found->second);
    };
    add(events_->fingerprintsByDay(EventKindFilter::activity, dayKey, dayKey));
    add(events_->fingerprintsByDay(EventKindFilter::archivedContext, dayKey, dayKey));
    add(ChangeStore(database_, calendar_).fingerprintsByDay(dayKey, dayKey));
    add(AgentWorkStore(database_, calendar_).fingerprintsByDay(dayKey, dayKey));
    return encodeFingerprint(print);
}

void ActivityHistoryStore::keepSliced(const std::string& dayKey, const std::vector<ActivitySlice>& slices,
                                      const std::map<std::string, std::string>& stamps, Instant now) {
    if (!derived_ || !derived_->stores() || !settled(dayKey, now)) return;
    auto stamp = stamps.find(dayKey);
    if (stamp == stamps.end()) return;
    try {
        const std::string text = ActivityArchive::encode(slices);
        database_->write([&](Connection& db) {
            // Rows that came while the day was sliced leave it to be sliced again.
            const std::map<std::string, std::string> current = stampsIn(db, {dayKey}, now, calendar_);
            if (auto found = current.find(dayKey); found == current.end() || found->second != stamp->second) return;
            db.execute(upsertStampedSQL, {dayKey, text, stamp->second});
        });
    } catch (...) {
        Log::store().failure("Could not archive the activity of %{public}s", {dayKey}, std::current_exception(),
                             LogLevel::notice);
    }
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
    std::vector<std::string> finished;
    for (const std::string& key : range.dayKeys(calendar_))
        if (key < today && raw.contains(key)) finished.push_back(key);
    const std::map<std::string, std::string> stamps = stampsLocked(finished, now);
    const std::map<std::string, Archived> archived =
        finished.empty() ? std::map<std::string, Archived>{} : archivedLocked(finished.front(), finished.back());
    for (const std::string& key : range.dayKeys(calendar_)) {
        if (key > today) continue;
        if (key != today && !raw.contains(key)) continue;
        if (key != today && result.contains(key) && isCurrent(key, archived, stamps, now)) continue;
        testCancellation(isCancelled);
        result[key] = buildLocked(key, now);
        if (key != today) keepSliced(key, result[key], stamps, now);
    }
    return result;
}

std::vector<ActivitySlice> ActivityHistoryStore::catalogContexts(Instant now,
                                                                 const std::function<bool()>& isCancelled) {
    std::lock_guard lock(mutex_);
    const CatalogContexts contexts = catalogContextsLocked(now, isCancelled);
    std::vector<ActivitySlice> result;
    result.reserve(contexts.archived->size() + contexts.added.size());
    for (const ActivitySlice* context : contexts.inOrder()) result.push_back(*context);
    return result;
}

std::vector<const ActivitySlice*> ActivityHistoryStore::CatalogContexts::inOrder() const {
    // Two disjoint sets in key order, merged.
    std::vector<const ActivitySlice*> merged;
    merged.reserve(archived->size() + added.size());
    auto kept = archived->begin();
    auto more = added.begin();
    while (kept != archived->end() || more != added.end()) {
        if (more == added.end() || (kept != archived->end() && kept->first < more->first))
            merged.push_back(&(kept++)->second);
        else
            merged.push_back(&(more++)->second);
    }
    return merged;
}

ActivityHistoryStore::CatalogContexts ActivityHistoryStore::catalogContextsLocked(Instant now,
                                                                                  const std::function<bool()>& isCancelled) {
    const std::string today = LocalDay::dayKey(now, calendar_);
    const std::set<std::string> raw = rawDayKeysLocked(today);
    std::vector<std::string> finished;
    for (const std::string& key : raw)
        if (key < today) finished.push_back(key);
    const std::map<std::string, std::string> stamps = stampsLocked(finished, now);
    std::set<std::string> current;  // raw days read from their archives
    if (!finished.empty()) {
        const std::map<std::string, Archived> archived = archivedLocked(finished.front(), finished.back());
        for (const std::string& key : finished)
            if (isCurrent(key, archived, stamps, now)) current.insert(key);
    }
    auto read = [&](const std::string& date) { return !raw.contains(date) || current.contains(date); };
    // The archives read are known by their rows' dates, fingerprints, stamps and lengths: while
    // those stand, what they gave is kept rather than decoded again, in memory and, by the
    // owner, in the stored catalogue record that a new process starts from.
    std::map<std::string, std::string> parts;  // date → its archive's identity
    size_t identity = 0;
    if (derived_) {
        database_->read([&](Connection& db) {
            const std::hash<std::string> text;
            db.forEach(archiveIdentitySQL, {}, [&](const Row& row) {
                const std::string date = row.get<std::string>(0);
                if (!read(date)) return;
                size_t part = 0;
                for (size_t piece : {text(date), text(row.optional<std::string>(1).value_or("")),
                                     text(row.optional<std::string>(2).value_or("")),
                                     static_cast<size_t>(row.optional<int64_t>(3).value_or(-1))})
                    part = hashCombine(part, piece);
                identity = hashCombine(identity, part);
                parts.emplace(date, std::to_string(part));
            });
        });
    }
    std::map<std::string, ActivitySlice> contexts;
    auto addArchive = [&](const std::string& date, std::string_view archive) {
        try {
            for (const ActivitySlice& slice : ActivityArchive::contexts(archive)) addContext(contexts, slice);
        } catch (const ActivityArchiveError&) {
            Log::store().failure("The activity archive of %{public}s does not decode; the catalog skips it", {date},
                                 std::current_exception());
        }
    };
    std::shared_ptr<const std::map<std::string, ActivitySlice>> archivedContexts =
        derived_ ? derived_->archivedContexts(identity) : nullptr;
    if (!archivedContexts) {
        // The stored record serves while every day it was made from stands as it was; the days
        // archived since are added to it. A day changed or gone since makes it whole again.
        std::optional<CatalogRecord> record = derived_ ? readCatalogLocked() : std::nullopt;
        const bool usable = record && std::all_of(record->days.begin(), record->days.end(), [&](const auto& day) {
                                auto found = parts.find(day.first);
                                return found != parts.end() && found->second == day.second;
                            });
        bool changed = !usable;
        if (usable) {
            contexts = std::move(record->contexts);
            database_->read([&](Connection& db) {
                for (const auto& [date, part] : parts) {
                    if (record->days.contains(date)) continue;
                    testCancellation(isCancelled);
                    if (std::optional<std::string> archive = db.value<std::string>(archiveTextSQL, {date}))
                        addArchive(date, *archive);
                    changed = true;
                }
            });
        } else {
            database_->read([&](Connection& db) {
                db.forEach(allArchivesSQL, {}, [&](const Row& row) {
                    testCancellation(isCancelled);
                    const std::string date = row.get<std::string>(0);
                    if (read(date)) addArchive(date, row.get<std::string>(1));
                });
            });
        }
        if (derived_ && changed && derived_->stores()) writeCatalogLocked(parts, contexts);
        archivedContexts = std::make_shared<const std::map<std::string, ActivitySlice>>(std::move(contexts));
        if (derived_) derived_->keepArchivedContexts(identity, archivedContexts);
    }
    // The raw days' contexts that no archive gave, beside the archived ones kept as they are.
    CatalogContexts result{archivedContexts, {}};
    auto addRaw = [&](const ActivitySlice& slice) {
        std::string key = ActivityArchive::contextKey(slice);
        if (!archivedContexts->contains(key)) result.added.try_emplace(std::move(key), slice.context());
    };
    // A finished day's contexts hold while its counters and agent work do: no re-slicing.
    std::map<std::string, DerivedDays::Key> keys;
    if (derived_) {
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
        if (current.contains(key)) continue;
        testCancellation(isCancelled);
        auto derivation = keys.find(key);
        if (derivation != keys.end()) {
            if (std::optional<std::vector<ActivitySlice>> kept = derived_->contexts(key, derivation->second)) {
                for (const ActivitySlice& slice : *kept) addRaw(slice);
                continue;
            }
        }
        std::map<std::string, ActivitySlice> day;
        const std::vector<ActivitySlice> sliced = buildLocked(key, now);
        for (const ActivitySlice& slice : sliced) addContext(day, slice);
        if (key != today) keepSliced(key, sliced, stamps, now);
        std::vector<ActivitySlice> dayContexts;
        dayContexts.reserve(day.size());
        for (auto& [text, context] : day) {
            dayContexts.push_back(context);
            if (!archivedContexts->contains(text)) result.added.emplace(text, std::move(context));
        }
        // Until its presence can no longer be live, a finished day still moves with now.
        const std::optional<LocalDay::Range> range = LocalDay::range(key, calendar_);
        if (derivation != keys.end() && range && nowSeconds >= range->end + OpenSpan::staleAfterSeconds)
            derived_->keepContexts(key, derivation->second, dayContexts);
    }
    return result;
}

std::optional<ActivityHistoryStore::CatalogRecord> ActivityHistoryStore::readCatalogLocked() {
    std::optional<std::pair<std::string, std::string>> row = database_->read([](Connection& db) {
        std::optional<std::pair<std::string, std::string>> found;
        db.forEach(catalogSQL, {}, [&](const Row& row) {
            found.emplace(row.optional<std::string>(0).value_or(""), row.optional<std::string>(1).value_or(""));
        });
        return found;
    });
    if (!row) return std::nullopt;
    // A record this build cannot read, an older build's among them, is made again, as a
    // missing one is.
    const nlohmann::json days = nlohmann::json::parse(row->first, nullptr, false);
    if (!days.is_object()) return std::nullopt;
    CatalogRecord record;
    for (const auto& [date, part] : days.items()) {
        if (!part.is_string()) return std::nullopt;
        record.days.emplace(date, part.get<std::string>());
    }
    try {
        // Written in key order, so each context goes in at the end.
        for (ActivityArchive::KeyedContext& keyed : ActivityArchive::decodeContextSet(row->second))
            record.contexts.emplace_hint(record.contexts.end(), std::move(keyed.key), std::move(keyed.context));
    } catch (const ActivityArchiveError&) {
        Log::store().failure("The stored lane catalogue does not read; it is made again", std::current_exception(),
                             LogLevel::notice);
        return std::nullopt;
    }
    return record;
}

void ActivityHistoryStore::writeCatalogLocked(const std::map<std::string, std::string>& days,
                                              const std::map<std::string, ActivitySlice>& contexts) {
    std::string set = ActivityArchive::contextSetPrefix;
    for (const auto& [key, context] : contexts) set += key;
    try {
        database_->write([&](Connection& db) { db.execute(storeCatalogSQL, {nlohmann::json(days).dump(), set}); });
    } catch (const DatabaseError&) {
        // The catalogue stands without its record; the next reader makes it again.
        Log::store().failure("Could not store the lane catalogue", std::current_exception());
    }
}

std::vector<TrackerEntry> ActivityHistoryStore::catalog(Instant now, const std::function<bool()>& isCancelled) {
    std::lock_guard lock(mutex_);
    // Read where they are kept: the archived contexts are the whole history's, not copied.
    return TrackerEntry::catalogInPlace(catalogContextsLocked(now, isCancelled).inOrder());
}

void ActivityHistoryStore::backfill(Instant now, const std::function<bool()>& shouldContinue) {
    std::lock_guard lock(mutex_);
    const std::string today = LocalDay::dayKey(now, calendar_);
    std::set<std::string> keys = rawDayKeysLocked(today);
    keys.erase(keys.lower_bound(today), keys.end());
    if (keys.empty()) return;
    const std::vector<std::string> days(keys.begin(), keys.end());
    // An archive whose stamp still holds needs nothing: the counters say so without the rows.
    const std::map<std::string, std::string> stamps = stampsLocked(days, now);
    const std::map<std::string, Archived> archived = archivedLocked(days.front(), days.back());
    for (const std::string& key : days) {
        if (shouldContinue && !shouldContinue()) throw CancellationError();
        auto kept = archived.find(key);
        auto stamp = stamps.find(key);
        const bool isSettled = settled(key, now);
        const std::optional<std::string> stampNow =
            isSettled && stamp != stamps.end() ? std::optional<std::string>(stamp->second) : std::nullopt;
        if (kept != archived.end() && stampNow && kept->second.stamp == stampNow) continue;
        const std::string fingerprint = rowFingerprint(key);
        const bool sameRows = kept != archived.end() && kept->second.fingerprint == fingerprint;
        // The rows its fingerprint counts are as archived: written again only to be stamped,
        // and only when slicing gives the archive it holds.
        if (sameRows && !stampNow) continue;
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
        database_->write([&](Connection& db) {
            if (sameRows) {
                if (db.value<std::string>(archiveTextSQL, {key}) != std::optional<std::string>(archive)) return;
            } else {
                db.execute(upsertSQL, {key, archive, fingerprint});
            }
            // Rows that came while the day was sliced leave it unstamped, to be sliced again.
            if (!stampNow) return;
            const std::map<std::string, std::string> current = stampsIn(db, {key}, now, calendar_);
            if (auto found = current.find(key); found != current.end() && found->second == *stampNow)
                db.execute(setStampSQL, {*stampNow, key});
        });
    }
}

}  // namespace morrowlake
