#pragma once

// Hand-made timeline lanes for the lane chart, rows and details card: hour bins from
// 2026-01-01 00:00 UTC, each cell with its seconds and, when asked, its intervals.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Presentation/ActivityTimelinePresentation.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"

namespace morrowlake::testing {

inline constexpr int64_t laneOrigin = 1767225600;  // 2026-01-01 00:00:00 UTC
inline constexpr int64_t laneBin = 3600;

inline TimelineScale::Bin laneBinAt(std::size_t index) {
    const int64_t start = laneOrigin + static_cast<int64_t>(index) * laneBin;
    return {start, start + laneBin};
}

// A lane of `count` cells with history; `seconds` fills the first cells in order.
inline ActivityTimeline::Lane fixtureLane(std::size_t count, std::vector<int64_t> seconds = {},
                                          std::string id = "app|org.gnu.emacs", std::string label = "Emacs",
                                          std::optional<TrackerEntry::Kind> kind = TrackerEntry::Kind::app) {
    ActivityTimeline::Lane lane;
    lane.id = std::move(id);
    lane.label = std::move(label);
    lane.kind = kind;
    if (kind) lane.entries.push_back(TrackerEntry(*kind, "org.gnu.emacs", lane.label));
    for (std::size_t index = 0; index < count; ++index) {
        ActivityTimeline::Cell cell;
        cell.bin = laneBinAt(index);
        cell.hasHistory = true;
        cell.historyDays = 1;
        cell.days = 1;
        if (index < seconds.size()) {
            cell.totals.seconds = seconds[index];
            cell.totals.focus = seconds[index];
        }
        lane.totals.seconds += cell.totals.seconds;
        lane.totals.focus += cell.totals.focus;
        lane.cells.push_back(cell);
    }
    return lane;
}

// A one-day timeline of 24 hour bins holding `lanes`, drawn as swimlanes or a heat map.
inline std::shared_ptr<ActivityTimeline> fixtureTimeline(std::vector<ActivityTimeline::Lane> lanes, bool swimlanes,
                                                         std::vector<ActivityTimeline::Lane> trackers = {}) {
    auto timeline = std::make_shared<ActivityTimeline>();
    for (std::size_t index = 0; index < 24; ++index) timeline->scale.bins.push_back(laneBinAt(index));
    timeline->scale.label = "1 hour";
    timeline->scale.usesSwimlanes = swimlanes;
    timeline->scale.unit = {TimelineScale::Unit::Kind::hours, 1};
    timeline->lanes = std::move(lanes);
    timeline->trackers = std::move(trackers);
    timeline->availableDays = 1;
    for (const ActivityTimeline::Lane& lane : timeline->lanes) timeline->periodTotals.seconds += lane.totals.seconds;
    return timeline;
}

inline RangeNavigation fixtureDay() { return *RangeNavigation::make("2026-01-01", "2026-01-01", Calendar::inTimeZone("UTC")); }

}  // namespace morrowlake::testing
