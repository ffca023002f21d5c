#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/PlaceAppearance.hpp"
#include "Core/Presentation/AttentionSummary.hpp"
#include "Core/Presentation/PlacesGridModel.hpp"
#include "Core/Presentation/RangeGlance.hpp"

namespace morrowlake {

// The side glance beside a period's places grid: active time, a bar per column, the hour
// ribbon, the period's totals, the top places of each group and the attention summary.
struct PlacesGlance {
    static constexpr size_t maxListEntries = 5;

    struct Entry {
        std::string label;
        PlaceKind kind;
        std::string value;  // the amount as shown
        double fraction = 0;  // against the group's first entry

        bool operator==(const Entry&) const = default;
    };

    struct TopGroup {
        PlaceTreeKind kind;
        std::vector<Entry> entries;  // at most maxListEntries
        std::string totalText;

        bool operator==(const TopGroup&) const = default;
    };

    int64_t totalActiveMinutes = 0;
    int64_t activeDayCount = 0;
    int64_t averageMinutesPerActiveDay = 0;
    std::vector<RangeGlance::Bar> bars;
    std::vector<int64_t> hourMinutes;  // empty or 24 entries
    std::vector<TopGroup> top;
    int64_t changes = 0;
    int64_t changesAway = 0;
    int64_t agentMinutes = 0;
    int64_t attentionMinutes = 0;
    int64_t hiddenMinutes = 0;
    int64_t prompts = 0;
    int64_t daysWithPlaces = 0;
    AttentionSummary attention;

    static PlacesGlance empty() { return PlacesGlance(); }

    // `trees` are the period's merged unrolled trees, given only when every day with places was
    // built from raw rows. Days and hours are cut in `calendar`.
    static PlacesGlance build(const RangeNavigation& range, const std::map<std::string, DayPlaces>& places,
                              const std::vector<DaySummary>& days, const PlacesGridModel& grid,
                              const std::optional<DayPlacesBuilder::Trees>& trees, Instant now,
                              const Calendar& calendar = Calendar::current(),
                              const Locale& locale = Locale::current());
    // The same over records held elsewhere, each non-null.
    static PlacesGlance buildOver(const RangeNavigation& range, const PlacesGridModel::DayRecords& places,
                                  const std::vector<DaySummary>& days, const PlacesGridModel& grid,
                                  const std::optional<DayPlacesBuilder::Trees>& trees, Instant now,
                                  const Calendar& calendar = Calendar::current(),
                                  const Locale& locale = Locale::current());

    bool isEmpty() const {
        return totalActiveMinutes == 0 && changes == 0 && attentionMinutes == 0 && agentMinutes == 0 && prompts == 0;
    }
    bool hasHourRibbon() const;

    bool operator==(const PlacesGlance&) const = default;
};

// A built grid with its glance, as the period store keeps the grid of its stored-only days.
struct PlacesRangeLoaded {
    PlacesGridModel grid;
    PlacesGlance glance;
    PlacesGridModel::ShownPaths shownPaths;

    bool operator==(const PlacesRangeLoaded&) const = default;
};

}  // namespace morrowlake
