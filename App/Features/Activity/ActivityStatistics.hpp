#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Features/Activity/AttentionOverview.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Presentation/PlacesGlance.hpp"

namespace morrowlake {

// A loaded period's statistics glance as the activity page shows it: either the patterns card
// (active time per column and per hour) or the full statistics (the attention overview, the
// busiest places, the folders agents worked in, the change and agent counts and the coverage
// note). Every text and choice of both, from the finished glance; nothing loads here.
struct ActivityStatistics {
    static constexpr std::string_view patternsTitle = "Activity patterns";
    static constexpr std::string_view hoursTitle = "When you work";
    static constexpr std::string_view statisticsTitle = "Statistics";
    static constexpr std::string_view changesTitle = "Changes & agents";
    static constexpr std::string_view hourCaption = "Active time by local hour, across the period";
    static constexpr std::string_view noHourDetail = "Hourly detail is not available for these days.";

    // A row of a ranked place, or of the counts.
    struct Row {
        std::string name;  // a place's label: outside text, never markup
        std::string value;
        std::optional<double> fraction;
        std::optional<std::string> helpText;  // none: the row's own (name over value)
        PlaceKind kind = PlaceKind::other;    // the icon of a ranked place

        bool operator==(const Row&) const = default;
    };
    struct Ranking {
        std::string title;  // "Busiest places" or "Where agents worked"
        std::vector<Row> rows;
        std::string totalText;

        bool operator==(const Ranking&) const = default;
    };
    struct Trend {
        std::vector<RangeGlance::Bar> bars;
        std::string average;  // "2 h per active day"
        std::string averageHoverText;

        bool operator==(const Trend&) const = default;
    };
    struct Hours {
        bool hasBand = false;  // else only the text
        std::vector<int64_t> minutesByHour;
        std::string text;

        bool operator==(const Hours&) const = default;
    };
    struct Patterns {
        std::string summary;  // "12 h active · 9 active days"
        std::string summaryHoverText;
        std::string trendTitle;  // "Active time by day"
        Trend trend;
        Hours hours;

        bool operator==(const Patterns&) const = default;
    };

    PlacesGlance glance;
    RangeNavigation range;
    bool patternsOnly = false;
    std::string period;
    std::map<std::string, std::string> barDetails;

    // "day", "week", "month" or "year", after the range's column size.
    static std::string_view unitWord(RangeGranularity granularity);
    std::string unitWord(const Calendar& calendar = Calendar::current()) const;

    Patterns patterns(const Calendar& calendar = Calendar::current()) const;
    Trend trend() const;
    Hours hours() const;
    // A bar's hover text; empty (no card) when the presentation has none for its key.
    std::string barDetail(const RangeGlance::Bar& bar) const;

    // "For … Includes retained daily summaries, …".
    std::string subtitle() const;
    bool includesToday(std::string_view todayKey, const Calendar& calendar = Calendar::current()) const;
    AttentionOverview attentionOverview(std::optional<CollectorStatus> windowStatus, bool isPaused,
                                        bool includesToday) const;
    // The places groups and the agents' folders with entries, in the glance's order; apps and
    // websites are the attention overview's.
    std::vector<Ranking> rankings() const;
    Ranking ranking(const PlacesGlance::TopGroup& group) const;
    // The four count rows, only when any of changes, prompts or agent time is above zero.
    std::optional<std::vector<Row>> changesAndAgents(const Locale& locale = Locale::current()) const;
    // Only when fewer days have places than have active time.
    std::optional<std::string> coverageNote() const;
};

}  // namespace morrowlake
