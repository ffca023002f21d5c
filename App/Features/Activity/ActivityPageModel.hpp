#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Shell/Observed.hpp"

#include "Core/Activity/TrackerEntry.hpp"
#include "Core/Presentation/ActivityTimelinePresentation.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"

namespace morrowlake {

class ActivityModel;

// The activity page's own state, which lives as long as the page: the selected lane and bin,
// the groups shown whole, and the two column widths every lane row and the axis share. The
// page owns it; every row widget takes it by reference and redraws on `changed`. Main thread
// only.
class ActivityPageModel : public QObject {
    Q_OBJECT
public:
    enum class Field { selection, expanded };

    // The selected lane (its `id`) and bin (its `start`); no bin: the whole lane.
    struct Selection {
        std::string lane;
        std::optional<int64_t> bin;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    // One row of the page. The group and lane point into the presentation (and its timeline)
    // the rows were made from, which outlives them.
    struct PageRow {
        enum class Kind { header, lane, toggle, intro, summary, title, empty, statistics, retained, footer, placeholder };
        Kind kind = Kind::intro;
        const ActivityTimelinePresentation::Group* group = nullptr;  // header and toggle
        const ActivityTimeline::Lane* lane = nullptr;                // lane
        int64_t peak = 0;                                            // lane: its group's peak

        // "header|<key>", the lane's id, "toggle|<key>", or the fixed id of the kind.
        std::string id() const;
    };

    static constexpr double defaultLabelWidth = 174;
    static constexpr double defaultTotalWidth = 82;
    static constexpr double columnSpacing = 10;
    // A group other than the trackers lists this many lanes until it is expanded.
    static constexpr std::size_t collapsedLaneCount = 8;
    static constexpr const char* trackersGroupKey = "trackers";

    explicit ActivityPageModel(ActivityModel& model, double labelWidth = defaultLabelWidth,
                               double totalWidth = defaultTotalWidth);

    const double labelWidth;
    const double totalWidth;

    Observed<std::optional<Selection>> selection{[this] { Q_EMIT changed(Field::selection); }};
    // Keys of the groups whose every lane the user asked for; never persisted.
    Observed<std::set<std::string>> expanded{[this] { Q_EMIT changed(Field::expanded); }};

    ActivityModel& model() const { return model_; }

    // Selects the lane, at a bin or whole. Ends a tracker focus on any other lane (raising the
    // focus revision, also when nothing was focused); never toggles.
    void select(const ActivityTimeline::Lane& lane, std::optional<int64_t> bin);
    // The card's close button: no selection, no tracker focus, the focus revision raised.
    void clearSelection();
    // Escape on the page: clears as above when something is selected; false (not handled)
    // otherwise.
    bool handleEscape();
    // Shows the group whole, or back to its first lanes.
    void toggle(const std::string& groupKey);
    bool isExpanded(const std::string& groupKey) const { return expanded->contains(groupKey); }

    // The header, lane and toggle rows of every group of the presentation, in order.
    std::vector<PageRow> timelineRows(const ActivityTimelinePresentation& presentation) const;

    // The selected bin when the selection lies in the lane.
    std::optional<int64_t> selectedBin(const ActivityTimeline::Lane& lane) const;
    bool isSelected(const ActivityTimeline::Lane& lane) const { return selection->has_value() && (*selection)->lane == lane.id; }

    // The presentation's label of the bin; empty without one.
    std::string intervalLabel(const TimelineScale::Bin& bin) const;
    // What the lane includes, in its order.
    static std::vector<TrackerEntry> includedLanes(const ActivityTimeline::Lane& lane) { return lane.entries; }

Q_SIGNALS:
    void changed(morrowlake::ActivityPageModel::Field field);

private:
    void endTrackerFocus();

    ActivityModel& model_;
};

}  // namespace morrowlake
