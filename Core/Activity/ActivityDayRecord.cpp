#include "Core/Activity/ActivityDayRecord.hpp"

#include <algorithm>

#include "Core/Calendar/LocalDay.hpp"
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

}  // namespace

ActivityDayRecord::Built ActivityDayRecord::buildWithTrees(std::string_view dayKey, const ActivityPeriodInput::Day& input,
                                                           Instant now, const RootAvailability& roots,
                                                           const Calendar& calendar,
                                                           const DayPlacesBuilder::Services& services,
                                                           const PlaceRollup::Configuration& configuration) {
    Built built;
    ActivityDayRecord& record = built.record;
    const std::string today = LocalDay::dayKey(now, calendar);
    if (input.hasRaw() && dayKey <= std::string_view(today)) {
        DayPlacesBuilder::Build places =
            DayPlacesBuilder::buildWithTrees(dayKey, input.events, input.changes, input.agents, now,
                                             configuration, std::nullopt, pollSeconds, calendar,
                                             roots, input.heartbeat, services);
        record.places = std::move(places.places);
        built.trees = std::move(places.trees);
        if (std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar)) {
            const std::vector<ActiveSpan> spans =
                DayStatsBuilder::spans(input.events, *range, unixSeconds(now), input.heartbeat);
            record.stats = DayStatsBuilder::build(input.events, input.changes, spans, pollSeconds, calendar);
        } else {
            record.stats = DayStats::empty();
        }
        record.activeMinutes = record.stats->activeMinutes;
        record.isLive = true;
        return built;
    }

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

std::map<std::string, ActivityDayRecord> ActivityDayRecord::load(Database& database, std::string_view from,
                                                                 std::string_view to, Instant now,
                                                                 const RootAvailability& roots, const Calendar& calendar,
                                                                 const std::function<bool()>& isCancelled) {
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
        records[key] = buildWithTrees(key, day, now, roots, calendar).record;
    }
    return records;
}

}  // namespace morrowlake
