#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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
// works out a lane at a scale once. The slices are kept packed (each text once per day, a
// slice as indexes into them): a heavy day's tens of thousands of change slices share a few
// thousand paths. A render reads and matches them packed, through an index of their texts; which
// slices a lane matched is kept, so another scale bins those slices without matching again.
// The slices never change; what is kept is guarded by the day's own lock, so renders on
// several threads may share a day.
class ActivityTimelineDay {
public:
    using SliceList = std::shared_ptr<const std::vector<ActivitySlice>>;

    // A day's slices as consecutive lists: today's change slices stay one list from one fold
    // to the next while the rest is cut again.
    using SliceParts = std::vector<SliceList>;

    explicit ActivityTimelineDay(const std::vector<ActivitySlice>& slices);
    // Packed from a list it then shares while the caller holds it.
    explicit ActivityTimelineDay(SliceList slices);
    // Packed from parts it then shares while the caller holds them all. With `from`, the part at
    // `reused` holds `from`'s slices from `fromFirst` on, and their packed form is taken from
    // `from` instead of being made again, as is that of every slice of the other parts found
    // as it is at its place beside them in `from`: the day equals one packed from the parts.
    // When the day holds `from`'s texts and slices but for the times of a few (an open span
    // reaching further), it keeps what renders worked out of `from`: every lane's matches, its
    // reading's texts, and at each kept scale the lanes none of whose slices moved.
    explicit ActivityTimelineDay(SliceParts parts, const ActivityTimelineDay* from = nullptr, size_t reused = 0,
                                 size_t fromFirst = 0);
    // Taken as they are packed already (as a stored day decodes them): the day equals one
    // packed from their slices.
    explicit ActivityTimelineDay(PackedSlices packed);

    // The slices as they were given; unpacked once for everyone who holds them at the time.
    SliceList slices() const;
    // One slice unpacked, without its texts when only its source and times are asked for.
    ActivitySlice at(size_t index, bool withTexts = true) const;
    // Gives `slice` (the one `at` gave) the texts of the slice at `index`.
    void addTexts(size_t index, ActivitySlice& slice) const;
    size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    // What the packed slices and the lanes' kept matches hold in memory, roughly.
    size_t approximateBytes() const;
    friend bool operator==(const ActivityTimelineDay& a, const ActivityTimelineDay& b) {
        return a.texts_ == b.texts_ && a.packed_ == b.packed_;
    }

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
    // The slices a timeline reads (power left out), in list order, with their index: what a
    // day the window cuts works its lanes out from.
    struct Lookup {
        std::vector<const ActivitySlice*> slices;  // the caller keeps what they point into
        ActivitySliceIndex index;
        explicit Lookup(std::vector<const ActivitySlice*> read);
    };
    // What every scale shares of those slices. `first`..`last` holds every start and end.
    struct Reading {
        size_t count = 0;               // of the slices read
        std::vector<std::string> keys;  // the index's
        std::vector<TrackerEntry> catalog;
        ActivityTimeline::Totals totals;
        int64_t first = 0;
        int64_t last = 0;
        int64_t lastSpanEnd = 0;     // of the slices that are no points
        int64_t lastPointStart = 0;  // of the points
        bool inverted = false;       // a span ends before it starts
        explicit Reading(const Lookup& lookup);
        // Of a kept day's packed slices (power left out), `index` being the day's.
        Reading(const ActivityTimelineDay& day, const ActivitySliceIndex& index);
        // Whether cutting at the window leaves every slice as it is.
        bool inside(int64_t windowStart, int64_t windowEnd) const;
    };
    // The lanes at one scale, keyed by a tag and then the key their matches are kept by
    // (`matched`). Lanes are added, never removed.
    struct Scale {
        std::vector<TimelineScale::Bin> bins;  // the scale's bins that reach the day
        std::unordered_map<std::string, Lane> lanes;
    };
    static constexpr std::size_t keptScales = 2;

    // A period's lanes added up over a run of days that ends with this one, at the period's
    // bins: a render of the same days and one more (today after them) adds the kept sums to
    // that day's shares instead of adding every day again. Made and read by the render alone.
    // A few are kept, the latest used first, one per first day and bins: a week and a month
    // ending on the same day are revisited in turn, and a heavy period's run weighs megabytes.
    struct Run;
    static constexpr std::size_t keptRuns = 3;

    // One slice as it is kept: its texts as indexes into the day's.
    static constexpr uint32_t absent = PackedSlices::absent;
    using Packed = PackedSlices::Slice;
    const Packed& packed(size_t index) const { return packed_[index]; }
    // A packed slice's detail, none when it has none.
    const std::string* detail(const Packed& slice) const {
        return slice.detail == absent ? nullptr : &texts_[slice.detail];
    }
    // Positions of the slices a lane matched, ascending, into the packed slices.
    using Matched = std::vector<uint32_t>;

    // What follows runs under `lock()`.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    // The reading of every slice; made on first use, when `made` gets the index it was made
    // from, for the render to go on with.
    const Reading& reading(std::shared_ptr<const ActivitySliceIndex>* made = nullptr) const;
    // The packed slices (power left out) indexed by their texts, positions being packed ones;
    // shared while a render holds it, made again after.
    std::shared_ptr<const ActivitySliceIndex> index() const;
    // The packed positions of the slices (power left out) any of `entries` matches, ascending.
    Matched matching(const std::vector<TrackerEntry>& entries, const ActivitySliceIndex& index) const;
    // The kept lanes of these bins, made (and the oldest scale let go) when new.
    std::shared_ptr<Scale> scale(const std::vector<TimelineScale::Bin>& bins) const;
    // What the lane keyed `key` matched, none until `keepMatched` kept it.
    const Matched* matched(const std::string& key) const;
    // Keeps the packed positions the lane keyed `key` matched.
    const Matched& keepMatched(const std::string& key, Matched positions) const;
    // The runs ending with this day, the latest used first.
    const std::vector<std::shared_ptr<const Run>>& runs() const { return runs_; }
    // Moves the run at `index` first, as the latest used.
    void useRun(size_t index) const;
    // Keeps `run` first, in place of the one at `replacing` (one made for the same days and
    // bins) when there is one, else letting the oldest go beyond `keptRuns`.
    void keepRun(std::shared_ptr<const Run> run, size_t bytes, std::optional<size_t> replacing = std::nullopt) const;

private:
    // Packs the parts in order; see the constructor for `from`.
    void pack(const std::vector<const std::vector<ActivitySlice>*>& parts, const ActivityTimelineDay* from,
              size_t reused, size_t fromFirst);
    SliceList unpackLocked() const;
    // See the constructor: what renders kept of `from`, where it holds for this day.
    void keepRendersOf(const ActivityTimelineDay& from);
    void countPacked();

    std::vector<std::string> texts_;  // each distinct text once, in the order first met
    std::vector<Packed> packed_;
    size_t packedBytes_ = 0;  // of the texts and packed slices, which never change once made
    mutable std::mutex mutex_;
    mutable std::weak_ptr<const std::vector<ActivitySlice>> unpacked_;
    mutable std::weak_ptr<const ActivitySliceIndex> index_;
    mutable std::unique_ptr<Reading> reading_;
    mutable std::vector<std::shared_ptr<Scale>> scales_;  // the latest used first
    mutable std::unordered_map<std::string, Matched> matched_;
    mutable size_t matchedBytes_ = 0;
    mutable std::vector<std::shared_ptr<const Run>> runs_;
    mutable std::vector<size_t> runBytes_;  // beside `runs_`
};

}  // namespace morrowlake
