#include "Core/Activity/DayResult.hpp"

#include <algorithm>
#include <functional>
#include <iterator>

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Foundation/HeapBytes.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// A map or set node's own bookkeeping besides its value.
constexpr size_t nodeOverhead = 48;

size_t treeBytes(const DayPlaces::Tree& tree) {
    size_t bytes = tree.places.capacity() * sizeof(DayPlaces::Place);
    for (const DayPlaces::Place& place : tree.places) {
        bytes += heapBytes(place.label) + heapBytes(place.path) + heapBytes(place.marks) +
                 place.members.capacity() * sizeof(DayPlaces::Place::Member);
        for (const DayPlaces::Place::Member& member : place.members) bytes += heapBytes(member.label);
    }
    return bytes;
}

size_t placesBytes(const DayPlaces& places) {
    size_t bytes = sizeof(DayPlaces) + heapBytes(places.date) + places.presence.capacity() * sizeof(DayPlaces::Span);
    for (const DayPlaces::Tree* tree : {&places.changes, &places.websites, &places.attention, &places.agents})
        bytes += treeBytes(*tree);
    for (const DayPlaces::Span& span : places.presence) bytes += heapBytes(span.reason);
    return bytes;
}

size_t statsBytes(const DayStats& stats) {
    size_t bytes = sizeof(DayStats) + stats.activeMinutesByHour.capacity() * sizeof(int64_t) +
                   stats.topApps.capacity() * sizeof(DayStats::AppStat) +
                   stats.topDirectories.capacity() * sizeof(DayStats::DirectoryStat);
    for (const DayStats::AppStat& app : stats.topApps) bytes += heapBytes(app.name) + heapBytes(app.bundleID);
    for (const DayStats::DirectoryStat& directory : stats.topDirectories) bytes += heapBytes(directory.path);
    for (const auto& [tool, count] : stats.promptCounts) bytes += nodeOverhead + sizeof(count) + sizeof(tool) + heapBytes(tool);
    return bytes;
}

size_t wifiBytes(const WiFiHistory& wifi) {
    size_t bytes = wifi.intervals.capacity() * sizeof(WiFiHistory::Interval) + wifi.runs.capacity() * sizeof(WiFiHistory::Run);
    for (const WiFiHistory::Interval& interval : wifi.intervals) bytes += heapBytes(interval.network.ssid);
    for (const WiFiHistory::Run& run : wifi.runs) bytes += heapBytes(run.network.ssid);
    return bytes;
}

}  // namespace

size_t DayResult::approximateBytes(const std::vector<ActivitySlice>& slices) {
    size_t bytes = slices.capacity() * sizeof(ActivitySlice);
    for (const ActivitySlice& slice : slices) {
        bytes += heapBytes(slice.app) + heapBytes(slice.bundleID) + heapBytes(slice.website) + heapBytes(slice.path) +
                 heapBytes(slice.project) + heapBytes(slice.unit) + heapBytes(slice.detail);
    }
    return bytes;
}

size_t DayResult::approximateBytes() const {
    size_t bytes = sizeof(DayResult) + wifiBytes(wifi);
    if (slices) bytes += approximateBytes(*slices);
    if (record.places) bytes += placesBytes(*record.places);
    if (record.stats) bytes += statsBytes(*record.stats);
    if (kept) {
        bytes += sizeof(Kept) + treeBytes(kept->record.places.tree);
        if (kept->payloads) bytes += sizeof(WindowPayloads) + kept->payloads->approximateBytes();
        if (kept->focus) bytes += sizeof(ActivityInvestigation::FocusTexts) + kept->focus->approximateBytes();
        if (kept->workdirs)
            for (const auto& [folder, answer] : *kept->workdirs)
                bytes += nodeOverhead + sizeof(std::pair<const std::string, std::string>) + heapBytes(folder) + heapBytes(answer);
        if (kept->settled) bytes += sizeof(DayPlacesSettled) + kept->settled->approximateBytes();
        for (const auto& [folder, count] : kept->record.stats.folders)
            bytes += nodeOverhead + sizeof(std::pair<const DayStatsBuilder::ChangeTotals::Folder, int64_t>) +
                     heapBytes(folder.first) + heapBytes(folder.second);
    }
    if (trees) {
        bytes += kept ? kept->changesTreeBytes : trees->changes.approximateBytes();
        for (const PlaceTree* tree : {&trees->attention, &trees->websites, &trees->agents}) bytes += tree->approximateBytes();
    }
    return bytes;
}

namespace {

// Today's slices in the order build gathers them, with the change slices' place in the list.
std::vector<ActivitySlice> cutDaySlices(std::string_view dayKey, const ActivityPeriodInput::Day& input,
                                        const WiFiHistory& history, Instant now, ProjectUnitResolver& units,
                                        const Calendar& calendar,
                                        const std::function<std::vector<ActivitySlice>()>& changeSlices,
                                        DayResult::Kept* kept, WindowPayloads& payloads,
                                        ActivityInvestigation::FocusTexts* focus) {
    // Cut in parts and gathered into one list of exactly their size: a heavy day's list would
    // otherwise keep room for tens of thousands of slices it never holds.
    std::vector<ActivitySlice> slices;
    std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    if (!range) return slices;
    std::vector<ActivitySlice> activity =
        ActivityInvestigation::activitySlices(dayKey, input.events, input.agents, now, input.heartbeat, units, calendar,
                                              &payloads, focus);
    std::vector<ActivitySlice> changes = changeSlices();
    const int64_t nowSeconds = unixSeconds(now);
    const std::vector<ActiveSpan> spans = DayStatsBuilder::spans(input.events, *range, nowSeconds, input.heartbeat);
    std::vector<ActivitySlice> presence = ActivityInvestigation::presenceSlices(spans);
    std::vector<ActivitySlice> wifi = ActivityInvestigation::wifiSlices(history, *range, nowSeconds);
    if (kept) {
        kept->firstChangeSlice = activity.size();
        kept->changeSlices = changes.size();
    }
    slices.reserve(activity.size() + changes.size() + presence.size() + wifi.size());
    for (std::vector<ActivitySlice>* part : {&activity, &changes, &presence, &wifi})
        slices.insert(slices.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
    return slices;
}

// The services' mapper, answering the agents' working folders from `memo`.
std::function<PlacePathMapper()> remembering(std::function<PlacePathMapper()> mapper,
                                             std::shared_ptr<PlacePathMapper::WorkdirMemo> memo) {
    return [mapper = std::move(mapper), memo = std::move(memo)] {
        PlacePathMapper made = mapper ? mapper() : PlacePathMapper::standard();
        made.rememberWorkdirs(memo);
        return made;
    };
}

}  // namespace

DayResult DayResult::build(std::string_view dayKey, const ActivityPeriodInput::Day& input, std::string_view today,
                           Instant now, ProjectUnitResolver& units, const RootAvailability& roots,
                           const Calendar& calendar, const DayPlacesBuilder::Services& services,
                           TodaySlices* todaySlices) {
    DayResult result;
    result.wifi = WiFiHistory::build(input.events);
    Kept kept;
    kept.payloads = std::make_shared<WindowPayloads>();
    // Only today is folded: only its focus texts are kept.
    if (dayKey == today) kept.focus = std::make_shared<ActivityInvestigation::FocusTexts>();
    auto cutSlices = [&] {
        if (dayKey == today || (dayKey < today && input.hasRaw())) {
            result.slices = cutDaySlices(
                dayKey, input, result.wifi, now, units, calendar,
                [&] {
                    return dayKey == today && todaySlices ? todaySlices->changeSlices(dayKey, input.changes, units)
                                                          : ActivityInvestigation::changeSlices(input.changes, units);
                },
                &kept, *kept.payloads, kept.focus.get());
        } else if (input.archive) {
            try {
                result.slices = ActivityArchive::decode(*input.archive);
            } catch (...) {
                Log::store().failure("The activity archive of %{public}s does not decode; the day counts as missing",
                                     {std::string(dayKey)}, std::current_exception());
            }
        }
    };
    // The changes tree asks the slices' resolver: each folder is walked once for both.
    DayPlacesBuilder::Services shared = services;
    shared.units = &units;
    shared.payloads = kept.payloads.get();
    if (dayKey == today) {
        kept.workdirs = std::make_shared<PlacePathMapper::WorkdirMemo>();
        shared.mapper = remembering(services.mapper, kept.workdirs);
        // The first fold then adds only what ended since.
        kept.settled = std::make_shared<DayPlacesSettled>();
        shared.settled = kept.settled.get();
    }
    ActivityDayRecord::Built built;
    // Heavy today's slices are cut beside its record's parts, so the record asks neither their
    // resolver nor their payload memo (each decodes what it meets; the slices' memo is kept).
    // Its changes tree has today's keeper, which walks the folders on its own anyway.
    WindowPayloads recordPayloads;
    if (dayKey == today && ActivityDayRecord::buildsInParts(dayKey, input, now, calendar)) {
        shared.units = nullptr;
        shared.payloads = &recordPayloads;
        built = ActivityDayRecord::buildWithTrees(dayKey, input, now, roots, calendar, shared,
                                                  PlaceRollup::Configuration::standard, cutSlices);
    } else {
        cutSlices();
        built = ActivityDayRecord::buildWithTrees(dayKey, input, now, roots, calendar, shared);
    }
    result.record = std::move(built.record);
    result.trees = std::move(built.trees);
    if (dayKey == today && built.changes && result.trees) {
        kept.record = std::move(*built.changes);
        kept.changesTreeBytes = result.trees->changes.approximateBytes();
        result.kept = std::move(kept);
    }
    return result;
}

DayResult DayResult::fold(std::string_view dayKey, const ActivityPeriodInput::Day& input, Kept kept,
                          SliceList changeSlices, PlaceTree changesTree, Instant now, ProjectUnitResolver& units,
                          const RootAvailability& roots, const Calendar& calendar,
                          const DayPlacesBuilder::Services& services) {
    // Without change rows and without other raw rows the day is as stored: nothing to keep.
    if (!kept.record.rows && !input.hasRaw()) return build(dayKey, input, dayKey, now, units, roots, calendar, services);
    if (!changeSlices) changeSlices = std::make_shared<const std::vector<ActivitySlice>>();
    DayResult result;
    result.wifi = WiFiHistory::build(input.events);
    // The rows the last build met are mostly met again: their payloads are not parsed twice.
    // A memo another copy still holds is left to it.
    kept.payloads = kept.payloads && kept.payloads.use_count() == 1
                        ? std::make_shared<WindowPayloads>(std::move(*kept.payloads).handedOn())
                        : std::make_shared<WindowPayloads>();
    kept.focus = kept.focus && kept.focus.use_count() == 1
                     ? std::make_shared<ActivityInvestigation::FocusTexts>(std::move(*kept.focus).handedOn())
                     : std::make_shared<ActivityInvestigation::FocusTexts>();
    DayPlacesBuilder::Services shared = services;
    shared.payloads = kept.payloads.get();
    // Another copy may be folding from the same working folders' answers: it keeps its own.
    if (!kept.workdirs) {
        kept.workdirs = std::make_shared<PlacePathMapper::WorkdirMemo>();
    } else if (kept.workdirs.use_count() > 1) {
        kept.workdirs = std::make_shared<PlacePathMapper::WorkdirMemo>(*kept.workdirs);
    }
    shared.mapper = remembering(services.mapper, kept.workdirs);
    // Another copy may be folding from the same kept trees: it keeps its own.
    if (!kept.settled) {
        kept.settled = std::make_shared<DayPlacesSettled>();
    } else if (kept.settled.use_count() > 1) {
        kept.settled = std::make_shared<DayPlacesSettled>(*kept.settled);
    }
    shared.settled = kept.settled.get();
    // Totals read back from a stored derivation come without their directory list.
    if (!kept.record.stats.directories) kept.record.stats.directories = DayStatsBuilder::directories(kept.record.stats.folders);
    // The change slices are not copied: the others are cut around them.
    std::vector<ActivitySlice> others = cutDaySlices(
        dayKey, input, result.wifi, now, units, calendar, [] { return std::vector<ActivitySlice>(); }, &kept,
        *kept.payloads, kept.focus.get());
    kept.changeSlices = changeSlices->size();
    result.parts = {std::make_shared<const std::vector<ActivitySlice>>(
                        std::make_move_iterator(others.begin()),
                        std::make_move_iterator(others.begin() + static_cast<std::ptrdiff_t>(kept.firstChangeSlice))),
                    std::move(changeSlices),
                    std::make_shared<const std::vector<ActivitySlice>>(
                        std::make_move_iterator(others.begin() + static_cast<std::ptrdiff_t>(kept.firstChangeSlice)),
                        std::make_move_iterator(others.end()))};
    ActivityDayRecord::Built built = ActivityDayRecord::buildWithTrees(dayKey, input, std::move(kept.record),
                                                                       std::move(changesTree), now, calendar, shared);
    result.record = std::move(built.record);
    result.trees = std::move(built.trees);
    if (built.changes && result.trees) {
        kept.record = std::move(*built.changes);
        result.kept = std::move(kept);
    }
    return result;
}

std::vector<DayResult::SliceList> DayResult::splitAtChanges(std::vector<ActivitySlice> slices, const Kept& kept) {
    const auto first = static_cast<std::ptrdiff_t>(std::min(kept.firstChangeSlice, slices.size()));
    const auto last = static_cast<std::ptrdiff_t>(std::min(kept.firstChangeSlice + kept.changeSlices, slices.size()));
    auto part = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        return std::make_shared<const std::vector<ActivitySlice>>(std::make_move_iterator(slices.begin() + from),
                                                                  std::make_move_iterator(slices.begin() + to));
    };
    return {part(0, first), part(first, last), part(last, static_cast<std::ptrdiff_t>(slices.size()))};
}

}  // namespace morrowlake
