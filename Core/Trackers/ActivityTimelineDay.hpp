#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/TrackerEntry.hpp"
#include "Core/Trackers/ActivitySliceIndex.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"
#include "Core/Trackers/TimelineScale.hpp"

namespace morrowlake {

// One day's slices as the activity timeline reads them, with what renders took of them kept
// beside them: the day's catalog and totals, and per scale each lane's per-bin totals. A render
// of a period merges these per-day totals instead of reading every day's slices again; a day
// works out a lane at a scale once. The slices never change; what is kept is guarded by the
// day's own lock, so renders on several threads may share a day.
class ActivityTimelineDay {
public:
    explicit ActivityTimelineDay(std::vector<ActivitySlice> slices);

    const std::vector<ActivitySlice>& slices() const { return slices_; }
    bool empty() const { return slices_.empty(); }
    friend bool operator==(const ActivityTimelineDay& a, const ActivityTimelineDay& b) { return a.slices_ == b.slices_; }

    // One lane's share of one bin.
    struct Cell {
        std::size_t bin = 0;  // into the bins of the scale's part of the day
        ActivityTimeline::Totals totals;
        std::vector<ActivityTimeline::Interval> intervals;
        std::vector<std::string> notes;
    };
    // One lane's share of the day.
    struct Lane {
        ActivityTimeline::Totals totals;
        std::vector<Cell> cells;  // ascending, only the bins its slices reach
        bool onlyChanges = true;  // every slice it matched is a change
        bool hasChanges = false;  // one of them is
        int64_t changes = 0;      // the count of the change slices it matched
    };
    // The slices a timeline reads (power left out), in list order, and what every scale shares
    // of them. `first`..`last` holds every start and end.
    struct Reading {
        std::vector<const ActivitySlice*> slices;
        ActivitySliceIndex index;
        std::vector<std::string> keys;  // the index's
        std::vector<TrackerEntry> catalog;
        ActivityTimeline::Totals totals;
        int64_t first = 0;
        int64_t last = 0;
        int64_t lastSpanEnd = 0;     // of the slices that are no points
        int64_t lastPointStart = 0;  // of the points
        bool inverted = false;       // a span ends before it starts
        explicit Reading(std::vector<const ActivitySlice*> read);
        // Whether cutting at the window leaves every slice as it is.
        bool inside(int64_t windowStart, int64_t windowEnd) const;
    };
    // The lanes at one scale, keyed by what they match. Lanes are added, never removed.
    struct Scale {
        std::vector<TimelineScale::Bin> bins;  // the scale's bins that reach the day
        std::unordered_map<std::string, Lane> lanes;
    };
    static constexpr std::size_t keptScales = 2;

    // What follows runs under `lock()`.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    // The reading of every slice; made on first use.
    const Reading& reading() const;
    // The kept lanes of these bins, made (and the oldest scale let go) when new.
    std::shared_ptr<Scale> scale(const std::vector<TimelineScale::Bin>& bins) const;

private:
    std::vector<ActivitySlice> slices_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Reading> reading_;
    mutable std::vector<std::shared_ptr<Scale>> scales_;  // the latest used first
};

}  // namespace morrowlake
