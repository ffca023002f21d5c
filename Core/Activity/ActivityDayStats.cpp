#include "Core/Activity/ActivityDayStats.hpp"

#include <algorithm>
#include <vector>

#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// The record's active seconds as DayPlaces decodes them (absent or negative: 0), without
// decoding its trees; none when the text is no JSON or the value no number.
constexpr const char* placesSecondsSQL =
    "SELECT date, CASE WHEN NOT json_valid(places_json) THEN NULL\n"
    "    WHEN json_type(places_json, '$.tt.active_s') IS NULL THEN 0\n"
    "    WHEN json_type(places_json, '$.tt.active_s') IN ('integer', 'real')\n"
    "        THEN MAX(CAST(json_extract(places_json, '$.tt.active_s') AS INTEGER), 0)\n"
    "    END\n"
    "FROM day_places WHERE date >= ? AND date <= ? AND places_json IS NOT NULL";

struct Inputs {
    std::optional<DayVersion> version;  // none without events and change rows
    bool agents = false;
    std::optional<DaySummary> summary;
    bool places = false;
    std::optional<int64_t> placesSeconds;
    // A finished day's statistics as stored or kept, when current; else the rows to build from.
    std::optional<DayStats> ready;
    std::vector<Event> events;
    std::vector<ChangeRow> changes;
};

std::optional<DayStats> storedStats(std::string_view dayKey, const DaySummary& summary) {
    if (!summary.statsJSON) return std::nullopt;
    try {
        return DayStats::fromJSON(*summary.statsJSON);
    } catch (...) {
        Log::store().failure("Stored statistics of %{public}s do not decode", {std::string(dayKey)},
                             std::current_exception(), LogLevel::notice);
        return std::nullopt;
    }
}

// ActivityPeriodInput::Day::hasRaw on what this read holds.
bool hasRaw(const Inputs& day, bool isToday) {
    if (day.version && (day.version->hasEvents() || day.version->hasChanges())) return true;
    if (!day.agents) return false;
    if (isToday) return true;
    if (day.places) return false;
    return !day.summary || !day.summary->statsJSON;
}

// Stored statistics built from the rows the day holds now. A day with neither activity nor
// changes is built again: it is cheap, and such a record says nothing its rows can confirm.
bool isCurrent(const std::optional<DayStats>& stored, const DayVersion& version) {
    const DayFingerprint now = version.statistics();
    return stored && stored->fingerprint && now.events > 0 && *stored->fingerprint == now;
}

DerivedDays::Key derivationKey(const Inputs& day, const std::optional<int64_t>& heartbeat) {
    return DerivedDays::Key{*day.version, heartbeat, {}, {}};
}

std::optional<int64_t> cappedHeartbeat(const std::optional<int64_t>& heartbeat, int64_t dayEnd) {
    return heartbeat ? std::optional<int64_t>(std::min(*heartbeat, dayEnd)) : std::nullopt;
}

}  // namespace

std::map<std::string, ActivityDayStats> ActivityDayStats::load(Database& database, std::string_view from,
                                                               std::string_view to, Instant now,
                                                               const Calendar& calendar, DerivedDays* derived) {
    std::map<std::string, ActivityDayStats> result;
    std::optional<RangeNavigation> range = RangeNavigation::make(from, to, calendar);
    if (!range) return result;
    const std::vector<ActivityPeriodInput::Bounds> days = ActivityPeriodInput::bounds(*range, calendar);
    if (days.empty()) return result;
    const std::string today = LocalDay::dayKey(now, calendar);
    const int64_t nowSeconds = unixSeconds(now);
    const std::string& firstKey = days.front().key;
    const std::string& lastKey = days.back().key;
    std::vector<std::string> keys;
    for (const ActivityPeriodInput::Bounds& day : days) keys.push_back(day.key);

    std::map<std::string, Inputs> inputs;
    std::optional<int64_t> heartbeat;
    database.read([&](Connection& db) {
        for (auto& [key, version] : DayVersions::read(db, keys, calendar)) inputs[key].version = std::move(version);
        for (const auto& [key, work] : ActivityPeriodInput::agentsByDay(db, days, nowSeconds)) inputs[key].agents = !work.empty();
        db.forEach(ActivityPeriodInput::summariesSQL, {firstKey, lastKey}, [&](const Row& row) {
            DaySummary summary = DaySummary::fromRow(row);
            std::string key = summary.date;
            inputs[key].summary = std::move(summary);
        });
        db.forEach(placesSecondsSQL, {firstKey, lastKey}, [&](const Row& row) {
            Inputs& day = inputs[row.get<std::string>(0)];
            day.places = true;
            day.placesSeconds = row.optional<int64_t>(1);
        });
        heartbeat = ActivityPeriodInput::heartbeat(db);

        // Only the days to build read their rows: today, and finished days without current
        // statistics that were not built before.
        const std::string eventsSQL =
            "SELECT * FROM events WHERE " + EventKind::supportedSQL() + " AND ts >= ? AND ts < ? ORDER BY ts, id";
        for (const ActivityPeriodInput::Bounds& bounds : days) {
            auto found = inputs.find(bounds.key);
            if (found == inputs.end() || !found->second.version || bounds.key > today) continue;
            Inputs& day = found->second;
            if (bounds.key < today) {
                std::optional<DayStats> stored = day.summary ? storedStats(bounds.key, *day.summary) : std::nullopt;
                if (isCurrent(stored, *day.version)) {
                    day.ready = std::move(stored);
                    continue;
                }
                if (derived) {
                    day.ready = derived->stats(bounds.key, derivationKey(day, cappedHeartbeat(heartbeat, bounds.end)));
                    if (day.ready) continue;
                }
            }
            db.forEach(eventsSQL, {bounds.start, bounds.end}, [&](const Row& row) { day.events.push_back(Event::fromRow(row)); });
            db.forEach(ActivityPeriodInput::changesSQL, {bounds.start, bounds.end},
                       [&](const Row& row) { day.changes.push_back(ChangeRow::fromRow(row)); });
        }
    });

    for (const ActivityPeriodInput::Bounds& bounds : days) {
        auto found = inputs.find(bounds.key);
        if (found == inputs.end()) continue;
        Inputs& day = found->second;
        const bool raw = hasRaw(day, bounds.key == today);
        if (!raw && !day.summary && !day.places) continue;
        ActivityDayStats& record = result[bounds.key];
        if (raw && bounds.key <= today) {
            const std::optional<int64_t> beat = cappedHeartbeat(heartbeat, bounds.end);
            if (day.ready) {
                record.stats = std::move(day.ready);
            } else if (std::optional<LocalDay::Range> span = LocalDay::range(bounds.key, calendar)) {
                const std::vector<ActiveSpan> spans = DayStatsBuilder::spans(day.events, *span, nowSeconds, beat);
                record.stats = DayStatsBuilder::build(day.events, day.changes, spans, ActivityDayRecord::pollSeconds, calendar);
                // Until its presence can no longer be live, a finished day still moves with now.
                if (derived && day.version && bounds.key < today && nowSeconds >= bounds.end + OpenSpan::staleAfterSeconds) {
                    derived->keepStats(bounds.key, derivationKey(day, beat), *record.stats);
                }
            } else {
                record.stats = DayStats::empty();
            }
            record.activeMinutes = record.stats->activeMinutes;
            record.isLive = true;
            continue;
        }
        if (day.summary) record.stats = storedStats(bounds.key, *day.summary);
        std::optional<int64_t> minutes;
        auto consider = [&](int64_t value) { minutes = minutes ? std::max(*minutes, value) : value; };
        if (day.summary) consider(day.summary->activeMinutes);
        if (record.stats) consider(record.stats->activeMinutes);
        if (day.placesSeconds) consider(*day.placesSeconds / 60);
        record.activeMinutes = minutes;
    }
    return result;
}

}  // namespace morrowlake
