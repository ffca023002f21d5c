#include "Core/Trackers/ActivityTimeline.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <limits>
#include <span>
#include <tuple>
#include <unordered_map>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/HeapBytes.hpp"
#include "Core/Trackers/ActivitySliceIndex.hpp"
#include "Core/Trackers/ActivityTimelineDay.hpp"

namespace morrowlake {

namespace {

using Source = ActivitySlice::Source;

using Interval = ActivityTimeline::Interval;
using Bin = TimelineScale::Bin;
using Kind = TrackerEntry::Kind;

// A slice as one lane sees it in one bin: its own fields, its clipped times.
struct Piece {
    const ActivitySlice* slice;
    int64_t start;
    int64_t end;
    Source source() const { return slice->source; }
    int64_t changes() const { return slice->changes; }
    const std::string* detail() const { return slice->detail ? &*slice->detail : nullptr; }
};

// The same of a day's packed slice, whose detail the day holds.
struct PackedPiece {
    const ActivityTimelineDay::Packed* slice;
    const std::string* note;
    int64_t start;
    int64_t end;
    Source source() const { return slice->source; }
    int64_t changes() const { return slice->changes; }
    const std::string* detail() const { return note; }
};

// Of an ActivitySlice or a day's packed slice alike.
template <class S>
bool isPoint(const S& slice) { return slice.source == Source::changes || slice.start == slice.end; }

// The clipping rule: a point survives when a ≤ start < b; a span when it overlaps, cut to [a, b).
template <class S>
std::optional<std::pair<int64_t, int64_t>> clip(const S& slice, int64_t a, int64_t b) {
    if (a >= b) return std::nullopt;
    if (isPoint(slice)) {
        if (a <= slice.start && slice.start < b) return std::pair(slice.start, slice.end);
        return std::nullopt;
    }
    if (slice.start < b && a < slice.end) return std::pair(std::max(slice.start, a), std::min(slice.end, b));
    return std::nullopt;
}

template <class P>
void sortByStart(std::vector<P>& pieces) {
    std::stable_sort(pieces.begin(), pieces.end(), [](const P& a, const P& b) { return a.start < b.start; });
}

int64_t lengthOf(int64_t from, int64_t to) {
    if (to <= from) return 0;
    // Unsigned: the difference of two 64-bit values may not fit in one.
    const uint64_t difference = static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
    return difference > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                       : static_cast<int64_t>(difference);
}

// Pieces sorted by start.
template <class P>
std::vector<Interval> unionOf(const std::vector<P>& pieces) {
    std::vector<Interval> intervals;
    for (const P& piece : pieces) {
        if (piece.source() == Source::changes || piece.end < piece.start) continue;
        if (!intervals.empty() && intervals.back().end >= piece.start) {
            intervals.back().end = std::max(intervals.back().end, piece.end);
        } else {
            intervals.push_back({piece.start, piece.end});
        }
    }
    return intervals;
}

// The per-source union lengths of ActivityInvestigation::duration, all sources in one pass
// over pieces sorted by start.
template <class P>
ActivityTimeline::Totals totalsOf(const std::vector<P>& pieces, const std::vector<Interval>& unions) {
    struct Running {
        int64_t covered = std::numeric_limits<int64_t>::min();
        int64_t total = 0;
    };
    std::array<Running, 11> bySource{};
    ActivityTimeline::Totals totals;
    for (const P& piece : pieces) {
        totals.changes = ActivityInvestigation::saturatingAdd(totals.changes, piece.changes());
        if (piece.start >= piece.end) continue;
        Running& running = bySource[static_cast<size_t>(piece.source())];
        running.total = ActivityInvestigation::saturatingAdd(running.total,
                                                             lengthOf(std::max(running.covered, piece.start), piece.end));
        running.covered = std::max(running.covered, piece.end);
    }
    for (const Interval& interval : unions) {
        totals.seconds = ActivityInvestigation::saturatingAdd(totals.seconds, lengthOf(interval.start, interval.end));
    }
    auto of = [&](Source source) { return bySource[static_cast<size_t>(source)].total; };
    totals.focus = of(Source::focus);
    totals.agent = of(Source::agent);
    totals.observed = of(Source::wifi);
    totals.microphone = of(Source::microphone);
    totals.camera = of(Source::camera);
    totals.presence = of(Source::presence);
    totals.passive = of(Source::passive);
    return totals;
}

std::vector<Piece> wholePieces(const std::vector<ActivitySlice>& slices) {
    std::vector<Piece> pieces;
    pieces.reserve(slices.size());
    for (const ActivitySlice& slice : slices) pieces.push_back({&slice, slice.start, slice.end});
    sortByStart(pieces);
    return pieces;
}

std::vector<Piece> wholePieces(const std::vector<const ActivitySlice*>& slices) {
    std::vector<Piece> pieces;
    pieces.reserve(slices.size());
    for (const ActivitySlice* slice : slices) pieces.push_back({slice, slice->start, slice->end});
    sortByStart(pieces);
    return pieces;
}

template <class P>
std::vector<std::string> notesOf(const std::vector<P>& pieces) {
    std::vector<std::string> notes;
    for (const P& piece : pieces) {
        if (notes.size() >= ActivityTimeline::maximumNotes) break;
        const std::string* detail = piece.detail();
        if (detail && std::find(notes.begin(), notes.end(), *detail) == notes.end()) notes.push_back(*detail);
    }
    return notes;
}

struct BinHistory {
    int historyDays = 0;
    int days = 0;
};

// What every lane needs of one build: the clipped slices, the bins and their history.
struct Layout {
    const std::vector<const ActivitySlice*>& slices;
    const std::vector<Bin>& bins;
    const std::vector<BinHistory>& history;
};

// The bins a slice falls in, found by search; the clipping rule per bin.
template <class S, class Visit>
void forEachBin(const std::vector<Bin>& bins, const S& slice, Visit&& visit) {
    if (isPoint(slice)) {
        auto after = std::upper_bound(bins.begin(), bins.end(), slice.start,
                                      [](int64_t t, const Bin& bin) { return t < bin.start; });
        if (after == bins.begin()) return;
        const size_t i = size_t(after - bins.begin()) - 1;
        if (slice.start < bins[i].end) visit(i, slice.start, slice.end);
        return;
    }
    auto first = std::upper_bound(bins.begin(), bins.end(), slice.start,
                                  [](int64_t t, const Bin& bin) { return t < bin.end; });
    for (size_t i = size_t(first - bins.begin()); i < bins.size() && bins[i].start < slice.end; ++i) {
        if (std::optional<std::pair<int64_t, int64_t>> cut = clip(slice, bins[i].start, bins[i].end)) {
            visit(i, cut->first, cut->second);
        }
    }
}

// A lane's cells and totals from the positions of its slices, in one sweep over them.
void fill(ActivityTimeline::Lane& lane, const std::vector<size_t>& positions, const Layout& layout) {
    std::vector<std::vector<Piece>> perBin(layout.bins.size());
    std::vector<Piece> whole;
    whole.reserve(positions.size());
    for (size_t p : positions) {
        const ActivitySlice& slice = *layout.slices[p];
        whole.push_back({&slice, slice.start, slice.end});
        forEachBin(layout.bins, slice, [&](size_t bin, int64_t start, int64_t end) {
            perBin[bin].push_back({&slice, start, end});
        });
    }
    sortByStart(whole);
    lane.totals = totalsOf(whole, unionOf(whole));
    lane.cells.reserve(layout.bins.size());
    for (size_t i = 0; i < layout.bins.size(); ++i) {
        std::vector<Piece>& pieces = perBin[i];
        sortByStart(pieces);
        ActivityTimeline::Cell cell;
        cell.bin = layout.bins[i];
        cell.intervals = unionOf(pieces);
        cell.totals = totalsOf(pieces, cell.intervals);
        cell.historyDays = layout.history[i].historyDays;
        cell.hasHistory = cell.historyDays > 0;
        cell.days = layout.history[i].days;
        cell.notes = notesOf(pieces);
        lane.cells.push_back(std::move(cell));
    }
}

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

// A tracker's lane before its cells: its id, name, entry count and entries.
ActivityTimeline::Lane trackerLane(const ActivityTracker& tracker) {
    ActivityTimeline::Lane lane;
    lane.id = ActivityTracker::parseID(tracker.id).value_or(upperCased(tracker.id));
    lane.label = tracker.name;
    lane.subtitle = std::to_string(tracker.entries.size()) + " lanes";
    lane.entries = tracker.entries;
    return lane;
}

}  // namespace

ActivityTimeline::Totals ActivityTimeline::totals(const std::vector<ActivitySlice>& slices) {
    const std::vector<Piece> pieces = wholePieces(slices);
    return totalsOf(pieces, unionOf(pieces));
}

ActivityTimeline::Totals ActivityTimeline::totals(const std::vector<const ActivitySlice*>& slices) {
    const std::vector<Piece> pieces = wholePieces(slices);
    return totalsOf(pieces, unionOf(pieces));
}

ActivityTimeline::Totals ActivityTimeline::totals(const ActivityTimelineDay& day) {
    std::vector<PackedPiece> pieces;
    pieces.reserve(day.size());
    for (size_t index = 0; index < day.size(); ++index) {
        const ActivityTimelineDay::Packed& slice = day.packed(index);
        if (slice.source != Source::power) pieces.push_back({&slice, day.detail(slice), slice.start, slice.end});
    }
    sortByStart(pieces);
    return totalsOf(pieces, unionOf(pieces));
}

std::vector<Interval> ActivityTimeline::unionIntervals(const std::vector<ActivitySlice>& slices) {
    return unionOf(wholePieces(slices));
}

bool ActivityTimeline::isInside(const std::set<std::string>& folders, std::string_view path) {
    std::string candidate(path);
    while (true) {
        if (folders.contains(candidate)) return true;
        const size_t slash = candidate.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        candidate.resize(slash);
    }
}

namespace {

using SliceList = ActivityTimelineDay::SliceList;

// A list the caller keeps, held without owning it.
SliceList slicesOf(const std::vector<ActivitySlice>& slices) { return SliceList(SliceList(), &slices); }

SliceList slicesOf(const std::shared_ptr<const ActivityTimelineDay>& day) {
    static const std::vector<ActivitySlice> none;
    return day ? day->slices() : slicesOf(none);
}

template <class Records>
std::vector<BinHistory> historyOf(const Records& records, const std::vector<Bin>& bins, const Calendar& calendar) {
    std::vector<BinHistory> history;
    history.reserve(bins.size());
    for (const Bin& bin : bins) {
        const std::string firstKey = LocalDay::dayKey(Instant(std::chrono::seconds(bin.start)), calendar);
        const std::string lastKey = LocalDay::dayKey(Instant(std::chrono::seconds(bin.end - 1)), calendar);
        BinHistory entry;
        entry.historyDays = int(std::distance(records.lower_bound(firstKey), records.upper_bound(lastKey)));
        entry.days = LocalDay::dayCount(firstKey, lastKey, calendar).value_or(0) + 1;
        history.push_back(entry);
    }
    return history;
}

void sortLanes(std::vector<ActivityTimeline::Lane>& lanes) {
    using Lane = ActivityTimeline::Lane;
    auto weight = [](const Lane& lane) { return lane.isChanges ? lane.totals.changes : lane.totals.seconds; };
    // Sorted as positions, each lane then moved once: ids are unique, so the order is total.
    std::vector<uint32_t> order(lanes.size());
    for (size_t n = 0; n < order.size(); ++n) order[n] = static_cast<uint32_t>(n);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int64_t weightA = weight(lanes[a]), weightB = weight(lanes[b]);
        if (weightA != weightB) return weightA > weightB;
        return lanes[a].id < lanes[b].id;
    });
    std::vector<Lane> sorted;
    sorted.reserve(lanes.size());
    for (uint32_t n : order) sorted.push_back(std::move(lanes[n]));
    lanes = std::move(sorted);
}

template <class Records>
void countDays(ActivityTimeline& timeline, const Records& records, const RangeNavigation& range, Instant now,
               const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    for (const std::string& key : range.dayKeys(calendar)) {
        if (key > today) continue;
        if (records.contains(key)) {
            ++timeline.availableDays;
        } else {
            ++timeline.missingDays;
        }
    }
}

// One body for both kinds of day map: only its keys and its lists are read.
template <class Records>
ActivityTimeline buildOver(const Records& records, const RangeNavigation& range,
                           const std::vector<ActivityTracker>& trackers, double width, Instant now,
                           const Calendar& calendar) {
    using Lane = ActivityTimeline::Lane;
    ActivityTimeline timeline;
    timeline.scale = TimelineScale::make(range, width, calendar);
    const std::vector<Bin>& bins = timeline.scale.bins;
    if (bins.empty()) return timeline;

    const int64_t nowSeconds = unixSeconds(now);
    const int64_t windowStart = bins.front().start;
    const int64_t windowEnd = std::min(bins.back().end, nowSeconds);

    // Days in key order, so a catalog label comes from the latest day offering it. Slices are
    // read in place; only the few the window or `now` cuts are copied, into a deque that keeps
    // them where they are.
    std::vector<const ActivitySlice*> clipped;
    std::deque<ActivitySlice> cutSlices;
    std::vector<SliceList> held;
    for (const auto& [key, slices] : records) {
        if (!range.contains(key, calendar)) continue;
        for (const ActivitySlice& slice : *held.emplace_back(slicesOf(slices))) {
            if (slice.source == Source::power) continue;
            std::optional<std::pair<int64_t, int64_t>> cut = clip(slice, windowStart, windowEnd);
            if (!cut) continue;
            if (cut->first == slice.start && cut->second == slice.end) {
                clipped.push_back(&slice);
                continue;
            }
            ActivitySlice& kept = cutSlices.emplace_back(slice);
            kept.start = cut->first;
            kept.end = cut->second;
            clipped.push_back(&kept);
        }
    }
    timeline.catalog = TrackerEntry::catalogInPlace(clipped);
    const ActivitySliceIndex index(clipped);

    const std::vector<BinHistory> history = historyOf(records, bins, calendar);
    const Layout layout{clipped, bins, history};

    for (const ActivityTracker& tracker : trackers) {
        Lane lane = trackerLane(tracker);
        fill(lane, index.positions(tracker.entries, clipped), layout);
        timeline.trackers.push_back(std::move(lane));
    }

    std::set<std::string> projects;
    for (const TrackerEntry& entry : timeline.catalog) {
        if (entry.kind == Kind::project) projects.insert(entry.value);
    }
    for (const TrackerEntry& entry : timeline.catalog) {
        const bool hasFolders = entry.kind == Kind::folder || entry.kind == Kind::project;
        // A folder that is a project, or lies in one, shows in that project's lanes.
        if (entry.kind == Kind::folder && ActivityTimeline::isInside(projects, entry.value)) continue;
        const std::vector<size_t> matched = index.positions(entry, clipped);
        auto isChange = [&](size_t p) { return clipped[p]->source == Source::changes; };
        if (!hasFolders || !std::all_of(matched.begin(), matched.end(), isChange)) {
            Lane lane;
            lane.id = entry.id();
            lane.label = entry.shownLabel();
            lane.subtitle = entry.value;
            lane.kind = entry.kind;
            lane.entries = {entry};
            fill(lane, matched, layout);
            timeline.lanes.push_back(std::move(lane));
        }
        if (!hasFolders) continue;
        std::vector<size_t> changes;
        std::copy_if(matched.begin(), matched.end(), std::back_inserter(changes), isChange);
        int64_t count = 0;
        for (size_t p : changes) count = ActivityInvestigation::saturatingAdd(count, clipped[p]->changes);
        if (count < 1) continue;
        Lane lane;
        lane.id = ActivityTimeline::changesLanePrefix + entry.id();
        lane.label = entry.shownLabel();
        lane.subtitle = entry.value;
        lane.kind = entry.kind;
        lane.isChanges = true;
        lane.entries = {entry};
        fill(lane, changes, layout);
        timeline.lanes.push_back(std::move(lane));
    }
    sortLanes(timeline.lanes);
    countDays(timeline, records, range, now, calendar);
    const std::vector<Piece> pieces = wholePieces(clipped);
    timeline.periodTotals = totalsOf(pieces, unionOf(pieces));
    return timeline;
}

}  // namespace

ActivityTimeline ActivityTimeline::build(const std::map<std::string, std::vector<ActivitySlice>>& records,
                                         const RangeNavigation& range, const std::vector<ActivityTracker>& trackers,
                                         double width, Instant now, const Calendar& calendar) {
    return buildOver(records, range, trackers, width, now, calendar);
}

namespace {

using DayLane = ActivityTimelineDay::Lane;
using Reading = ActivityTimelineDay::Reading;
using Lookup = ActivityTimelineDay::Lookup;

// A lane's share of one day, as `fill` makes it over a whole period: the slices of `whole`
// (in list order, uncut), cut at the bins that reach the day.
template <class P>
DayLane dayLane(std::vector<P> whole, const std::vector<Bin>& bins) {
    DayLane part;
    // One list for all bins, sorted by bin and then stably by start: each bin's run is then
    // what `fill` sorts for it.
    std::vector<std::pair<size_t, P>> binned;
    binned.reserve(whole.size());
    for (const P& piece : whole) {
        if (piece.source() == Source::changes) {
            part.changes = ActivityInvestigation::saturatingAdd(part.changes, piece.changes());
            part.hasChanges = true;
        } else {
            part.onlyChanges = false;
        }
        forEachBin(bins, *piece.slice, [&](size_t bin, int64_t start, int64_t end) {
            P cut = piece;
            cut.start = start;
            cut.end = end;
            binned.push_back({bin, cut});
        });
    }
    sortByStart(whole);
    part.totals = totalsOf(whole, unionOf(whole));
    std::stable_sort(binned.begin(), binned.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.start < b.second.start;
    });
    std::vector<P> pieces;
    for (size_t first = 0; first < binned.size();) {
        size_t last = first;
        pieces.clear();
        while (last < binned.size() && binned[last].first == binned[first].first) pieces.push_back(binned[last++].second);
        ActivityTimelineDay::Cell cell;
        cell.bin = binned[first].first;
        cell.intervals = unionOf(pieces);
        cell.totals = totalsOf(pieces, cell.intervals);
        cell.notes = notesOf(pieces);
        part.cells.push_back(std::move(cell));
        first = last;
    }
    return part;
}

// Over the slices a render reads at `positions`.
DayLane dayLane(const std::vector<const ActivitySlice*>& slices, const std::vector<size_t>& positions,
                const std::vector<Bin>& bins) {
    std::vector<Piece> whole;
    whole.reserve(positions.size());
    for (size_t p : positions) whole.push_back({slices[p], slices[p]->start, slices[p]->end});
    return dayLane(std::move(whole), bins);
}

// Over a kept day's packed slices at `matched`, their changes alone when `changesOnly`.
DayLane dayLane(const ActivityTimelineDay& day, const ActivityTimelineDay::Matched& matched, bool changesOnly,
                const std::vector<Bin>& bins) {
    std::vector<PackedPiece> whole;
    whole.reserve(matched.size());
    for (uint32_t p : matched) {
        const ActivityTimelineDay::Packed& slice = day.packed(p);
        if (changesOnly && slice.source != Source::changes) continue;
        whole.push_back({&slice, day.detail(slice), slice.start, slice.end});
    }
    return dayLane(std::move(whole), bins);
}

void add(ActivityTimeline::Totals& into, const ActivityTimeline::Totals& totals) {
    auto sum = [](int64_t& to, int64_t value) { to = ActivityInvestigation::saturatingAdd(to, value); };
    sum(into.seconds, totals.seconds);
    sum(into.focus, totals.focus);
    sum(into.agent, totals.agent);
    sum(into.observed, totals.observed);
    sum(into.microphone, totals.microphone);
    sum(into.camera, totals.camera);
    sum(into.changes, totals.changes);
    sum(into.presence, totals.presence);
    sum(into.passive, totals.passive);
}

}  // namespace

// What a run of kept days adds up to, as `merge` adds their shares in day order; made by one
// render, never changed after.
struct ActivityTimelineDay::Run {
    struct Lane {
        ActivityTimeline::Totals totals;
        std::vector<ActivityTimelineDay::Cell> cells;  // by the period's bin, ascending
        bool onlyChanges = true;
        int64_t changes = 0;
    };
    // The run's days before the one that keeps it: the run holds while they are the days read.
    std::vector<std::weak_ptr<const ActivityTimelineDay>> before;
    std::string firstDay;  // the key of its first day: with the bins, what the run was made for
    std::vector<TimelineScale::Bin> bins;  // the period's
    // The run's catalog in the period's order, into its days' readings, a later day's entry
    // standing for an earlier one's.
    std::vector<const TrackerEntry*> catalog;
    std::unordered_map<std::string, Lane> lanes;  // by the key the days keep a lane by
    ActivityTimeline::Totals totals;
};

namespace {

// A lane the render wants of every day, and the days' shares of it in day order.
struct WantedLane {
    std::string key;  // what the days keep it by at a scale
    // Its entries: a tracker's list, or one catalog entry; both outlive the render's lanes.
    std::span<const TrackerEntry> entries;
    bool changesOnly = false;
    size_t all = 0;  // for a changes lane, the lane of all its entry's slices, just before it
    struct Share {
        size_t firstBin;  // where the day's bins start in the period's
        const DayLane* lane;
        size_t day;  // into the days read
    };
    std::vector<Share> shares;
    size_t lastDay = std::numeric_limits<size_t>::max();
    // What a kept run adds up to of the days before the ones shared here, when it holds the lane.
    const ActivityTimelineDay::Run::Lane* kept = nullptr;
};

WantedLane wanted(char tag, std::span<const TrackerEntry> entries, bool changesOnly) {
    WantedLane lane;
    size_t length = 1;
    for (const TrackerEntry& entry : entries) length += entry.value.size() + 2;
    lane.key.reserve(length);
    lane.key.assign(1, tag);
    for (const TrackerEntry& entry : entries) {
        lane.key += static_cast<char>(entry.kind);
        lane.key += entry.value;
        lane.key += '\x1f';
    }
    lane.entries = entries;
    lane.changesOnly = changesOnly;
    return lane;
}

// What a lane's entries match, shared by lanes of the same entries: its key without the tag.
std::string matchOf(const WantedLane& lane) { return lane.key.substr(1); }

// Later intervals joined to merged ones, touching ones merging.
void addIntervals(std::vector<Interval>& into, const std::vector<Interval>& intervals) {
    for (const Interval& interval : intervals) {
        if (!into.empty() && into.back().end >= interval.start) {
            into.back().end = std::max(into.back().end, interval.end);
        } else {
            into.push_back(interval);
        }
    }
}

// A day's share of a bin added to what the days before it hold there.
template <class Into>
void addCell(Into& cell, const ActivityTimelineDay::Cell& part) {
    add(cell.totals, part.totals);
    // A part's intervals are merged and its notes distinct already: into nothing, they are copied.
    if (cell.intervals.empty()) {
        cell.intervals = part.intervals;
    } else {
        addIntervals(cell.intervals, part.intervals);
    }
    if (cell.notes.empty()) {
        cell.notes = part.notes;
        return;
    }
    for (const std::string& note : part.notes) {
        if (cell.notes.size() >= ActivityTimeline::maximumNotes) break;
        if (std::find(cell.notes.begin(), cell.notes.end(), note) == cell.notes.end()) cell.notes.push_back(note);
    }
}

// Days adding up to the period: each day's shares are summed, their intervals joined and their
// notes taken in day order, which equals reading all slices at once only while no day's slices
// reach into a later day's time. A kept run's sums come first: its days are the first ones.
void merge(ActivityTimeline::Lane& lane, const WantedLane& wantedLane, const std::vector<Bin>& bins,
           const std::vector<BinHistory>& history) {
    lane.cells.resize(bins.size());
    for (size_t i = 0; i < bins.size(); ++i) {
        ActivityTimeline::Cell& cell = lane.cells[i];
        cell.bin = bins[i];
        cell.historyDays = history[i].historyDays;
        cell.hasHistory = cell.historyDays > 0;
        cell.days = history[i].days;
    }
    if (const ActivityTimelineDay::Run::Lane* kept = wantedLane.kept) {
        add(lane.totals, kept->totals);
        for (const ActivityTimelineDay::Cell& part : kept->cells) addCell(lane.cells[part.bin], part);
    }
    for (const WantedLane::Share& share : wantedLane.shares) {
        add(lane.totals, share.lane->totals);
        for (const ActivityTimelineDay::Cell& part : share.lane->cells) addCell(lane.cells[share.firstBin + part.bin], part);
    }
}

// A lane's shares of the days before `end` added up, as `merge` adds them, into a run's lane.
ActivityTimelineDay::Run::Lane runLane(const WantedLane& lane, size_t end) {
    ActivityTimelineDay::Run::Lane kept;
    for (const WantedLane::Share& share : lane.shares) {
        if (share.day >= end) break;
        add(kept.totals, share.lane->totals);
        kept.onlyChanges = kept.onlyChanges && share.lane->onlyChanges;
        kept.changes = ActivityInvestigation::saturatingAdd(kept.changes, share.lane->changes);
        for (const ActivityTimelineDay::Cell& part : share.lane->cells) {
            const size_t bin = share.firstBin + part.bin;
            if (kept.cells.empty() || kept.cells.back().bin != bin) kept.cells.push_back({bin, {}, {}, {}});
            addCell(kept.cells.back(), part);
        }
    }
    return kept;
}

// Roughly what a run holds in memory.
size_t bytesOf(const ActivityTimelineDay::Run& run) {
    size_t bytes = sizeof(run) + run.before.capacity() * sizeof(run.before.front()) +
                   run.bins.capacity() * sizeof(Bin) + run.catalog.capacity() * sizeof(const TrackerEntry*);
    for (const auto& [key, lane] : run.lanes) {
        bytes += 64 + sizeof(lane) + heapBytes(key) + lane.cells.capacity() * sizeof(ActivityTimelineDay::Cell);
        for (const ActivityTimelineDay::Cell& cell : lane.cells) {
            bytes += cell.intervals.capacity() * sizeof(Interval) + cell.notes.capacity() * sizeof(std::string);
            for (const std::string& note : cell.notes) bytes += heapBytes(note);
        }
    }
    return bytes;
}

// The period's order of catalog entries.
bool catalogOrder(const TrackerEntry* a, const TrackerEntry* b) {
    return std::forward_as_tuple(rawValue(a->kind), a->label, a->value) <
           std::forward_as_tuple(rawValue(b->kind), b->label, b->value);
}

// A day the window cuts: read for this render alone, over its cut copies.
struct CutDay {
    std::deque<ActivitySlice> slices;
    std::optional<Lookup> lookup;
    std::optional<Reading> reading;
    ActivityTimelineDay::Scale scale;
};

// One day as this render reads it: kept with the day, or cut for this render alone.
struct DayInRender {
    const std::string* key = nullptr;
    const ActivityTimelineDay* day = nullptr;  // none for a cut day
    std::shared_ptr<const ActivityTimelineDay> shared;
    std::unique_ptr<CutDay> cut;
    const Reading* reading = nullptr;
    std::shared_ptr<ActivityTimelineDay::Scale> kept;
    std::shared_ptr<const ActivitySliceIndex> index;  // a kept day's, asked for a new lane

    // Under the kept day's lock.
    const ActivitySliceIndex& keptIndex() {
        if (!index) index = day->index();
        return *index;
    }
};

}  // namespace


ActivityTimeline ActivityTimeline::build(const Days& days, const RangeNavigation& range,
                                         const std::vector<ActivityTracker>& trackers, double width, Instant now,
                                         const Calendar& calendar) {
    ActivityTimeline timeline;
    timeline.scale = TimelineScale::make(range, width, calendar);
    const std::vector<Bin>& bins = timeline.scale.bins;
    if (bins.empty()) return timeline;
    const int64_t windowStart = bins.front().start;
    const int64_t windowEnd = std::min(bins.back().end, unixSeconds(now));

    // Each day's reading, kept with it while the window leaves its slices whole.
    std::vector<DayInRender> read;
    for (const auto& [key, day] : days) {
        if (!day || !range.contains(key, calendar)) continue;
        DayInRender entry;
        entry.key = &key;
        {
            std::unique_lock lock = day->lock();
            // A reading made now leaves its index with the render, which works out every lane.
            const Reading& reading = day->reading(&entry.index);
            if (reading.inside(windowStart, windowEnd)) {
                entry.day = day.get();
                entry.shared = day;
                entry.reading = &reading;
            }
        }
        if (!entry.reading) {
            entry.cut = std::make_unique<CutDay>();
            std::vector<const ActivitySlice*> clipped;
            // Only the slices the window keeps are unpacked, once.
            for (size_t index = 0; index < day->size(); ++index) {
                ActivitySlice slice = day->at(index, false);
                if (slice.source == Source::power) continue;
                std::optional<std::pair<int64_t, int64_t>> cut = clip(slice, windowStart, windowEnd);
                if (!cut) continue;
                ActivitySlice& kept = entry.cut->slices.emplace_back(std::move(slice));
                day->addTexts(index, kept);
                kept.start = cut->first;
                kept.end = cut->second;
                clipped.push_back(&kept);
            }
            entry.reading = &entry.cut->reading.emplace(entry.cut->lookup.emplace(std::move(clipped)));
        }
        if (entry.reading->count > 0) read.push_back(std::move(entry));
    }
    // Days whose slices reach into a later day's time do not add up: read them all at once.
    for (size_t i = 1; i < read.size(); ++i) {
        if (read[i - 1].reading->last > read[i].reading->first) return buildOver(days, range, trackers, width, now, calendar);
    }

    // Every day but the last, when they are all kept whole, is a run the last of them keeps: a
    // render of the same days at the same bins (the next tick's, today alone being new) takes
    // what the run adds up to instead of adding those days again.
    size_t runDays = read.size() > 1 ? read.size() - 1 : 0;
    for (size_t d = 0; d < runDays; ++d)
        if (!read[d].day) runDays = 0;
    std::shared_ptr<const ActivityTimelineDay::Run> run;
    std::shared_ptr<const ActivityTimelineDay::Run> madeRun;  // held while the lanes merge from it
    if (runDays > 0) {
        const ActivityTimelineDay& last = *read[runDays - 1].day;
        std::unique_lock lock = last.lock();
        for (size_t r = 0; r < last.runs().size(); ++r) {
            const std::shared_ptr<const ActivityTimelineDay::Run>& kept = last.runs()[r];
            if (kept->bins != bins || kept->before.size() != runDays - 1) continue;
            bool same = true;
            for (size_t d = 0; d + 1 < runDays && same; ++d) same = kept->before[d].lock() == read[d].shared;
            if (same) {
                run = kept;
                last.useRun(r);
                break;
            }
        }
    }

    // The catalog: every day's, a later day's label replacing an earlier one's. The days'
    // readings stay put for the render: entries are found by their values in place and copied once.
    using Found = std::array<std::unordered_map<std::string_view, const TrackerEntry*>, TrackerEntry::allCases.size()>;
    auto catalogOf = [&](size_t from, size_t to, Found& found) {
        for (size_t d = from; d < to; ++d) {
            for (const TrackerEntry& entry : read[d].reading->catalog)
                found[static_cast<size_t>(entry.kind)].insert_or_assign(entry.value, &entry);
        }
        std::vector<const TrackerEntry*> entries;
        // One day's catalog is in the period's order already, each entry once.
        if (to == from + 1) {
            entries.reserve(read[from].reading->catalog.size());
            for (const TrackerEntry& entry : read[from].reading->catalog) entries.push_back(&entry);
            return entries;
        }
        for (const auto& ofKind : found) {
            for (const auto& [value, entry] : ofKind) entries.push_back(entry);
        }
        std::sort(entries.begin(), entries.end(), catalogOrder);
        return entries;
    };
    std::vector<const TrackerEntry*> madeCatalog;  // of the run's days, when no kept run has it
    if (!run && runDays > 0) {
        Found found;
        madeCatalog = catalogOf(0, runDays, found);
    }
    const std::vector<const TrackerEntry*>& runCatalog = run ? run->catalog : madeCatalog;
    Found found;
    const std::vector<const TrackerEntry*> later = catalogOf(runDays, read.size(), found);
    // The run's entries no later day offers again, in order beside the later days' own.
    timeline.catalog.reserve(runCatalog.size() + later.size());
    for (size_t a = 0, b = 0; a < runCatalog.size() || b < later.size();) {
        if (a < runCatalog.size() && found[static_cast<size_t>(runCatalog[a]->kind)].contains(runCatalog[a]->value)) {
            ++a;
        } else if (b == later.size() || (a < runCatalog.size() && !catalogOrder(later[b], runCatalog[a]))) {
            timeline.catalog.push_back(*runCatalog[a++]);
        } else {
            timeline.catalog.push_back(*later[b++]);
        }
    }

    // The lanes wanted, as the build over slices makes them: the trackers', then per catalog
    // entry one of all its slices and, for folders, one of its changes.
    std::set<std::string> projects;
    for (const TrackerEntry& entry : timeline.catalog) {
        if (entry.kind == Kind::project) projects.insert(entry.value);
    }
    std::vector<WantedLane> lanes;
    lanes.reserve(trackers.size() + 2 * timeline.catalog.size());
    for (const ActivityTracker& tracker : trackers) lanes.push_back(wanted('t', tracker.entries, false));
    std::vector<const TrackerEntry*> laneEntries;
    for (const TrackerEntry& entry : timeline.catalog) {
        if (entry.kind == Kind::folder && ActivityTimeline::isInside(projects, entry.value)) continue;
        laneEntries.push_back(&entry);
        lanes.push_back(wanted('a', {&entry, 1}, false));
        if (entry.kind == Kind::folder || entry.kind == Kind::project) {
            lanes.push_back(wanted('c', {&entry, 1}, true));
            lanes.back().all = lanes.size() - 2;
        }
    }
    // A day holds a share of a lane only when one of its index keys is one of the lane's.
    std::unordered_map<std::string, std::vector<size_t>> byKey;
    std::vector<size_t> everyDay;
    for (size_t i = 0; i < lanes.size(); ++i) {
        for (const TrackerEntry& entry : lanes[i].entries) {
            if (entry.value.empty()) {
                everyDay.push_back(i);
            } else {
                byKey[ActivitySliceIndex::lookupKey(entry)].push_back(i);
            }
        }
    }

    // What the run keeps of each lane; a lane it lacks reads the run's days too.
    bool lacking = false;
    if (run) {
        for (WantedLane& lane : lanes) {
            auto kept = run->lanes.find(lane.key);
            if (kept != run->lanes.end()) {
                lane.kept = &kept->second;
            } else {
                lacking = true;
            }
        }
        timeline.periodTotals = run->totals;
    }
    const size_t inRun = run ? runDays : 0;  // the days the run adds up
    for (size_t d = 0; d < read.size(); ++d) {
        if (d < inRun && !lacking) continue;
        DayInRender& day = read[d];
        std::unique_lock<std::mutex> lock;
        const Reading& reading = *day.reading;
        auto first = std::upper_bound(bins.begin(), bins.end(), reading.first,
                                      [](int64_t t, const Bin& bin) { return t < bin.end; });
        auto last = std::upper_bound(first, bins.end(), reading.last,
                                     [](int64_t t, const Bin& bin) { return t < bin.start; });
        const std::vector<Bin> dayBins(first, last);
        const size_t firstBin = size_t(first - bins.begin());
        ActivityTimelineDay::Scale* scale = nullptr;
        if (day.day) {
            lock = day.day->lock();
            day.kept = day.day->scale(dayBins);
            scale = day.kept.get();
        } else {
            scale = &day.cut->scale;
        }
        auto share = [&](size_t i) {
            WantedLane& lane = lanes[i];
            if (lane.lastDay == d || (d < inRun && lane.kept)) return;
            lane.lastDay = d;
            if (lane.changesOnly) {
                // Shared with the lane of all the entry's slices (listed first, so it has its
                // share of this day) when those are changes alone, none when none is.
                const WantedLane& all = lanes[lane.all];
                if (all.lastDay == d && !all.shares.empty()) {
                    const DayLane* whole = all.shares.back().lane;
                    if (!whole->hasChanges) return;
                    if (whole->onlyChanges) {
                        lane.shares.push_back({firstBin, whole, d});
                        return;
                    }
                }
            }
            auto [kept, fresh] = scale->lanes.try_emplace(lane.key);
            if (fresh && day.day) {
                // Matched once per day; every later scale bins the packed slices it matched.
                const std::string match = matchOf(lane);
                const ActivityTimelineDay::Matched* matched = day.day->matched(match);
                if (!matched) {
                    const std::vector<TrackerEntry> entries(lane.entries.begin(), lane.entries.end());
                    matched = &day.day->keepMatched(match, day.day->matching(entries, day.keptIndex()));
                }
                kept->second = dayLane(*day.day, *matched, lane.changesOnly, dayBins);
            } else if (fresh) {
                const Lookup& slices = *day.cut->lookup;
                const std::vector<TrackerEntry> entries(lane.entries.begin(), lane.entries.end());
                std::vector<size_t> positions = slices.index.positions(entries, slices.slices);
                if (lane.changesOnly) {
                    std::erase_if(positions, [&](size_t p) { return slices.slices[p]->source != Source::changes; });
                }
                kept->second = dayLane(slices.slices, positions, dayBins);
            }
            lane.shares.push_back({firstBin, &kept->second, d});
        };
        for (const std::string& key : reading.keys) {
            auto lanesOfKey = byKey.find(key);
            if (lanesOfKey == byKey.end()) continue;
            for (size_t i : lanesOfKey->second) share(i);
        }
        for (size_t i : everyDay) share(i);
        if (d >= inRun) add(timeline.periodTotals, reading.totals);
    }
    // A run made now, or grown by the lanes it lacked, is kept by its last day for the next render.
    if (runDays > 0 && (!run || lacking)) {
        auto made = std::make_shared<ActivityTimelineDay::Run>();
        for (size_t d = 0; d + 1 < runDays; ++d) made->before.push_back(read[d].shared);
        made->bins = bins;
        made->firstDay = *read[0].key;
        made->catalog = run ? run->catalog : madeCatalog;
        if (run) {
            made->totals = run->totals;
        } else {
            for (size_t d = 0; d < runDays; ++d) add(made->totals, read[d].reading->totals);
        }
        for (const WantedLane& lane : lanes) {
            if (made->lanes.contains(lane.key)) continue;
            made->lanes.emplace(lane.key, lane.kept ? *lane.kept : runLane(lane, runDays));
        }
        // This render merges from the run it made too: the run's days are not added twice.
        for (WantedLane& lane : lanes) {
            if (lane.kept) continue;
            lane.kept = &made->lanes.at(lane.key);
            std::erase_if(lane.shares, [&](const WantedLane::Share& share) { return share.day < runDays; });
        }
        const size_t bytes = bytesOf(*made);
        const ActivityTimelineDay& last = *read[runDays - 1].day;
        std::unique_lock lock = last.lock();
        // One run per first day and bins: a run of theirs made over days since changed gives way.
        std::optional<size_t> replacing;
        for (size_t r = 0; r < last.runs().size() && !replacing; ++r) {
            if (last.runs()[r]->firstDay == made->firstDay && last.runs()[r]->bins == bins) replacing = r;
        }
        last.keepRun(made, bytes, replacing);
        madeRun = std::move(made);
    }

    const std::vector<BinHistory> history = historyOf(days, bins, calendar);
    size_t next = 0;
    for (const ActivityTracker& tracker : trackers) {
        Lane lane = trackerLane(tracker);
        merge(lane, lanes[next++], bins, history);
        timeline.trackers.push_back(std::move(lane));
    }
    for (const TrackerEntry* entry : laneEntries) {
        const bool hasFolders = entry->kind == Kind::folder || entry->kind == Kind::project;
        const WantedLane& all = lanes[next++];
        bool onlyChanges = all.kept ? all.kept->onlyChanges : true;
        int64_t count = all.kept ? all.kept->changes : 0;
        for (const WantedLane::Share& share : all.shares) {
            onlyChanges = onlyChanges && share.lane->onlyChanges;
            count = ActivityInvestigation::saturatingAdd(count, share.lane->changes);
        }
        if (!hasFolders || !onlyChanges) {
            Lane lane;
            lane.id = entry->id();
            lane.label = entry->shownLabel();
            lane.subtitle = entry->value;
            lane.kind = entry->kind;
            lane.entries.push_back(*entry);
            merge(lane, all, bins, history);
            timeline.lanes.push_back(std::move(lane));
        }
        if (!hasFolders) continue;
        const WantedLane& changes = lanes[next++];
        if (count < 1) continue;
        Lane lane;
        lane.id = ActivityTimeline::changesLanePrefix + entry->id();
        lane.label = entry->shownLabel();
        lane.subtitle = entry->value;
        lane.kind = entry->kind;
        lane.isChanges = true;
        lane.entries.push_back(*entry);
        merge(lane, changes, bins, history);
        timeline.lanes.push_back(std::move(lane));
    }
    sortLanes(timeline.lanes);
    countDays(timeline, days, range, now, calendar);
    return timeline;
}

}  // namespace morrowlake
