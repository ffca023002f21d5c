#include "App/Features/Activity/ActivityPageRules.hpp"

#include <algorithm>
#include <cmath>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

std::string ActivityPageRules::footnoteText() { return std::string(footnote); }

int ActivityPageRules::refreshDivisor(const HistoryRange& period, Instant now, const Calendar& calendar) {
    // `all` resolves to today alone without an earliest day, yet it reads the whole history.
    if (period.preset == HistoryRangePreset::all) return longPeriodDivisor;
    const RangeNavigation range = period.resolve(now, std::nullopt, calendar);
    const std::optional<int> days = LocalDay::dayCount(range.firstDayKey(calendar), range.lastDayKey(), calendar);
    return days && *days > longPeriodDays ? longPeriodDivisor : 1;
}

ActivityPageRules::Request ActivityPageRules::request(const HistoryRange& period, bool ready, int historyRevision,
                                                      int refreshTick, const std::string& currentDayKey, Instant now,
                                                      const Calendar& calendar) {
    Request request{period, ready, historyRevision, 0, currentDayKey};
    const RangeNavigation range = period.resolve(now, std::nullopt, calendar);
    if (range.contains(LocalDay::dayKey(now, calendar), calendar))
        request.refresh = refreshTick / refreshDivisor(period, now, calendar);
    return request;
}

ActivityPageRules::FocusRequest ActivityPageRules::focusRequest(const ActivityModel& model) {
    FocusRequest request{model.focusRevision.get(), {}};
    if (const auto& timeline = model.timeline.get())
        for (const ActivityTimeline::Lane& lane : timeline->trackers) request.lanes.push_back(lane.id);
    return request;
}

std::vector<ActivityPageRules::PageRow> ActivityPageRules::pageRows(const ActivityModel& model,
                                                                    const ActivityPageModel& page) {
    using Kind = PageRow::Kind;
    const auto& timeline = model.timeline.get();
    const auto& presentation = model.presentation.get();
    if (!timeline || !presentation) return {{Kind::intro}, {Kind::placeholder}};
    std::vector<PageRow> rows{{Kind::intro}, {Kind::summary}, {Kind::title}};
    std::vector<PageRow> groups = page.timelineRows(*presentation);
    rows.insert(rows.end(), groups.begin(), groups.end());
    if (timeline->lanes.empty()) rows.push_back({Kind::empty});
    rows.push_back({Kind::statistics});
    if (model.legacy.get()) rows.push_back({Kind::retained});
    rows.push_back({Kind::footer});
    return rows;
}

double ActivityPageRules::chartWidth(double available, double labelWidth, double totalWidth) {
    const double steps = std::floor((available - labelWidth - totalWidth - chartInsets) / chartStep);
    return std::max(steps * chartStep, minimumChartWidth);
}

std::string ActivityPageRules::scaleCaption(const TimelineScale& scale) {
    return scale.label + " per " + (scale.usesSwimlanes ? "segment" : "column");
}

std::optional<std::string> ActivityPageRules::historyNotice(int availableDays, int missingDays) {
    if (missingDays < 1) return std::nullopt;
    return "Detailed history is available for " + std::to_string(availableDays) + " of " +
           std::to_string(availableDays + missingDays) +
           " days. The totals above and trackers cover those days only; statistics also include retained daily "
           "summaries.";
}

bool ActivityPageRules::isRetainedOnly(const ActivityModel& model) {
    const auto& timeline = model.timeline.get();
    return timeline && timeline->lanes.empty() && model.legacy.get();
}

ActivityPageRules::SummaryDetail ActivityPageRules::summaryDetail(const ActivityModel& model) {
    const auto& detail = model.dayDetail.get();
    if (detail && detail->stats && detail->stats->hasDetail()) return SummaryDetail::dayRhythm;
    const auto& statistics = model.statistics.get();
    if (statistics && !statistics->isEmpty()) return SummaryDetail::patterns;
    return SummaryDetail::none;
}

std::optional<std::string> ActivityPageRules::focusedLane(const ActivityModel& model) {
    const auto& focused = model.focusedTracker.get();
    const auto& timeline = model.timeline.get();
    if (!focused || !timeline) return std::nullopt;
    for (const ActivityTimeline::Lane& lane : timeline->trackers)
        if (lane.id == *focused) return lane.id;
    return std::nullopt;
}

std::optional<std::string> ActivityPageRules::routedLane(const Navigator& navigator, const ActivityModel& model,
                                                         const Calendar& calendar) {
    const auto& rowID = navigator.highlightedRowID.get();
    const auto& dayKey = navigator.highlightedDayKey.get();
    if (!rowID || !dayKey || *dayKey != model.range.get().firstDayKey(calendar)) return std::nullopt;
    const auto& detail = model.dayDetail.get();
    if (!detail || !detail->lanes) return std::nullopt;
    const std::optional<DayLanes::Header> header = detail->lanes->header(*rowID);
    const auto& timeline = model.timeline.get();
    if (!header || !timeline) return std::nullopt;
    // The header's label may carry " · " and a suffix that no timeline lane has.
    const std::string name = header->name();
    const bool isChanges = rowID->starts_with("changes|");
    for (const ActivityTimeline::Lane& lane : timeline->lanes)
        if (lane.label == name && lane.isChanges == isChanges) return lane.id;
    return std::nullopt;
}

}  // namespace morrowlake
