#include "Core/Trackers/ActivityTimeline.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <limits>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Trackers/ActivitySliceIndex.hpp"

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
};

bool isPoint(const ActivitySlice& slice) { return slice.source == Source::changes || slice.start == slice.end; }

// The clipping rule: a point survives when a ≤ start < b; a span when it overlaps, cut to [a, b).
std::optional<std::pair<int64_t, int64_t>> clip(const ActivitySlice& slice, int64_t a, int64_t b) {
    if (a >= b) return std::nullopt;
    if (isPoint(slice)) {
        if (a <= slice.start && slice.start < b) return std::pair(slice.start, slice.end);
        return std::nullopt;
    }
    if (slice.start < b && a < slice.end) return std::pair(std::max(slice.start, a), std::min(slice.end, b));
    return std::nullopt;
}

void sortByStart(std::vector<Piece>& pieces) {
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
}

int64_t lengthOf(int64_t from, int64_t to) {
    if (to <= from) return 0;
    // Unsigned: the difference of two 64-bit values may not fit in one.
    const uint64_t difference = static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
    return difference > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                       : static_cast<int64_t>(difference);
}

// Pieces sorted by start.
std::vector<Interval> unionOf(const std::vector<Piece>& pieces) {
    std::vector<Interval> intervals;
    for (const Piece& piece : pieces) {
        if (piece.slice->source == Source::changes || piece.end < piece.start) continue;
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
ActivityTimeline::Totals totalsOf(const std::vector<Piece>& pieces, const std::vector<Interval>& unions) {
    struct Running {
        int64_t covered = std::numeric_limits<int64_t>::min();
        int64_t total = 0;
    };
    std::array<Running, 11> bySource{};
    ActivityTimeline::Totals totals;
    for (const Piece& piece : pieces) {
        totals.changes = ActivityInvestigation::saturatingAdd(totals.changes, piece.slice->changes);
        if (piece.start >= piece.end) continue;
        Running& running = bySource[static_cast<size_t>(piece.slice->source)];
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

std::vector<std::string> notesOf(const std::vector<Piece>& pieces) {
    std::vector<std::string> notes;
    for (const Piece& piece : pieces) {
        if (notes.size() >= ActivityTimeline::maximumNotes) break;
        const std::optional<std::string>& detail = piece.slice->detail;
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
template <class Visit>
void forEachBin(const std::vector<Bin>& bins, const ActivitySlice& slice, Visit&& visit) {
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

}  // namespace

ActivityTimeline::Totals ActivityTimeline::totals(const std::vector<ActivitySlice>& slices) {
    const std::vector<Piece> pieces = wholePieces(slices);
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

const std::vector<ActivitySlice>& slicesOf(const std::vector<ActivitySlice>& slices) { return slices; }

const std::vector<ActivitySlice>& slicesOf(const ActivityTimeline::SharedSlices& slices) {
    static const std::vector<ActivitySlice> none;
    return slices ? *slices : none;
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
    for (const auto& [key, slices] : records) {
        if (!range.contains(key, calendar)) continue;
        for (const ActivitySlice& slice : slicesOf(slices)) {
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
    const Layout layout{clipped, bins, history};

    for (const ActivityTracker& tracker : trackers) {
        Lane lane;
        lane.id = ActivityTracker::parseID(tracker.id).value_or(upperCased(tracker.id));
        lane.label = tracker.name;
        lane.subtitle = std::to_string(tracker.entries.size()) + " lanes";
        lane.entries = tracker.entries;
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
    std::sort(timeline.lanes.begin(), timeline.lanes.end(), [](const Lane& a, const Lane& b) {
        const int64_t weightA = a.isChanges ? a.totals.changes : a.totals.seconds;
        const int64_t weightB = b.isChanges ? b.totals.changes : b.totals.seconds;
        if (weightA != weightB) return weightA > weightB;
        return a.id < b.id;
    });

    const std::string today = LocalDay::dayKey(now, calendar);
    for (const std::string& key : range.dayKeys(calendar)) {
        if (key > today) continue;
        if (records.contains(key)) {
            ++timeline.availableDays;
        } else {
            ++timeline.missingDays;
        }
    }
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

ActivityTimeline ActivityTimeline::build(const std::map<std::string, SharedSlices>& records,
                                         const RangeNavigation& range, const std::vector<ActivityTracker>& trackers,
                                         double width, Instant now, const Calendar& calendar) {
    return buildOver(records, range, trackers, width, now, calendar);
}

}  // namespace morrowlake
