#include "App/Features/Activity/ActivityPageModel.hpp"

#include <algorithm>

#include "App/Features/Activity/ActivityModel.hpp"

namespace morrowlake {

std::string ActivityPageModel::PageRow::id() const {
    switch (kind) {
        case Kind::header: return "header|" + (group ? group->key : std::string());
        case Kind::lane: return lane ? lane->id : std::string();
        case Kind::toggle: return "toggle|" + (group ? group->key : std::string());
        case Kind::intro: return "top";
        case Kind::summary: return "summary";
        case Kind::title: return "timeline";
        case Kind::empty: return "empty";
        case Kind::statistics: return "statistics";
        case Kind::retained: return "retained";
        case Kind::footer: return "footer";
        case Kind::placeholder: return "placeholder";
    }
    return {};
}

ActivityPageModel::ActivityPageModel(ActivityModel& model, double labelWidth, double totalWidth)
    : labelWidth(labelWidth), totalWidth(totalWidth), model_(model) {}

void ActivityPageModel::endTrackerFocus() {
    model_.focusedTracker.reset();
    model_.focusRevision = model_.focusRevision.get() + 1;
}

void ActivityPageModel::select(const ActivityTimeline::Lane& lane, std::optional<int64_t> bin) {
    const std::optional<std::string>& focused = model_.focusedTracker.get();
    if (!focused || *focused != lane.id) endTrackerFocus();
    selection = Selection{lane.id, bin};
}

void ActivityPageModel::clearSelection() {
    selection.reset();
    endTrackerFocus();
}

bool ActivityPageModel::handleEscape() {
    if (!selection->has_value()) return false;
    clearSelection();
    return true;
}

void ActivityPageModel::toggle(const std::string& groupKey) {
    std::set<std::string> keys = expanded.get();
    if (!keys.erase(groupKey)) keys.insert(groupKey);
    expanded = std::move(keys);
}

std::vector<ActivityPageModel::PageRow> ActivityPageModel::timelineRows(
    const ActivityTimelinePresentation& presentation) const {
    std::vector<PageRow> rows;
    for (const ActivityTimelinePresentation::Group& group : presentation.groups()) {
        const bool isTrackers = group.key == trackersGroupKey;
        const bool whole = isTrackers || isExpanded(group.key);
        rows.push_back({PageRow::Kind::header, &group});
        const std::size_t shown =
            whole ? group.lanes.size() : std::min(group.lanes.size(), collapsedLaneCount);
        for (std::size_t index = 0; index < shown; ++index)
            rows.push_back({PageRow::Kind::lane, nullptr, group.lanes[index], group.peak});
        if (group.lanes.size() > collapsedLaneCount && !isTrackers) rows.push_back({PageRow::Kind::toggle, &group});
    }
    return rows;
}

std::optional<int64_t> ActivityPageModel::selectedBin(const ActivityTimeline::Lane& lane) const {
    return isSelected(lane) ? (*selection)->bin : std::nullopt;
}

std::string ActivityPageModel::intervalLabel(const TimelineScale::Bin& bin) const {
    const auto& presentation = model_.presentation.get();
    if (!presentation) return {};
    auto found = presentation->intervals().find(bin.start);
    return found == presentation->intervals().end() ? std::string() : found->second;
}

}  // namespace morrowlake
