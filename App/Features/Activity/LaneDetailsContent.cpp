#include "App/Features/Activity/LaneDetailsContent.hpp"

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/Activity/ActivityPageModel.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"

#include "Core/Presentation/ActivityDetails.hpp"
#include "Core/Presentation/ActivityTimelineDetails.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

const ActivityTimeline::Cell* LaneDetailsContent::cell(const ActivityTimeline::Lane& lane, std::optional<int64_t> bin) {
    if (!bin) return nullptr;
    for (const ActivityTimeline::Cell& cell : lane.cells)
        if (cell.bin.start == *bin) return &cell;
    return nullptr;
}

std::vector<LaneDetailsContent::Figure> LaneDetailsContent::figuresOf(const ActivityTimeline::Totals& totals,
                                                                    bool isChanges, const Locale& locale) {
    std::vector<Figure> result;
    result.push_back({"Total " + (isChanges ? CountFormatting::count(totals.changes, locale)
                                            : ActiveTimeFormatting::duration(totals.seconds)),
                      true});
    const auto add = [&](std::string caption, int64_t seconds) {
        if (seconds >= 1) result.push_back({std::move(caption) + ActiveTimeFormatting::duration(seconds), false});
    };
    add("Focus ", totals.focus);
    add("Agents ", totals.agent);
    add("Wi-Fi ", totals.observed);
    add("Microphone ", totals.microphone);
    add("Camera ", totals.camera);
    add(std::string(PowerWording::screenOnLabel) + " ", totals.passive);
    return result;
}

std::string LaneDetailsContent::entryText(const TrackerEntry& entry) {
    if (entry.label == entry.value) return entry.shownLabel();
    return entry.shownLabel() + " · " + entry.value;
}

LaneDetailsContent LaneDetailsContent::make(const ActivityTimeline::Lane& lane, const ActivityTimeline::Cell* cell,
                                            const std::string& period, const std::string& cellLabel,
                                            bool usesSwimlanes, const Calendar& calendar, const Locale& locale) {
    LaneDetailsContent content;
    content.title = lane.label;
    content.span = cell ? cellLabel : period;
    if (cell) content.historyNote = ActivityTimelineDetails::historyNote(*cell);
    const ActivityTimeline::Totals& totals = cell ? cell->totals : lane.totals;
    content.figures = figuresOf(totals, lane.isChanges, locale);
    if (totals.changes >= 1 && !lane.isChanges) content.fileChanges = CountFormatting::fileChanges(totals.changes, locale);
    if (!lane.kind)
        content.includesTitle = "Includes " + CountFormatting::lanes(static_cast<int64_t>(lane.entries.size()), locale);
    for (const TrackerEntry& entry : ActivityPageModel::includedLanes(lane))
        content.entries.push_back({entryText(entry), std::string(entry.symbol())});
    if (cell && usesSwimlanes && !cell->intervals.empty())
        content.intervals = ActivityDetails::intervalList(cell->intervals, calendar);
    return content;
}

LaneDetailsContent LaneDetailsContent::make(const ActivityTimeline::Lane& lane, const ActivityTimeline& timeline,
                                            const ActivityPageModel& page, const Calendar& calendar,
                                            const Locale& locale) {
    const ActivityTimeline::Cell* selected = cell(lane, page.selectedBin(lane));
    const auto& presentation = page.model().presentation.get();
    const std::string period = presentation ? presentation->period() : std::string();
    const std::string label = selected ? page.intervalLabel(selected->bin) : std::string();
    return make(lane, selected, period, label, timeline.scale.usesSwimlanes, calendar, locale);
}

}  // namespace morrowlake
