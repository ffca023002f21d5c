#include "App/Features/Activity/ActivityStatistics.hpp"

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Presentation/ActivityDetails.hpp"

namespace morrowlake {

std::string_view ActivityStatistics::unitWord(RangeGranularity granularity) {
    switch (granularity) {
        case RangeGranularity::day: return "day";
        case RangeGranularity::week: return "week";
        case RangeGranularity::month: return "month";
        case RangeGranularity::year: return "year";
    }
    return "day";
}

std::string ActivityStatistics::unitWord(const Calendar& calendar) const {
    return std::string(unitWord(range.granularity(calendar)));
}

ActivityStatistics::Patterns ActivityStatistics::patterns(const Calendar& calendar) const {
    Patterns patterns;
    // Plain integers here, as the hover of the average has them.
    patterns.summary = ActiveTimeFormatting::compact(glance.totalActiveMinutes) + " active \u00B7 " +
                       std::to_string(glance.activeDayCount) + " active " +
                       (glance.activeDayCount == 1 ? "day" : "days");
    patterns.summaryHoverText =
        period + "\nActive time from daily summaries, including older days without precise intervals.";
    patterns.trendTitle = "Active time by " + unitWord(calendar);
    patterns.trend = trend();
    patterns.hours = hours();
    return patterns;
}

ActivityStatistics::Trend ActivityStatistics::trend() const {
    return {glance.bars, ActiveTimeFormatting::compact(glance.averageMinutesPerActiveDay) + " per active day",
            "Average across " + std::to_string(glance.activeDayCount) +
                " active days. Days without recorded activity are excluded."};
}

ActivityStatistics::Hours ActivityStatistics::hours() const {
    if (glance.hasHourRibbon()) return {true, glance.hourMinutes, std::string(hourCaption)};
    return {false, {}, std::string(noHourDetail)};
}

std::string ActivityStatistics::barDetail(const RangeGlance::Bar& bar) const {
    auto found = barDetails.find(bar.key);
    return found == barDetails.end() ? std::string() : found->second;
}

std::string ActivityStatistics::subtitle() const {
    return "For " + period +
           ". Includes retained daily summaries, even where detailed timeline history is no longer available.";
}

bool ActivityStatistics::includesToday(std::string_view todayKey, const Calendar& calendar) const {
    return range.contains(todayKey, calendar);
}

AttentionOverview ActivityStatistics::attentionOverview(std::optional<CollectorStatus> windowStatus, bool isPaused,
                                                        bool includesToday) const {
    return {glance.attention, std::move(windowStatus), isPaused, includesToday, period};
}

ActivityStatistics::Ranking ActivityStatistics::ranking(const PlacesGlance::TopGroup& group) const {
    const bool isChanges = group.kind == PlaceTreeKind::changes;
    Ranking ranking{isChanges ? "Busiest places" : "Where agents worked", {}, group.totalText};
    for (const PlacesGlance::Entry& entry : group.entries) {
        ranking.rows.push_back({entry.label, entry.value, entry.fraction,
                                entry.label + "\n" + period + "\n" + entry.value + " " +
                                    (isChanges ? "file changes" : "of agent work"),
                                entry.kind});
    }
    return ranking;
}

std::vector<ActivityStatistics::Ranking> ActivityStatistics::rankings() const {
    std::vector<Ranking> shown;
    for (const PlacesGlance::TopGroup& group : glance.top) {
        const bool ranked = group.kind == PlaceTreeKind::changes || group.kind == PlaceTreeKind::agents;
        if (ranked && !group.entries.empty()) shown.push_back(ranking(group));
    }
    return shown;
}

std::optional<std::vector<ActivityStatistics::Row>> ActivityStatistics::changesAndAgents(const Locale& locale) const {
    if (glance.changes <= 0 && glance.prompts <= 0 && glance.agentMinutes <= 0) return std::nullopt;
    return std::vector<Row>{
        {"File changes", CountFormatting::count(glance.changes, locale), std::nullopt, std::nullopt},
        {"While you were away", CountFormatting::count(glance.changesAway, locale), std::nullopt,
         period + "\n" + CountFormatting::changes(glance.changesAway, locale) +
             std::string(" while your computer was idle, locked, or asleep.")},
        {"Agents working", ActiveTimeFormatting::compact(glance.agentMinutes), std::nullopt,
         period + "\n" + ActivityDetails::agentCoverageNote},
        {"Prompts sent", CountFormatting::count(glance.prompts, locale), std::nullopt, std::nullopt},
    };
}

std::optional<std::string> ActivityStatistics::coverageNote() const {
    if (glance.daysWithPlaces >= glance.activeDayCount) return std::nullopt;
    return "App, website, and place breakdowns cover " + std::to_string(glance.daysWithPlaces) + " of " +
           std::to_string(glance.activeDayCount) + " active days; older days retain only their active-time total.";
}

}  // namespace morrowlake
