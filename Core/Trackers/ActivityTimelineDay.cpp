#include "Core/Trackers/ActivityTimelineDay.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <deque>
#include <string_view>
#include <limits>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Foundation/HeapBytes.hpp"

namespace morrowlake {

ActivityTimelineDay::ActivityTimelineDay(const std::vector<ActivitySlice>& slices) { pack({&slices}, nullptr, 0, 0); }

ActivityTimelineDay::ActivityTimelineDay(SliceList slices) : ActivityTimelineDay(SliceParts{std::move(slices)}) {}

ActivityTimelineDay::ActivityTimelineDay(SliceParts parts, const ActivityTimelineDay* from, size_t reused,
                                         size_t fromFirst) {
    std::vector<const std::vector<ActivitySlice>*> lists;
    for (const SliceList& part : parts) lists.push_back(part.get());
    pack(lists, from, reused, fromFirst);
    if (parts.size() == 1) unpacked_ = parts.front();
    if (from) keepRendersOf(*from);
}

ActivityTimelineDay::ActivityTimelineDay(PackedSlices packed)
    : texts_(std::move(packed.texts)), packed_(std::move(packed.slices)) {
    countPacked();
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
    // A slice taken from `from` meets its texts in the order packing it would, so the day's
    // texts come out as they would.
    std::vector<uint32_t> remap(from ? from->texts_.size() : 0, absent);
    auto mapped = [&](uint32_t index) {
        if (index == absent) return absent;
        uint32_t& to = remap[index];
        if (to == absent) to = text(from->texts_[index]);
        return to;
    };
    auto copy = [&](const Packed& was) {
        Packed& packed = packed_.emplace_back(was);
        packed.app = mapped(packed.app);
        packed.bundleID = mapped(packed.bundleID);
        packed.website = mapped(packed.website);
        packed.path = mapped(packed.path);
        packed.project = mapped(packed.project);
        packed.unit = mapped(packed.unit);
        packed.detail = mapped(packed.detail);
    };
    auto sameTimes = [](const Packed& was, const ActivitySlice& slice) {
        return was.source == slice.source && was.start == slice.start && was.end == slice.end &&
               was.changes == slice.changes;
    };
    // The other parts lie beside the reused one in `from` too: a slice found there as it is
    // (today's earlier activity, a span that stayed) is copied without hashing its texts.
    auto sameSlice = [&](const Packed& was, const ActivitySlice& slice) {
        const std::vector<std::string>& texts = from->texts_;
        auto same = [&](uint32_t index, const std::optional<std::string>& value) {
            return index == absent ? !value : value && texts[index] == *value;
        };
        return sameTimes(was, slice) && texts[was.app] == slice.app && texts[was.bundleID] == slice.bundleID &&
               texts[was.website] == slice.website && texts[was.path] == slice.path &&
               texts[was.project] == slice.project && same(was.unit, slice.unit) && same(was.detail, slice.detail);
    };
    size_t fromAt = 0;  // where the part's slices would start in `from`
    for (size_t n = 0; n < parts.size(); ++n) {
        const std::vector<ActivitySlice>& slices = *parts[n];
        if (n == reused) fromAt = fromFirst;
        const size_t first = fromAt;
        fromAt += slices.size();
        // The reused part is the list `from` was packed from, its times checked.
        auto sameSlices = [&] {
            if (from == nullptr || n != reused || fromFirst > from->packed_.size() ||
                from->packed_.size() - fromFirst < slices.size())
                return false;
            for (size_t i = 0; i < slices.size(); ++i)
                if (!sameTimes(from->packed_[fromFirst + i], slices[i])) return false;
            return true;
        };
        if (sameSlices()) {
            for (size_t i = 0; i < slices.size(); ++i) copy(from->packed_[fromFirst + i]);
            continue;
        }
        for (size_t i = 0; i < slices.size(); ++i) {
            const ActivitySlice& slice = slices[i];
            if (from && n != reused && first + i < from->packed_.size() && sameSlice(from->packed_[first + i], slice)) {
                copy(from->packed_[first + i]);
                continue;
            }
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
    countPacked();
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

// Counted once: the period store asks every day's bytes at each load, and only the matches grow.
void ActivityTimelineDay::countPacked() {
    packedBytes_ = packed_.capacity() * sizeof(Packed) + texts_.capacity() * sizeof(std::string);
    for (const std::string& text : texts_) packedBytes_ += heapBytes(text);
}

size_t ActivityTimelineDay::approximateBytes() const {
    std::lock_guard lock(mutex_);
    size_t runs = 0;
    for (size_t bytes : runBytes_) runs += bytes;
    return sizeof(ActivityTimelineDay) + packedBytes_ + matchedBytes_ + runs;
}

ActivityTimelineDay::Lookup::Lookup(std::vector<const ActivitySlice*> read)
    : slices(std::move(read)), index(slices) {}

namespace {

// Where every start and end lies, of ActivitySlices or packed ones alike.
template <class Slices, class Get>
void readTimes(ActivityTimelineDay::Reading& reading, const Slices& slices, Get&& get) {
    bool spans = false, points = false;
    reading.first = reading.lastSpanEnd = reading.lastPointStart = std::numeric_limits<int64_t>::max();
    reading.last = std::numeric_limits<int64_t>::min();
    for (const auto& item : slices) {
        const auto& slice = get(item);
        if (slice.source == ActivitySlice::Source::power) continue;
        reading.first = std::min({reading.first, slice.start, slice.end});
        reading.last = std::max({reading.last, slice.start, slice.end});
        if (slice.source == ActivitySlice::Source::changes || slice.start == slice.end) {
            reading.lastPointStart = points ? std::max(reading.lastPointStart, slice.start) : slice.start;
            points = true;
        } else {
            reading.lastSpanEnd = spans ? std::max(reading.lastSpanEnd, slice.end) : slice.end;
            spans = true;
            reading.inverted = reading.inverted || slice.end < slice.start;
        }
    }
    if (!spans) reading.lastSpanEnd = std::numeric_limits<int64_t>::min();
    if (!points) reading.lastPointStart = std::numeric_limits<int64_t>::min();
}

using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;

// TrackerEntry::catalogInPlace over the packed slices (power left out): an entry is its kind and
// its value's text index, so each slice costs array steps instead of a text's hash.
std::vector<TrackerEntry> packedCatalog(const ActivityTimelineDay& day, const std::vector<std::string>& texts) {
    constexpr uint32_t none = ActivityTimelineDay::absent;
    std::array<std::vector<uint32_t>, TrackerEntry::allCases.size()> labels;  // per kind, by value
    bool active = false, passive = false;
    auto put = [&](Kind kind, uint32_t value, uint32_t label) {
        std::vector<uint32_t>& of = labels[static_cast<size_t>(kind)];
        if (of.empty()) of.assign(texts.size(), none);
        of[value] = label;
    };
    for (size_t index = 0; index < day.size(); ++index) {
        const ActivityTimelineDay::Packed& slice = day.packed(index);
        if (slice.source == Source::power) continue;
        if (std::optional<TrackerEntry::Named> offered = TrackerEntry::named(slice.source)) {
            const uint32_t value = offered->byBundle && !texts[slice.bundleID].empty() ? slice.bundleID : slice.app;
            if (!texts[value].empty()) put(offered->kind, value, slice.app);
        } else if (slice.source == Source::presence) {
            active = true;
        } else if (slice.source == Source::passive) {
            passive = true;
        }
        if (!texts[slice.website].empty()) put(Kind::website, slice.website, slice.website);
        if (!texts[slice.project].empty()) {
            const uint32_t group = slice.unit != none ? slice.unit : slice.path;
            put(Kind::project, texts[group].empty() ? slice.project : group, slice.project);
        }
        if (!texts[slice.path].empty()) put(Kind::folder, slice.path, slice.path);
    }
    std::vector<TrackerEntry> made;
    auto add = [&](Kind kind, std::string value, std::string label) {
        TrackerEntry& entry = made.emplace_back();
        entry.kind = kind;
        entry.value = std::move(value);
        entry.label = std::move(label);
    };
    if (active) add(Kind::presence, TrackerEntry::activeValue, TrackerEntry::activeLabel);
    if (passive) add(Kind::presence, TrackerEntry::passiveValue, TrackerEntry::passiveLabel);
    for (size_t kind = 0; kind < labels.size(); ++kind) {
        for (size_t value = 0; value < labels[kind].size(); ++value) {
            const uint32_t label = labels[kind][value];
            if (label == none) continue;
            if (static_cast<Kind>(kind) == Kind::folder) {
                add(Kind::folder, texts[value], ActivityInvestigation::lastComponent(texts[value]));
            } else {
                add(static_cast<Kind>(kind), texts[value], texts[label]);
            }
        }
    }
    // Sorted as positions, each entry then moved once: ids are unique, so the order is total.
    std::vector<uint32_t> order(made.size());
    for (size_t n = 0; n < order.size(); ++n) order[n] = static_cast<uint32_t>(n);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return std::forward_as_tuple(rawValue(made[a].kind), made[a].label, made[a].value) <
               std::forward_as_tuple(rawValue(made[b].kind), made[b].label, made[b].value);
    });
    std::vector<TrackerEntry> result;
    result.reserve(made.size());
    for (uint32_t n : order) result.push_back(std::move(made[n]));
    return result;
}

}  // namespace

ActivityTimelineDay::Reading::Reading(const Lookup& lookup)
    : count(lookup.slices.size()),
      keys(lookup.index.keys()),
      catalog(TrackerEntry::catalogInPlace(lookup.slices)),
      totals(ActivityTimeline::totals(lookup.slices)) {
    if (count > 0) readTimes(*this, lookup.slices, [](const ActivitySlice* slice) -> const ActivitySlice& { return *slice; });
}

ActivityTimelineDay::Reading::Reading(const ActivityTimelineDay& day, const ActivitySliceIndex& index)
    : keys(index.keys()), catalog(packedCatalog(day, day.texts_)), totals(ActivityTimeline::totals(day)) {
    count = size_t(std::count_if(day.packed_.begin(), day.packed_.end(),
                                 [](const Packed& slice) { return slice.source != Source::power; }));
    if (count > 0) readTimes(*this, day.packed_, [](const Packed& slice) -> const Packed& { return slice; });
}

void ActivityTimelineDay::keepRendersOf(const ActivityTimelineDay& from) {
    std::lock_guard lock(from.mutex_);
    if ((!from.reading_ && from.matched_.empty()) || from.packed_.size() != packed_.size() || from.texts_ != texts_)
        return;
    // Matching reads a slice's source and texts alone: while those are the same, so is every match.
    std::vector<uint32_t> moved;
    for (size_t index = 0; index < packed_.size(); ++index) {
        const Packed& was = from.packed_[index];
        const Packed& now = packed_[index];
        if (was == now) continue;
        if (std::tie(was.source, was.app, was.bundleID, was.website, was.path, was.project, was.unit, was.detail) !=
            std::tie(now.source, now.app, now.bundleID, now.website, now.path, now.project, now.unit, now.detail))
            return;
        moved.push_back(static_cast<uint32_t>(index));
    }
    matched_ = from.matched_;
    matchedBytes_ = from.matchedBytes_;
    index_ = from.index_;
    // The index's keys and the catalog read texts alone; the times are read again.
    if (from.reading_) {
        reading_ = std::make_unique<Reading>(*from.reading_);
        reading_->totals = ActivityTimeline::totals(*this);
        reading_->inverted = false;
        if (reading_->count > 0) readTimes(*reading_, packed_, [](const Packed& slice) -> const Packed& { return slice; });
    }
    // A lane of a scale is its matched slices binned: it holds while none of them moved.
    auto holds = [&](const std::string& key) {
        auto found = matched_.find(key.substr(1));
        if (found == matched_.end()) return false;
        const Matched& positions = found->second;
        return std::none_of(moved.begin(), moved.end(), [&](uint32_t index) {
            return std::binary_search(positions.begin(), positions.end(), index);
        });
    };
    for (const std::shared_ptr<Scale>& scale : from.scales_) {
        auto kept = std::make_shared<Scale>();
        kept->bins = scale->bins;
        for (const auto& [key, lane] : scale->lanes)
            if (holds(key)) kept->lanes.emplace(key, lane);
        scales_.push_back(std::move(kept));
    }
}

bool ActivityTimelineDay::Reading::inside(int64_t windowStart, int64_t windowEnd) const {
    if (count == 0) return true;
    // A point stays when it starts before the end, a span when it ends by it.
    return !inverted && windowStart <= first && lastSpanEnd <= windowEnd && lastPointStart < windowEnd;
}

const ActivityTimelineDay::Reading& ActivityTimelineDay::reading(std::shared_ptr<const ActivitySliceIndex>* made) const {
    if (!reading_) {
        std::shared_ptr<const ActivitySliceIndex> held = index();
        reading_ = std::make_unique<Reading>(*this, *held);
        if (made) *made = std::move(held);
    }
    return *reading_;
}

std::shared_ptr<const ActivitySliceIndex> ActivityTimelineDay::index() const {
    if (std::shared_ptr<const ActivitySliceIndex> held = index_.lock()) return held;
    auto made = std::make_shared<const ActivitySliceIndex>(
        texts_, packed_.size(), [this](size_t index) -> std::optional<ActivitySliceIndex::TextIndexes> {
            const Packed& slice = packed_[index];
            if (slice.source == Source::power) return std::nullopt;
            return ActivitySliceIndex::TextIndexes{slice.source, slice.app,     slice.bundleID, slice.website,
                                                   slice.path,   slice.project, slice.unit};
        });
    index_ = made;
    return made;
}

ActivityTimelineDay::Matched ActivityTimelineDay::matching(const std::vector<TrackerEntry>& entries,
                                                           const ActivitySliceIndex& index) const {
    Matched found;
    size_t lists = 0;
    for (const TrackerEntry& entry : entries) {
        if (!entry.value.empty()) {
            lists += index.appendPositions(entry, found);
            continue;
        }
        // No key is made of an empty value: the rule itself answers.
        ++lists;
        for (size_t p = 0; p < packed_.size(); ++p) {
            if (packed_[p].source != Source::power && entry.matches(at(p))) found.push_back(static_cast<uint32_t>(p));
        }
    }
    if (lists > 1) {
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    return found;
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

const ActivityTimelineDay::Matched* ActivityTimelineDay::matched(const std::string& key) const {
    auto found = matched_.find(key);
    return found == matched_.end() ? nullptr : &found->second;
}

const ActivityTimelineDay::Matched& ActivityTimelineDay::keepMatched(const std::string& key, Matched positions) const {
    positions.shrink_to_fit();
    auto [entry, fresh] = matched_.insert_or_assign(key, std::move(positions));
    if (fresh) {
        // A node of the map, its key and its positions.
        matchedBytes_ += 64 + heapBytes(key) + entry->second.capacity() * sizeof(uint32_t);
    }
    return entry->second;
}

void ActivityTimelineDay::useRun(size_t index) const {
    std::rotate(runs_.begin(), runs_.begin() + std::ptrdiff_t(index), runs_.begin() + std::ptrdiff_t(index) + 1);
    std::rotate(runBytes_.begin(), runBytes_.begin() + std::ptrdiff_t(index), runBytes_.begin() + std::ptrdiff_t(index) + 1);
}

void ActivityTimelineDay::keepRun(std::shared_ptr<const Run> run, size_t bytes, std::optional<size_t> replacing) const {
    if (replacing && *replacing < runs_.size()) {
        runs_.erase(runs_.begin() + std::ptrdiff_t(*replacing));
        runBytes_.erase(runBytes_.begin() + std::ptrdiff_t(*replacing));
    }
    runs_.insert(runs_.begin(), std::move(run));
    runBytes_.insert(runBytes_.begin(), bytes);
    if (runs_.size() > keptRuns) {
        runs_.pop_back();
        runBytes_.pop_back();
    }
}

}  // namespace morrowlake
