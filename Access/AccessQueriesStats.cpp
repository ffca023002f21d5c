// AccessQueries::stats: day statistics of a range and the range as a whole.
#include <utility>

#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Activity/ActivityDayStats.hpp"
#include "Core/Presentation/RangeGlance.hpp"

namespace morrowlake {

namespace {

constexpr int defaultStatsDays = 28;

constexpr const char* statsLiveNote =
    "Days with raw rows are computed live, including file changes; saved summaries are used after raw retention.";
constexpr const char* estimateNote =
    "App minutes are estimated from focused-window samples and scaled onto the day's real active time; they are an "
    "ordering, not a stopwatch.";

std::string missingNote(size_t missing) {
    return "No statistics are available for " + std::to_string(missing) +
           " day(s); see missing_days. This is not proof of zero activity. Totals cover only available records.";
}

std::string understatedNote(int64_t days) {
    return std::to_string(days) +
           " day(s) in this range recorded active time but carry no stored statistics, so the app, prompt and file "
           "totals understate them.";
}

}  // namespace

AccessStatsResponse AccessQueries::stats(const std::optional<std::string>& from,
                                         const std::optional<std::string>& to) const {
    const ExternalAccessSettings consent = gate();
    auto [fromKey, toKey] = dayRange(from, to, defaultStatsDays);
    requireScope(consent, AccessScope::stats);

    // One load for the whole range, statistics only; each day is then only looked up.
    const std::map<std::string, ActivityDayStats> records =
        ActivityDayStats::load(*database_, fromKey, toKey, clock_->now(), calendar_, derived_.get());
    const std::vector<std::string> keys = dayKeys(fromKey, toKey, calendar_);

    std::map<std::string, DayStats> statsByDay;
    std::map<std::string, int64_t> minutesByDay;
    bool anyLive = false;
    for (const auto& [key, record] : records) {
        if (record.stats) statsByDay.emplace(key, *record.stats);
        if (record.activeMinutes) minutesByDay.emplace(key, *record.activeMinutes);
        anyLive = anyLive || record.isLive;
    }
    const RangeGlance glance = RangeGlance::aggregate(keys, minutesByDay, statsByDay);

    std::vector<AccessDayStats> days;
    std::vector<std::string> missingDays;
    for (const std::string& key : keys) {
        auto stats = statsByDay.find(key);
        if (stats == statsByDay.end()) {
            missingDays.push_back(key);
            continue;
        }
        auto record = records.find(key);
        days.emplace_back(key, stats->second, record != records.end() && record->second.isLive);
    }

    std::vector<std::string> notes;
    if (!missingDays.empty()) notes.push_back(missingNote(missingDays.size()));
    if (anyLive) notes.emplace_back(statsLiveNote);
    if (glance.daysWithStats < glance.activeDayCount) {
        notes.push_back(understatedNote(glance.activeDayCount - glance.daysWithStats));
    }
    notes.emplace_back(estimateNote);

    AccessStatsAggregate aggregate(glance, static_cast<int64_t>(keys.size()));
    // Without place names the numbers stay and the names go.
    if (!consent.allows(AccessScope::places)) {
        aggregate = aggregate.withoutPlaceNames();
        for (AccessDayStats& day : days) day = day.withoutPlaceNames();
    }
    return AccessStatsResponse(AccessSchema::version, std::move(fromKey), std::move(toKey), std::move(aggregate),
                               std::move(days), std::move(missingDays), std::move(notes),
                               omitted(consent, {AccessScope::places, AccessScope::stats}));
}

}  // namespace morrowlake
