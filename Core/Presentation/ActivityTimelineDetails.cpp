#include "Core/Presentation/ActivityTimelineDetails.hpp"

#include <algorithm>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

namespace {

using Kind = TrackerEntry::Kind;

std::string changeCountText(int64_t count) { return CountFormatting::count(count) + " change" + (count == 1 ? "" : "s"); }

std::string barText(const std::vector<std::string>& days, int64_t minutes, const Calendar& calendar) {
    return ActivityDetails::period(days, calendar) + "\nActive time: " + ActiveTimeFormatting::spoken(minutes);
}

std::string headline(const ActivityTimeline::Lane& lane, bool passive) {
    if (!lane.kind) return "Total time";
    switch (*lane.kind) {
        case Kind::presence: return passive ? "Screen kept on" : "Total time";
        case Kind::wifi: return "Observed time";
        case Kind::microphone:
        case Kind::camera: return "In use";
        case Kind::awake: return "Kept awake";
        case Kind::vpn: return "Tunnel up";
        default: return "Total time";
    }
}

void appendRemark(std::vector<std::string>& lines, const ActivityTimeline::Lane& lane, bool passive) {
    if (!lane.kind) {
        lines.emplace_back("Any selected lane; overlapping time counts once.");
        return;
    }
    switch (*lane.kind) {
        case Kind::wifi: lines.emplace_back("Network observations do not imply active work."); break;
        case Kind::website: lines.emplace_back("Included in app time."); break;
        case Kind::microphone: lines.emplace_back("The app had the microphone open; this does not mean a call."); break;
        case Kind::camera:
            lines.emplace_back("The app had the camera open; this does not mean a call.");
            lines.emplace_back(DeviceUsageWording::cameraFootnote);
            break;
        case Kind::presence:
            if (passive) lines.emplace_back(*PowerWording::laneNote(Kind::presence, TrackerEntry::passiveValue));
            break;
        case Kind::awake: lines.emplace_back(*PowerWording::laneNote(Kind::awake, "")); break;
        case Kind::vpn: lines.emplace_back(VPNWording::laneNote); break;
        default: break;
    }
}

}  // namespace

bool ActivityTimelineDetails::hasWeeklyColumns(const RangeNavigation& range) {
    if (!range.explicitFrom) return range.mode == RangeMode::quarter;
    const std::string last = range.explicitTo ? *range.explicitTo : range.endWeek.lastDayKey();
    const auto days = LocalDay::dayCount(*range.explicitFrom, last, Calendar::current());
    return days && *days >= 42 && *days <= 209;
}

bool ActivityTimelineDetails::isPassivePresence(const ActivityTimeline::Lane& lane) {
    return lane.kind == Kind::presence && lane.entries.size() == 1 &&
           lane.entries.front().value == TrackerEntry::passiveValue;
}

std::string ActivityTimelineDetails::activeBar(const RangeGlance::Bar& bar, const RangeNavigation& range) {
    const Calendar calendar = Calendar::current();
    const bool weekly = hasWeeklyColumns(range);
    for (const auto& group : range.columnDayGroups(calendar)) {
        if (group.empty()) continue;
        if (group.front() == bar.key || (weekly && LocalDay::weekKey(group.front(), calendar) == bar.key)) {
            return barText(group, bar.minutes, calendar);
        }
    }
    return barText({bar.key}, bar.minutes, calendar);
}

std::map<std::string, std::string> ActivityTimelineDetails::activeBars(const std::vector<RangeGlance::Bar>& bars,
                                                                       const RangeNavigation& range) {
    const Calendar calendar = Calendar::current();
    const bool weekly = hasWeeklyColumns(range);
    const auto groups = range.columnDayGroups(calendar);
    std::map<std::string, const std::vector<std::string>*> lookup;
    for (const auto& group : groups) {
        if (group.empty()) continue;
        lookup[group.front()] = &group;
        if (weekly) {
            if (const auto week = LocalDay::weekKey(group.front(), calendar)) lookup[*week] = &group;
        }
    }
    std::map<std::string, std::string> texts;
    for (const auto& bar : bars) {
        const auto found = lookup.find(bar.key);
        texts[bar.key] = found != lookup.end() ? barText(*found->second, bar.minutes, calendar)
                                               : barText({bar.key}, bar.minutes, calendar);
    }
    return texts;
}

std::optional<std::string> ActivityTimelineDetails::historyNote(const ActivityTimeline::Cell& cell) {
    if (!cell.hasHistory) return "No detailed history for this time period. Missing history is not zero activity.";
    if (cell.historyDays < cell.days) {
        return "Detailed history for " + std::to_string(cell.historyDays) + " of " + std::to_string(cell.days) +
               " days; the rest is not counted.";
    }
    return std::nullopt;
}

std::string ActivityTimelineDetails::describe(const ActivityTimeline::Lane& lane, const ActivityTimeline::Cell* cell,
                                              std::string_view period, const std::optional<std::string>& interval) {
    std::vector<std::string> lines = {lane.label};
    if (cell) {
        lines.push_back(interval ? *interval
                                 : ActivityDetails::interval(cell->bin.start, cell->bin.end, Calendar::current()));
    } else {
        lines.emplace_back(period);
    }
    if (!lane.subtitle.empty() && lane.subtitle != lane.label) lines.push_back(lane.subtitle);
    if (cell) {
        if (auto note = historyNote(*cell)) lines.push_back(std::move(*note));
        if (!cell->hasHistory) return ActivityDetails::joinLines(lines);
    }

    const ActivityTimeline::Totals& totals = cell ? cell->totals : lane.totals;
    if (lane.isChanges) {
        lines.push_back(changeCountText(totals.changes) + " · changes do not imply time spent");
    } else {
        const bool passive = isPassivePresence(lane);
        auto measured = [&](const char* label, int64_t seconds) {
            lines.push_back(std::string(label) + ActivityDetails::duration(seconds));
        };
        lines.push_back(headline(lane, passive) + ": " + ActivityDetails::duration(totals.seconds));
        if (totals.focus > 0) measured("Focused: ", totals.focus);
        if (totals.agent > 0) measured("Agents working: ", totals.agent);
        if (totals.observed > 0 && lane.kind != Kind::wifi) measured("Wi-Fi observed: ", totals.observed);
        if (totals.microphone > 0 && lane.kind != Kind::microphone) measured("Microphone in use: ", totals.microphone);
        if (totals.camera > 0 && lane.kind != Kind::camera) measured("Camera in use: ", totals.camera);
        if (totals.passive > 0 && !passive) measured("Screen kept on: ", totals.passive);
        if (totals.changes > 0) lines.push_back(changeCountText(totals.changes));
        appendRemark(lines, lane, passive);
    }

    if (cell) {
        lines.insert(lines.end(), cell->notes.begin(), cell->notes.end());
        if (std::any_of(cell->intervals.begin(), cell->intervals.end(),
                        [](const ActivityTimeline::Interval& i) { return i.start == i.end; })) {
            lines.emplace_back("Includes point observations with no measured duration.");
        }
        lines.push_back("Period total: " + (lane.isChanges ? changeCountText(lane.totals.changes)
                                                           : ActivityDetails::duration(lane.totals.seconds)));
    }
    lines.emplace_back("Click to keep details open.");
    return ActivityDetails::joinLines(lines);
}

}  // namespace morrowlake
