#include "Core/Activity/ActivityDayRecord.hpp"

#include <algorithm>

#include "Core/Activity/DerivedDays.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Concurrency/SharedWork.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Places/PlacesLoader.hpp"

#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Places/PlaceRollup.hpp"

namespace morrowlake {

namespace {

std::optional<DayPlaces> storedPlaces(std::string_view dayKey, const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        return DayPlaces::fromJSON(*text);
    } catch (...) {
        Log::store().failure("Stored places of %{public}s do not decode", {std::string(dayKey)}, std::current_exception(),
                             LogLevel::notice);
        return std::nullopt;
    }
}

std::optional<DayStats> storedStats(std::string_view dayKey, const std::optional<DaySummary>& summary) {
    if (!summary || !summary->statsJSON) return std::nullopt;
    try {
        return DayStats::fromJSON(*summary->statsJSON);
    } catch (...) {
        Log::store().failure("Stored statistics of %{public}s do not decode", {std::string(dayKey)},
                             std::current_exception(), LogLevel::notice);
        return std::nullopt;
    }
}

// Below this many change rows a day builds in a moment: a thread of its own would cost more than it saves.
constexpr size_t concurrentChangeRows = 1000;

// A day of a real date, finished or today, from its raw rows, with `beside` (when given) run
// meanwhile. The changes tree, most of a heavy day's build, rests on nothing the rest of the
// record does: the rest is built on a thread of its own meanwhile. The changes tree alone asks
// the services' resolver and today's keeper (which locks), the rest alone the window payloads
// and the memo of the agents' working folders (only the agents tree asks a mapper for a
// working folder); both only read the input, and the boundary memo they share locks. Each
// side's answer is what it would be alone, so the record is the same whatever the timing.
// The tree, the larger part, is the first job, which runs on the calling thread, so that its
// memory is this thread's.
ActivityDayRecord::Built dayBuiltInParts(std::string_view dayKey, const ActivityPeriodInput::Day& input, Instant now,
                                         const RootAvailability& roots, const Calendar& calendar,
                                         const DayPlacesBuilder::Services& services,
                                         const PlaceRollup::Configuration& configuration,
                                         const std::function<void()>& beside) {
    struct Rest {
        DayStatsBuilder::ChangeTotals totals;
        DayPlacesBuilder::Trees trees;
        DayStats stats;
    };
    constexpr int64_t poll = ActivityDayRecord::pollSeconds;
    Rest others;
    std::optional<DayPlacesBuilder::ChangesBuild> part;
    SharedWork::run(beside ? 3 : 2, [&](size_t job) {
        if (job == 0) {
            part = DayPlacesBuilder::changes(dayKey, input.events, input.changes, now, configuration, std::nullopt,
                                             calendar, roots, services);
            return;
        }
        if (job == 2) {
            beside();
            return;
        }
        others.totals = DayStatsBuilder::changeTotals(input.changes);
        others.trees = DayPlacesBuilder::otherTrees(dayKey, input.events, input.agents, now, poll, calendar,
                                                    input.heartbeat, services);
        const std::vector<ActiveSpan> spans =
            DayStatsBuilder::spans(input.events, *LocalDay::range(dayKey, calendar), unixSeconds(now), input.heartbeat);
        others.stats = DayStatsBuilder::buildFromTotals(input.events, others.totals, spans, poll, calendar,
                                                        services.payloads, services.eventsFingerprint);
    });
    // The key names a day, so the changes part is there.
    ActivityDayRecord::Built built;
    ActivityDayRecord& record = built.record;
    record.stats = std::move(others.stats);
    ActivityDayRecord::Changes changes{!input.changes.empty(), std::move(part->changes), std::move(others.totals)};
    DayPlacesBuilder::Build places = DayPlacesBuilder::buildWithTrees(
        dayKey, input.events, changes.places, std::move(part->tree), std::move(others.trees), input.agents, now,
        configuration, std::nullopt, poll, calendar, input.heartbeat, services);
    record.places = std::move(places.places);
    built.trees = std::move(places.trees);
    record.activeMinutes = record.stats->activeMinutes;
    record.isLive = true;
    built.changes = std::move(changes);
    return built;
}

}  // namespace

ActivityDayRecord::Built ActivityDayRecord::buildWithTrees(std::string_view dayKey, const ActivityPeriodInput::Day& input,
                                                           Instant now, const RootAvailability& roots,
                                                           const Calendar& calendar,
                                                           const DayPlacesBuilder::Services& services,
                                                           const PlaceRollup::Configuration& configuration) {
    if (buildsInParts(dayKey, input, now, calendar))
        return dayBuiltInParts(dayKey, input, now, roots, calendar, services, configuration, {});
    const std::string today = LocalDay::dayKey(now, calendar);
    if (input.hasRaw() && dayKey <= std::string_view(today)) {
        std::optional<DayPlacesBuilder::ChangesBuild> part = DayPlacesBuilder::changes(
            dayKey, input.events, input.changes, now, configuration, std::nullopt, calendar, roots, services);
        if (!part) {
            // No calendar day: the record is what the builders give a key that names none.
            Built built;
            ActivityDayRecord& record = built.record;
            record.places = DayPlacesBuilder::buildWithTrees(dayKey, input.events, input.changes, input.agents, now,
                                                             configuration, std::nullopt, pollSeconds, calendar, roots,
                                                             input.heartbeat, services)
                                .places;
            record.stats = DayStats::empty();
            record.activeMinutes = record.stats->activeMinutes;
            record.isLive = true;
            return built;
        }
        Changes changes{!input.changes.empty(), std::move(part->changes), DayStatsBuilder::changeTotals(input.changes)};
        return buildWithTrees(dayKey, input, std::move(changes), std::move(part->tree), now, calendar, services, configuration);
    }

    Built built;
    ActivityDayRecord& record = built.record;
    record.places = storedPlaces(dayKey, input.places);
    record.stats = storedStats(dayKey, input.summary);
    std::optional<int64_t> minutes;
    auto consider = [&](int64_t value) { minutes = minutes ? std::max(*minutes, value) : value; };
    if (input.summary) consider(input.summary->activeMinutes);
    if (record.stats) consider(record.stats->activeMinutes);
    if (record.places) consider(record.places->totals.activeSeconds / 60);
    record.activeMinutes = minutes;
    return built;
}

bool ActivityDayRecord::buildsInParts(std::string_view dayKey, const ActivityPeriodInput::Day& input, Instant now,
                                      const Calendar& calendar) {
    return input.changes.size() >= concurrentChangeRows && dayKey <= std::string_view(LocalDay::dayKey(now, calendar)) &&
           LocalDay::range(dayKey, calendar).has_value();
}

ActivityDayRecord::Built ActivityDayRecord::buildWithTrees(std::string_view dayKey, const ActivityPeriodInput::Day& input,
                                                           Instant now, const RootAvailability& roots,
                                                           const Calendar& calendar,
                                                           const DayPlacesBuilder::Services& services,
                                                           const PlaceRollup::Configuration& configuration,
                                                           const std::function<void()>& beside) {
    if (buildsInParts(dayKey, input, now, calendar))
        return dayBuiltInParts(dayKey, input, now, roots, calendar, services, configuration, beside);
    if (beside) beside();
    return buildWithTrees(dayKey, input, now, roots, calendar, services, configuration);
}

ActivityDayRecord::Built ActivityDayRecord::buildWithTrees(std::string_view dayKey, const ActivityPeriodInput::Day& input,
                                                           Changes changes, PlaceTree changesTree, Instant now,
                                                           const Calendar& calendar,
                                                           const DayPlacesBuilder::Services& services,
                                                           const PlaceRollup::Configuration& configuration) {
    Built built;
    ActivityDayRecord& record = built.record;
    DayPlacesBuilder::Build places =
        DayPlacesBuilder::buildWithTrees(dayKey, input.events, changes.places, std::move(changesTree), input.agents, now,
                                         configuration, std::nullopt, pollSeconds, calendar, input.heartbeat, services);
    record.places = std::move(places.places);
    built.trees = std::move(places.trees);
    if (std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar)) {
        const std::vector<ActiveSpan> spans = DayStatsBuilder::spans(input.events, *range, unixSeconds(now), input.heartbeat);
        record.stats =
            DayStatsBuilder::buildFromTotals(input.events, changes.stats, spans, pollSeconds, calendar, services.payloads,
                                             services.eventsFingerprint);
    } else {
        record.stats = DayStats::empty();
    }
    record.activeMinutes = record.stats->activeMinutes;
    record.isLive = true;
    built.changes = std::move(changes);
    return built;
}

std::map<std::string, ActivityDayRecord> ActivityDayRecord::load(Database& database, std::string_view from,
                                                                 std::string_view to, Instant now,
                                                                 const RootAvailability& roots, const Calendar& calendar,
                                                                 const std::function<bool()>& isCancelled,
                                                                 const DayPlacesBuilder::Services& services) {
    std::map<std::string, ActivityDayRecord> records;
    std::optional<RangeNavigation> range = RangeNavigation::make(from, to, calendar);
    if (!range) return records;
    const ActivityPeriodInput input = ActivityPeriodInput::read(database, *range, now, roots, false, calendar, isCancelled);
    for (const std::string& key : range->dayKeys(calendar)) {
        if (isCancelled && isCancelled()) throw CancellationError();
        auto it = input.days.find(key);
        if (it == input.days.end()) continue;
        const ActivityPeriodInput::Day& day = it->second;
        if (!day.hasRaw() && !day.summary && !day.places) continue;
        records[key] = buildWithTrees(key, day, now, roots, calendar, services).record;
    }
    return records;
}

std::optional<ActivityDayRecord::Finished> ActivityDayRecord::finished(Database& database, std::string_view dayKey,
                                                                       Instant now, const RootAvailability& roots,
                                                                       const Calendar& calendar, DerivedDays* derived) {
    std::optional<RangeNavigation> range = RangeNavigation::make(dayKey, dayKey, calendar);
    if (!range) return std::nullopt;
    const std::vector<ActivityPeriodInput::Bounds> bounds = ActivityPeriodInput::bounds(*range, calendar);
    // Today and days to come are built as load builds them.
    if (bounds.size() != 1 || bounds.front().key >= LocalDay::dayKey(now, calendar)) return std::nullopt;
    const ActivityPeriodInput::Bounds& day = bounds.front();
    const int64_t nowSeconds = unixSeconds(now);

    PlacesLoader::CurrentRows rows;
    bool hasAgents = false;
    std::optional<std::string> placesText;
    bool hasPlaces = false;
    std::optional<DaySummary> summary;
    std::optional<int64_t> heartbeat;
    database.read([&](Connection& db) {
        rows = PlacesLoader::currentRows(db, {day.key}, calendar, roots);
        hasAgents = !ActivityPeriodInput::agentsByDay(db, bounds, nowSeconds).empty();
        if (std::optional<Row> row = db.row("SELECT places_json FROM day_places WHERE date = ?", {day.key})) {
            hasPlaces = true;
            placesText = row->optional<std::string>(0);
        }
        if (std::optional<Row> row = db.row(ActivityPeriodInput::summariesSQL, {day.key, day.key})) {
            summary = DaySummary::fromRow(*row);
        }
        heartbeat = ActivityPeriodInput::heartbeat(db);
    });
    // ActivityPeriodInput::Day::hasRaw: a day without rows to build from is as stored.
    auto version = rows.versions.find(day.key);
    const bool hasRows =
        version != rows.versions.end() && (version->second.hasEvents() || version->second.hasChanges());
    if (!hasRows && !(hasAgents && !hasPlaces && (!summary || !summary->statsJSON))) return std::nullopt;

    auto agents = rows.agents.find(day.key);
    Finished found{day.key, std::nullopt,
                   DerivedDays::Key{version == rows.versions.end() ? DayVersion{} : version->second,
                                    heartbeat ? std::optional<int64_t>(std::min(*heartbeat, day.end)) : std::nullopt,
                                    agents == rows.agents.end() ? DayFingerprint{} : agents->second, rows.unavailableRoots},
                   nowSeconds >= day.end + OpenSpan::staleAfterSeconds};
    if (rows.rootsCount) {
        if (std::optional<DayPlaces> stored = storedPlaces(day.key, placesText);
            stored && PlacesLoader::isCurrent(*stored, day.key, rows)) {
            found.places = std::move(stored);
            return found;
        }
    }
    if (derived) found.places = derived->places(day.key, found.key);
    return found;
}

void ActivityDayRecord::Finished::keep(DerivedDays& derived, const ActivityDayRecord& built) const {
    if (!settled || !built.isLive) return;
    if (built.places) derived.keepPlaces(day, key, *built.places);
    if (built.stats) derived.keepStats(day, statsKey(), *built.stats);
}

std::optional<ActivityDayRecord::Places> ActivityDayRecord::loadPlaces(Database& database, std::string_view dayKey,
                                                                     Instant now, const RootAvailability& roots,
                                                                     const Calendar& calendar, DerivedDays* derived,
                                                                     const DayPlacesBuilder::Services& services) {
    auto loaded = [&]() -> std::optional<ActivityDayRecord> {
        std::map<std::string, ActivityDayRecord> records = load(database, dayKey, dayKey, now, roots, calendar, {}, services);
        auto found = records.find(std::string(dayKey));
        if (found == records.end()) return std::nullopt;
        return std::move(found->second);
    };
    auto placesOf = [](std::optional<ActivityDayRecord> record) -> std::optional<Places> {
        if (!record) return std::nullopt;
        return Places{std::move(record->places), record->isLive};
    };
    std::optional<Finished> day = finished(database, dayKey, now, roots, calendar, derived);
    if (!day) return placesOf(loaded());
    if (day->places) return Places{std::move(day->places), true};
    std::optional<ActivityDayRecord> built = loaded();
    // The statistics come with the build: kept too, a later stats query need not derive the day again.
    if (derived && built) day->keep(*derived, *built);
    return placesOf(std::move(built));
}

}  // namespace morrowlake
