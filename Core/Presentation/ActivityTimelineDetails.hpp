#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Presentation/RangeGlance.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"

namespace morrowlake {

// The hover and detail texts of the range timeline: active-time bars, lanes and their cells,
// and how much detailed history a cell covers.
struct ActivityTimelineDetails {
    // One text per bar key; of two bars with one key the later wins.
    static std::map<std::string, std::string> activeBars(const std::vector<RangeGlance::Bar>& bars,
                                                         const RangeNavigation& range);
    // The bar's days, then "Active time: " and the spoken minutes.
    static std::string activeBar(const RangeGlance::Bar& bar, const RangeNavigation& range);
    // None when the cell's history covers all its days.
    static std::optional<std::string> historyNote(const ActivityTimeline::Cell& cell);
    // A lane as a whole (no cell) or one of its cells; `interval` replaces the cell's own
    // interval text when given.
    static std::string describe(const ActivityTimeline::Lane& lane, const ActivityTimeline::Cell* cell,
                                std::string_view period, const std::optional<std::string>& interval = std::nullopt);

    // Whether the range's columns are weeks: 42 to 209 days from the first explicit day to the
    // last, or a quarter.
    static bool hasWeeklyColumns(const RangeNavigation& range);
    // A presence lane with exactly one entry, "passive".
    static bool isPassivePresence(const ActivityTimeline::Lane& lane);
};

}  // namespace morrowlake
