#include "Core/Trackers/ActivityTimelineDay.hpp"

#include <algorithm>
#include <limits>

namespace morrowlake {

ActivityTimelineDay::ActivityTimelineDay(std::vector<ActivitySlice> slices) : slices_(std::move(slices)) {}

ActivityTimelineDay::Reading::Reading(std::vector<const ActivitySlice*> read)
    : slices(std::move(read)),
      index(slices),
      keys(index.keys()),
      catalog(TrackerEntry::catalogInPlace(slices)),
      totals(ActivityTimeline::totals(slices)) {
    if (slices.empty()) return;
    first = lastSpanEnd = lastPointStart = std::numeric_limits<int64_t>::max();
    last = std::numeric_limits<int64_t>::min();
    bool spans = false, points = false;
    for (const ActivitySlice* slice : slices) {
        first = std::min({first, slice->start, slice->end});
        last = std::max({last, slice->start, slice->end});
        if (slice->source == ActivitySlice::Source::changes || slice->start == slice->end) {
            lastPointStart = points ? std::max(lastPointStart, slice->start) : slice->start;
            points = true;
        } else {
            lastSpanEnd = spans ? std::max(lastSpanEnd, slice->end) : slice->end;
            spans = true;
            inverted = inverted || slice->end < slice->start;
        }
    }
    if (!spans) lastSpanEnd = std::numeric_limits<int64_t>::min();
    if (!points) lastPointStart = std::numeric_limits<int64_t>::min();
}

bool ActivityTimelineDay::Reading::inside(int64_t windowStart, int64_t windowEnd) const {
    if (slices.empty()) return true;
    // A point stays when it starts before the end, a span when it ends by it.
    return !inverted && windowStart <= first && lastSpanEnd <= windowEnd && lastPointStart < windowEnd;
}

const ActivityTimelineDay::Reading& ActivityTimelineDay::reading() const {
    if (!reading_) {
        std::vector<const ActivitySlice*> read;
        read.reserve(slices_.size());
        for (const ActivitySlice& slice : slices_)
            if (slice.source != ActivitySlice::Source::power) read.push_back(&slice);
        reading_ = std::make_unique<Reading>(std::move(read));
    }
    return *reading_;
}

std::shared_ptr<ActivityTimelineDay::Scale> ActivityTimelineDay::scale(const std::vector<TimelineScale::Bin>& bins) const {
    auto found = std::find_if(scales_.begin(), scales_.end(),
                              [&](const std::shared_ptr<Scale>& scale) { return scale->bins == bins; });
    if (found != scales_.end()) {
        std::rotate(scales_.begin(), found, found + 1);
        return scales_.front();
    }
    auto made = std::make_shared<Scale>();
    made->bins = bins;
    scales_.insert(scales_.begin(), made);
    if (scales_.size() > keptScales) scales_.pop_back();
    return made;
}

}  // namespace morrowlake
