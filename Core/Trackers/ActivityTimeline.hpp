#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/TrackerEntry.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Trackers/ActivityTracker.hpp"
#include "Core/Trackers/TimelineScale.hpp"

namespace morrowlake {

class ActivityTimelineDay;

// The activity window's timeline of one period: bins, one lane per tracker, one per candidate
// entry, change lanes for folders and projects, per-bin cells and the period's totals. Time
// overlapping within a lane counts once; lanes may overlap each other.
struct ActivityTimeline {
    // Seconds of the union of the slices (changes slices excluded) and per source; `changes`
    // is a count. Awake and VPN time counts in `seconds` only.
    struct Totals {
        int64_t seconds = 0;
        int64_t focus = 0;
        int64_t agent = 0;
        int64_t observed = 0;  // Wi-Fi
        int64_t microphone = 0;
        int64_t camera = 0;
        int64_t changes = 0;
        int64_t presence = 0;
        int64_t passive = 0;
        friend bool operator==(const Totals&, const Totals&) = default;
    };
    struct Interval {
        int64_t start = 0;
        int64_t end = 0;
        friend bool operator==(const Interval&, const Interval&) = default;
    };
    struct Cell {
        TimelineScale::Bin bin;
        Totals totals;
        std::vector<Interval> intervals;  // merged busy time, ascending
        bool hasHistory = false;
        int historyDays = 0;  // days the bin touches that have an entry in the input
        int days = 0;         // calendar days the bin touches
        std::vector<std::string> notes;  // up to four distinct details, first seen first

        int64_t id() const { return bin.start; }
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Lane {
        std::string id;        // tracker UUID, entry id, or "changes|" and the entry id
        std::string label;
        std::string subtitle;  // "<n> lanes" for a tracker, else the entry's value
        std::optional<TrackerEntry::Kind> kind;  // none for a tracker
        std::vector<Cell> cells;                 // one per bin
        Totals totals;
        bool isChanges = false;
        std::vector<TrackerEntry> entries;
        friend bool operator==(const Lane&, const Lane&) = default;
    };

    static constexpr const char* changesLanePrefix = "changes|";
    static constexpr std::size_t maximumNotes = 4;

    TimelineScale scale;
    // Of all the period's slices up to now. Named apart from the rule `totals(slices)`, which C++
    // cannot overload with a field; `totals()` reads it.
    Totals periodTotals;
    std::vector<Lane> trackers;  // in the trackers' order
    std::vector<Lane> lanes;     // entry and change lanes, heaviest first
    std::vector<TrackerEntry> catalog;
    int availableDays = 0;  // elapsed days of the range present in the input
    int missingDays = 0;

    // `records` maps day keys to their slices; slices are cut at the range and at `now`. Days,
    // bins and history all use `calendar`.
    static ActivityTimeline build(const std::map<std::string, std::vector<ActivitySlice>>& records,
                                  const RangeNavigation& range, const std::vector<ActivityTracker>& trackers,
                                  double width, Instant now, const Calendar& calendar = Calendar::current());
    // The same over shared days, as the period store hands them out: each day's lanes are
    // worked out once per scale and kept with the day, and the period merges them. Equal to the
    // build over the days' slices; days whose slices overlap in time are read as that build
    // reads them. A null day is a day present without slices.
    using Days = std::map<std::string, std::shared_ptr<const ActivityTimelineDay>>;
    static ActivityTimeline build(const Days& days, const RangeNavigation& range,
                                  const std::vector<ActivityTracker>& trackers, double width, Instant now,
                                  const Calendar& calendar = Calendar::current());
    static Totals totals(const std::vector<ActivitySlice>& slices);
    static Totals totals(const std::vector<const ActivitySlice*>& slices);
    // Of a kept day's packed slices, power left out.
    static Totals totals(const ActivityTimelineDay& day);
    const Totals& totals() const { return periodTotals; }
    // Merged intervals of the slices that are no changes and do not end before they start;
    // touching intervals merge.
    static std::vector<Interval> unionIntervals(const std::vector<ActivitySlice>& slices);
    // Whether the path or one of its ancestors (never the root alone) is in `folders`.
    static bool isInside(const std::set<std::string>& folders, std::string_view path);

    friend bool operator==(const ActivityTimeline&, const ActivityTimeline&) = default;
};

}  // namespace morrowlake
