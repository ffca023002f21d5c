#include "App/Features/Activity/ActivitySidebarRules.hpp"

#include <algorithm>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {

bool ActivitySidebarRules::isQuick(HistoryRangePreset preset) {
    return std::find(quickPeriods.begin(), quickPeriods.end(), preset) != quickPeriods.end();
}

std::optional<std::string> ActivitySidebarRules::periodCaption(const HistoryRange& period, Instant now,
                                                               const Calendar& calendar) {
    if (isQuick(period.preset)) return std::nullopt;
    if (period.preset == HistoryRangePreset::custom) {
        return period.resolve(now, std::nullopt, calendar).dateRangeTitle(calendar);
    }
    return std::string(title(period.preset));
}

std::string ActivitySidebarRules::trackerCaption(const ActivityTracker& tracker,
                                                 const std::shared_ptr<const ActivityTimeline>& timeline) {
    std::string lanes = CountFormatting::lanes(static_cast<int64_t>(tracker.entries.size()));
    if (!timeline) return lanes;
    const auto lane = std::find_if(timeline->trackers.begin(), timeline->trackers.end(),
                                   [&](const ActivityTimeline::Lane& each) { return each.id == tracker.id; });
    if (lane == timeline->trackers.end()) return lanes;
    return ActiveTimeFormatting::duration(lane->totals.seconds) + " \u00B7 " + lanes;
}

void ActivitySidebarRules::select(Navigator& navigator, const HistoryRange& range) {
    navigator.hasExplicitRoute = true;
    navigator.period = range;
    if (navigator.section.get() != MainWindowSection::activity) navigator.section = MainWindowSection::activity;
}

void ActivitySidebarRules::focus(ActivityModel& pane, Navigator& navigator, const std::string& trackerID) {
    pane.focusedTracker = trackerID;
    pane.focusRevision = pane.focusRevision.get() + 1;
    if (navigator.section.get() != MainWindowSection::activity) navigator.section = MainWindowSection::activity;
}

void ActivitySidebarRules::beginNew(ActivityModel& pane, Navigator& navigator) {
    pane.begin();
    if (navigator.section.get() != MainWindowSection::activity) navigator.section = MainWindowSection::activity;
}

void ActivitySidebarRules::periodChanged(Navigator& navigator) {
    if (navigator.section.get() != MainWindowSection::activity) navigator.section = MainWindowSection::activity;
}

}  // namespace morrowlake
