#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Calendar/HistoryRangePreset.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"
#include "Core/Trackers/ActivityTracker.hpp"

namespace morrowlake {

class ActivityModel;
class Navigator;

// What the activity sidebar shows and does, apart from its widgets.
struct ActivitySidebarRules {
    // The rows of the period section, in order.
    static constexpr std::array<HistoryRangePreset, 7> quickPeriods = {
        HistoryRangePreset::today,      HistoryRangePreset::yesterday, HistoryRangePreset::last7Days,
        HistoryRangePreset::last30Days, HistoryRangePreset::thisMonth, HistoryRangePreset::thisYear,
        HistoryRangePreset::all,
    };
    // The items of "More periods…", in order.
    static constexpr std::array<HistoryRangePreset, 3> morePeriods = {
        HistoryRangePreset::thisWeek, HistoryRangePreset::lastWeek, HistoryRangePreset::lastMonth};

    static constexpr const char* emptyTrackersText =
        "Combine lanes to see time spent on a client, project, or anything else.";

    // Selection compares the preset alone, never the range's days or paging.
    static bool isSelected(const HistoryRange& period, HistoryRangePreset preset) { return period.preset == preset; }
    static bool isQuick(HistoryRangePreset preset);
    // The caption under the period rows: none for a quick preset, the date-range title of a
    // custom period, else the preset's title.
    static std::optional<std::string> periodCaption(const HistoryRange& period, Instant now,
                                                    const Calendar& calendar = Calendar::current());
    // The second line of a tracker row: its lane count, after its time in the period when the
    // loaded timeline has its lane.
    static std::string trackerCaption(const ActivityTracker& tracker, const std::shared_ptr<const ActivityTimeline>& timeline);

    // A quick row or a menu item: the route becomes explicit, the period the range, the section
    // Activity.
    static void select(Navigator& navigator, const HistoryRange& range);
    // A tracker row's click: focuses it (again, raising the revision) and shows Activity.
    static void focus(ActivityModel& pane, Navigator& navigator, const std::string& trackerID);
    // "+" and "Create a tracker": the editor on a new tracker, in the Activity section.
    static void beginNew(ActivityModel& pane, Navigator& navigator);
    // A change of the navigator's period from anywhere brings Activity to the front.
    static void periodChanged(Navigator& navigator);
};

}  // namespace morrowlake
