#include "Core/Trackers/ActivityTimelineDay.hpp"

#include <algorithm>
#include <deque>
#include <string_view>
#include <limits>

namespace morrowlake {

ActivityTimelineDay::ActivityTimelineDay(const std::vector<ActivitySlice>& slices) { pack({&slices}, nullptr, 0, 0); }

ActivityTimelineDay::ActivityTimelineDay(SliceList slices) : ActivityTimelineDay(SliceParts{std::move(slices)}) {}

ActivityTimelineDay::ActivityTimelineDay(SliceParts parts, const ActivityTimelineDay* from, size_t reused,
                                         size_t fromFirst) {
    std::vector<const std::vector<ActivitySlice>*> lists;
    for (const SliceList& part : parts) lists.push_back(part.get());
    pack(lists, from, reused, fromFirst);
    for (const SliceList& part : parts) parts_.push_back(part);
    if (parts.size() == 1) unpacked_ = parts.front();
}

void ActivityTimelineDay::pack(const std::vector<const std::vector<ActivitySlice>*>& parts,
                               const ActivityTimelineDay* from, size_t reused, size_t fromFirst) {
    std::unordered_map<std::string_view, uint32_t> known;
    // Texts are appended to a vector whose strings may move: look them up by a view into a
    // copy that stays put.
    std::deque<std::string> kept;
    auto text = [&](const std::string& value) {
        auto found = known.find(value);
        if (found != known.end()) return found->second;
        const auto index = static_cast<uint32_t>(kept.size());
        known.emplace(kept.emplace_back(value), index);
        return index;
    };
    size_t total = 0;
    for (const std::vector<ActivitySlice>* part : parts) total += part->size();
    packed_.reserve(total);
    for (size_t n = 0; n < parts.size(); ++n) {
        const std::vector<ActivitySlice>& slices = *parts[n];
        // The reused part's texts are met in the same order as packing its slices would meet
        // them, so the day's texts come out as they would.
        auto sameSlices = [&] {
            if (from == nullptr || n != reused || fromFirst > from->packed_.size() ||
                from->packed_.size() - fromFirst < slices.size())
                return false;
            for (size_t i = 0; i < slices.size(); ++i) {
                const Packed& was = from->packed_[fromFirst + i];
                const ActivitySlice& slice = slices[i];
                if (was.source != slice.source || was.start != slice.start || was.end != slice.end ||
                    was.changes != slice.changes)
                    return false;
            }
            return true;
        };
        if (sameSlices()) {
            std::vector<uint32_t> remap(from->texts_.size(), absent);
            auto mapped = [&](uint32_t index) {
                if (index == absent) return absent;
                uint32_t& to = remap[index];
                if (to == absent) to = text(from->texts_[index]);
                return to;
            };
            for (size_t i = 0; i < slices.size(); ++i) {
                Packed& packed = packed_.emplace_back(from->packed_[fromFirst + i]);
                packed.app = mapped(packed.app);
                packed.bundleID = mapped(packed.bundleID);
                packed.website = mapped(packed.website);
                packed.path = mapped(packed.path);
                packed.project = mapped(packed.project);
                packed.unit = mapped(packed.unit);
                packed.detail = mapped(packed.detail);
            }
            continue;
        }
        for (const ActivitySlice& slice : slices) {
            Packed& packed = packed_.emplace_back();
            packed.source = slice.source;
            packed.start = slice.start;
            packed.end = slice.end;
            packed.changes = slice.changes;
            packed.app = text(slice.app);
            packed.bundleID = text(slice.bundleID);
            packed.website = text(slice.website);
            packed.path = text(slice.path);
            packed.project = text(slice.project);
            if (slice.unit) packed.unit = text(*slice.unit);
            if (slice.detail) packed.detail = text(*slice.detail);
        }
    }
    texts_.reserve(kept.size());
    for (std::string& value : kept) texts_.push_back(std::move(value));
}

std::optional<ActivityTimelineDay::SliceParts> ActivityTimelineDay::heldParts() const {
    if (parts_.empty()) return std::nullopt;
    SliceParts held;
    for (const auto& part : parts_) {
        SliceList list = part.lock();
        if (!list) return std::nullopt;
        held.push_back(std::move(list));
    }
    return held;
}

ActivityTimelineDay::SliceList ActivityTimelineDay::slices() const {
    std::lock_guard lock(mutex_);
    return unpackLocked();
}

ActivitySlice ActivityTimelineDay::at(size_t index, bool withTexts) const {
    const Packed& packed = packed_.at(index);
    ActivitySlice slice;
    slice.source = packed.source;
    slice.start = packed.start;
    slice.end = packed.end;
    slice.changes = packed.changes;
    if (withTexts) addTexts(index, slice);
    return slice;
}

void ActivityTimelineDay::addTexts(size_t index, ActivitySlice& slice) const {
    const Packed& packed = packed_.at(index);
    slice.app = texts_[packed.app];
    slice.bundleID = texts_[packed.bundleID];
    slice.website = texts_[packed.website];
    slice.path = texts_[packed.path];
    slice.project = texts_[packed.project];
    if (packed.unit != absent) slice.unit = texts_[packed.unit];
    if (packed.detail != absent) slice.detail = texts_[packed.detail];
}

ActivityTimelineDay::SliceList ActivityTimelineDay::unpackLocked() const {
    if (SliceList held = unpacked_.lock()) return held;
    auto made = std::make_shared<std::vector<ActivitySlice>>();
    made->reserve(packed_.size());
    for (size_t index = 0; index < packed_.size(); ++index) made->push_back(at(index));
    SliceList held = std::move(made);
    unpacked_ = held;
    return held;
}

size_t ActivityTimelineDay::approximateBytes() const {
    size_t bytes = sizeof(ActivityTimelineDay) + packed_.capacity() * sizeof(Packed) +
                   texts_.capacity() * sizeof(std::string);
    for (const std::string& text : texts_) bytes += text.capacity() > 15 ? text.capacity() + 1 : 0;
    return bytes;
}

ActivityTimelineDay::Lookup::Lookup(std::vector<const ActivitySlice*> read, SliceList kept)
    : owner(std::move(kept)), slices(std::move(read)), index(slices) {}

ActivityTimelineDay::Reading::Reading(const Lookup& lookup)
    : count(lookup.slices.size()),
      keys(lookup.index.keys()),
      catalog(TrackerEntry::catalogInPlace(lookup.slices)),
      totals(ActivityTimeline::totals(lookup.slices)) {
    const std::vector<const ActivitySlice*>& slices = lookup.slices;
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
    if (count == 0) return true;
    // A point stays when it starts before the end, a span when it ends by it.
    return !inverted && windowStart <= first && lastSpanEnd <= windowEnd && lastPointStart < windowEnd;
}

const ActivityTimelineDay::Reading& ActivityTimelineDay::reading(std::shared_ptr<const Lookup>* made) const {
    if (!reading_) {
        std::shared_ptr<const Lookup> slices = lookup();
        reading_ = std::make_unique<Reading>(*slices);
        if (made) *made = std::move(slices);
    }
    return *reading_;
}

std::shared_ptr<const ActivityTimelineDay::Lookup> ActivityTimelineDay::lookup() const {
    if (std::shared_ptr<const Lookup> held = lookup_.lock()) return held;
    // Parts still held are read in place, kept alive together by the lookup.
    if (std::optional<SliceParts> parts = heldParts(); parts && parts->size() > 1) {
        std::vector<const ActivitySlice*> read;
        read.reserve(packed_.size());
        for (const SliceList& part : *parts)
            for (const ActivitySlice& slice : *part)
                if (slice.source != ActivitySlice::Source::power) read.push_back(&slice);
        auto holder = std::make_shared<const SliceParts>(std::move(*parts));
        auto made = std::make_shared<const Lookup>(std::move(read), SliceList(holder, holder->front().get()));
        lookup_ = made;
        return made;
    }
    SliceList all = unpackLocked();
    std::vector<const ActivitySlice*> read;
    read.reserve(all->size());
    for (const ActivitySlice& slice : *all)
        if (slice.source != ActivitySlice::Source::power) read.push_back(&slice);
    auto made = std::make_shared<const Lookup>(std::move(read), std::move(all));
    lookup_ = made;
    return made;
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
