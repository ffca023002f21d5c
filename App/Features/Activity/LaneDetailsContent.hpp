#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Locale.hpp"

#include "Core/Trackers/ActivityTimeline.hpp"

namespace morrowlake {

class ActivityPageModel;

// Everything the details card under a selected lane says, worked out without a widget: the
// lane or its selected bin, the history note, the time by source, the file changes, what the
// lane includes and, for a swimlane bin, its exact intervals.
struct LaneDetailsContent {
    struct Figure {
        std::string text;  // the caption, a blank and the value
        bool isBold = false;
        friend bool operator==(const Figure&, const Figure&) = default;
    };
    struct Entry {
        std::string text;
        std::string symbol;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr const char* identifier = "activity-details";
    static constexpr const char* closeSymbol = "xmark";
    static constexpr const char* closeLabel = "Close activity details";
    static constexpr const char* trackerNote =
        "Any of these lanes. Overlapping time counts once; separate trackers may overlap.";

    std::string title;  // the lane's label
    std::string span;   // the period, or the bin's label
    std::optional<std::string> historyNote;
    std::vector<Figure> figures;
    std::optional<std::string> fileChanges;
    // A tracker's lane lists its entries under "Includes …" and the note; other lanes directly.
    std::optional<std::string> includesTitle;
    std::vector<Entry> entries;
    std::optional<std::string> intervals;

    // The card of the lane as the page's selection and model see it: at the selected bin when
    // the selection names one of the lane's bins, else the whole lane.
    static LaneDetailsContent make(const ActivityTimeline::Lane& lane, const ActivityTimeline& timeline,
                                   const ActivityPageModel& page, const Calendar& calendar = Calendar::current(),
                                   const Locale& locale = Locale::current());
    // The same from the parts: the period text, the selected cell (none: the whole lane), the
    // cell's label and whether the period is drawn as swimlanes.
    static LaneDetailsContent make(const ActivityTimeline::Lane& lane, const ActivityTimeline::Cell* cell,
                                   const std::string& period, const std::string& cellLabel, bool usesSwimlanes,
                                   const Calendar& calendar = Calendar::current(),
                                   const Locale& locale = Locale::current());

    // The first cell of the lane whose bin starts at `bin`.
    static const ActivityTimeline::Cell* cell(const ActivityTimeline::Lane& lane, std::optional<int64_t> bin);
    static std::vector<Figure> figuresOf(const ActivityTimeline::Totals& totals, bool isChanges,
                                         const Locale& locale = Locale::current());
    // The label, or "label · value" when they differ.
    static std::string entryText(const TrackerEntry& entry);

    friend bool operator==(const LaneDetailsContent&, const LaneDetailsContent&) = default;
};

}  // namespace morrowlake
