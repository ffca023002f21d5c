#include "Core/Presentation/ActivityTimelinePresentation.hpp"

#include <algorithm>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Core/Presentation/ActivityTimelineDetails.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

namespace {

using Kind = TrackerEntry::Kind;
using TimelineLane = ActivityTimeline::Lane;

constexpr Kind placeKinds[] = {Kind::app, Kind::website, Kind::project, Kind::folder, Kind::agent};

bool isShown(const TimelineLane& lane, Kind kind) {
    if (lane.kind != kind || lane.isChanges) return false;
    if (lane.totals.seconds > 0) return true;
    return std::any_of(lane.cells.begin(), lane.cells.end(),
                       [](const ActivityTimeline::Cell& cell) { return !cell.intervals.empty(); });
}

bool isPassive(const TimelineLane& lane) {
    return !lane.entries.empty() && lane.entries.front().value == TrackerEntry::passiveValue;
}

}  // namespace

ActivityTimelinePresentation::ActivityTimelinePresentation(const ActivityTimeline& timeline,
                                                           const RangeNavigation& range,
                                                           const std::optional<PlacesGlance>& statistics)
    : ActivityTimelinePresentation(std::make_shared<const ActivityTimeline>(timeline), range, statistics) {}

ActivityTimelinePresentation::ActivityTimelinePresentation(std::shared_ptr<const ActivityTimeline> timeline,
                                                           const RangeNavigation& range,
                                                           const std::optional<PlacesGlance>& statistics)
    : timeline_(std::move(timeline)) {
    const Calendar calendar = Calendar::current();
    const ActivityTimeline& source = *timeline_;

    period_ = range.dateRangeTitle(calendar);
    if (statistics) barDetails_ = ActivityTimelineDetails::activeBars(statistics->bars, range);
    for (const auto& bin : source.scale.bins) {
        if (intervals_.count(bin.start) == 0) {
            intervals_.emplace(bin.start, ActivityDetails::interval(bin.start, bin.end, calendar));
        }
    }
    axis_ = TimelineAxis(source.scale, calendar);

    auto present = [&](const TimelineLane& lane) {
        Lane texts{value(lane.totals, lane.isChanges), ActivityTimelineDetails::describe(lane, nullptr, period_)};
        lanes_.insert_or_assign(lane.id, std::move(texts));
        sources_.insert_or_assign(lane.id, &lane);
    };
    for (const auto& lane : source.trackers) present(lane);
    for (const auto& lane : source.lanes) present(lane);

    auto addGroup = [&](std::string key, std::string title, std::vector<const TimelineLane*> lanes) {
        if (lanes.empty()) return;
        const bool countsChanges = key == "changes";
        int64_t peak = 0;
        for (const TimelineLane* lane : lanes) {
            for (const auto& cell : lane->cells) {
                peak = std::max(peak, countsChanges ? cell.totals.changes : cell.totals.seconds);
            }
        }
        auto groupCaption = caption(key);
        groups_.push_back({std::move(key), std::move(title), std::move(groupCaption), std::move(lanes), std::max<int64_t>(peak, 1)});
    };
    auto shown = [&](Kind kind) {
        std::vector<const TimelineLane*> lanes;
        for (const auto& lane : source.lanes) {
            if (isShown(lane, kind)) lanes.push_back(&lane);
        }
        return lanes;
    };

    std::vector<const TimelineLane*> trackers;
    for (const auto& lane : source.trackers) trackers.push_back(&lane);
    addGroup("trackers", "Trackers", std::move(trackers));

    std::vector<const TimelineLane*> presence = shown(Kind::presence);
    std::stable_partition(presence.begin(), presence.end(), [](const TimelineLane* lane) { return !isPassive(*lane); });
    addGroup("presence", "Presence", std::move(presence));

    for (Kind kind : deviceKinds) addGroup(std::string(rawValue(kind)), std::string(TrackerEntry::title(kind)), shown(kind));
    for (Kind kind : placeKinds) addGroup(std::string(rawValue(kind)), std::string(TrackerEntry::title(kind)), shown(kind));

    std::vector<const TimelineLane*> changes;
    for (const auto& lane : source.lanes) {
        if (lane.isChanges) changes.push_back(&lane);
    }
    addGroup("changes", "File changes", std::move(changes));
}

std::string ActivityTimelinePresentation::value(const ActivityTimeline::Totals& totals, bool changes) {
    if (changes) return CountFormatting::count(totals.changes);
    return ActiveTimeFormatting::duration(totals.seconds);
}

std::optional<std::string> ActivityTimelinePresentation::caption(std::string_view key) {
    const auto kind = trackerKindFromRawValue(key);
    if (!kind) return std::nullopt;
    switch (*kind) {
        case Kind::website: return "Included in app time";
        case Kind::wifi: return "Observed time";
        case Kind::microphone: return std::string(DeviceUsageWording::groupCaption(CaptureDevice::microphone));
        case Kind::camera: return std::string(DeviceUsageWording::groupCaption(CaptureDevice::camera));
        case Kind::awake: return std::string(PowerWording::keptAwakeGroupCaption);
        case Kind::vpn: return std::string(VPNWording::groupCaption);
        default: return std::nullopt;
    }
}

std::map<int64_t, ActivityTimelinePresentation::Cell> ActivityTimelinePresentation::cells(std::string_view laneID) const {
    std::map<int64_t, Cell> result;
    const auto found = sources_.find(laneID);
    if (found == sources_.end()) return result;
    const TimelineLane& lane = *found->second;
    for (const auto& cell : lane.cells) {
        if (result.count(cell.bin.start) != 0) continue;
        const auto label = intervals_.find(cell.bin.start);
        const std::string interval = label != intervals_.end() ? label->second : std::string();
        const std::string valueText = cell.hasHistory ? value(cell.totals, lane.isChanges) : "No detailed history";
        result.emplace(cell.bin.start,
                       Cell{lane.label + ", " + interval + ": " + valueText,
                            ActivityTimelineDetails::describe(lane, &cell, period_, interval)});
    }
    return result;
}

}  // namespace morrowlake
