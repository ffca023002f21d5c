#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Presentation/PlacesGlance.hpp"
#include "Core/Presentation/TimelineAxis.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"

namespace morrowlake {

// Everything the activity window's timeline shows as text, and its lanes in display order.
// Lane totals and hover texts are made at once; a lane's cell texts (48 multi-line texts a
// lane) only when the view asks for them with `cells`.
class ActivityTimelinePresentation {
public:
    struct Cell {
        std::string accessibility;  // "<label>, <interval>: <value>"
        std::string details;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Lane {
        std::string total;
        std::string details;
        friend bool operator==(const Lane&, const Lane&) = default;
    };
    struct Group {
        std::string key;
        std::string title;
        std::optional<std::string> caption;
        // Into the shared timeline (`timeline()`), which lives as long as the presentation.
        std::vector<const ActivityTimeline::Lane*> lanes;
        int64_t peak = 1;  // the largest cell value, at least 1
    };

    static constexpr std::array<TrackerEntry::Kind, 5> deviceKinds = {
        TrackerEntry::Kind::wifi, TrackerEntry::Kind::vpn, TrackerEntry::Kind::microphone, TrackerEntry::Kind::camera,
        TrackerEntry::Kind::awake};

    // In the current calendar and locale.
    ActivityTimelinePresentation(std::shared_ptr<const ActivityTimeline> timeline, const RangeNavigation& range,
                                 const std::optional<PlacesGlance>& statistics);
    ActivityTimelinePresentation(const ActivityTimeline& timeline, const RangeNavigation& range,
                                 const std::optional<PlacesGlance>& statistics);

    // A changes lane's count with grouping, else "—", "42 s" or the compact minutes.
    static std::string value(const ActivityTimeline::Totals& totals, bool changes);
    // The caption of a group key; none for most.
    static std::optional<std::string> caption(std::string_view key);

    const std::string& period() const { return period_; }
    // One label per bin, by its start; of two bins with one start the first stays.
    const std::map<int64_t, std::string>& intervals() const { return intervals_; }
    const TimelineAxis& axis() const { return axis_; }
    // By lane id; a later lane with the same id replaces an earlier one.
    const std::map<std::string, Lane>& lanes() const { return lanes_; }
    const std::vector<Group>& groups() const { return groups_; }
    const std::map<std::string, std::string>& barDetails() const { return barDetails_; }
    const ActivityTimeline& timeline() const { return *timeline_; }

    // The cell texts of a lane by bin start (the first cell of a start stays); empty for an
    // unknown id.
    std::map<int64_t, Cell> cells(std::string_view laneID) const;

private:
    std::shared_ptr<const ActivityTimeline> timeline_;
    std::string period_;
    std::map<int64_t, std::string> intervals_;
    TimelineAxis axis_;
    std::map<std::string, Lane> lanes_;
    std::map<std::string, const ActivityTimeline::Lane*, std::less<>> sources_;
    std::vector<Group> groups_;
    std::map<std::string, std::string> barDetails_;
};

}  // namespace morrowlake
