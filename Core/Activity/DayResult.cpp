#include "Core/Activity/DayResult.hpp"

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// A map or set node's own bookkeeping besides its value.
constexpr size_t nodeOverhead = 48;

size_t heapBytes(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }
size_t heapBytes(const std::optional<std::string>& text) { return text ? heapBytes(*text) : 0; }
size_t heapBytes(const std::vector<std::string>& texts) {
    size_t bytes = texts.capacity() * sizeof(std::string);
    for (const std::string& text : texts) bytes += heapBytes(text);
    return bytes;
}

size_t nodeBytes(const PlaceTree::Node& node) {
    size_t bytes = heapBytes(node.name) + node.slots.capacity() * sizeof(PlaceTree::Slots::value_type);
    for (const auto& [name, child] : node.children)
        bytes += sizeof(std::pair<const std::string, PlaceTree::Node>) + nodeOverhead + heapBytes(name) + nodeBytes(child);
    return bytes;
}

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
    if (trees) {
        for (const PlaceTree* tree : {&trees->changes, &trees->attention, &trees->websites, &trees->agents})
            bytes += nodeBytes(tree->root());
    }
    return bytes;
}

DayResult DayResult::build(std::string_view dayKey, const ActivityPeriodInput::Day& input, std::string_view today,
                           Instant now, ProjectUnitResolver& units, const RootAvailability& roots,
                           const Calendar& calendar, const DayPlacesBuilder::Services& services,
                           TodaySlices* todaySlices) {
    DayResult result;
    result.wifi = WiFiHistory::build(input.events);
    if (dayKey == today || (dayKey < today && input.hasRaw())) {
        // Cut in parts and gathered into one list of exactly their size: a heavy day's list
        // would otherwise keep room for tens of thousands of slices it never holds.
        std::vector<ActivitySlice> slices;
        if (std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar)) {
            std::vector<ActivitySlice> activity =
                ActivityInvestigation::activitySlices(dayKey, input.events, input.agents, now, input.heartbeat, units, calendar);
            std::vector<ActivitySlice> changes = dayKey == today && todaySlices
                                                     ? todaySlices->changeSlices(dayKey, input.changes, units)
                                                     : ActivityInvestigation::changeSlices(input.changes, units);
            const int64_t nowSeconds = unixSeconds(now);
            const std::vector<ActiveSpan> spans = DayStatsBuilder::spans(input.events, *range, nowSeconds, input.heartbeat);
            std::vector<ActivitySlice> presence = ActivityInvestigation::presenceSlices(spans);
            std::vector<ActivitySlice> wifi = ActivityInvestigation::wifiSlices(result.wifi, *range, nowSeconds);
            slices.reserve(activity.size() + changes.size() + presence.size() + wifi.size());
            for (std::vector<ActivitySlice>* part : {&activity, &changes, &presence, &wifi})
                slices.insert(slices.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
        }
        result.slices = std::move(slices);
    } else if (input.archive) {
        try {
            result.slices = ActivityArchive::decode(*input.archive);
        } catch (...) {
            Log::store().failure("The activity archive of %{public}s does not decode; the day counts as missing",
                                 {std::string(dayKey)}, std::current_exception());
        }
    }
    ActivityDayRecord::Built built = ActivityDayRecord::buildWithTrees(dayKey, input, now, roots, calendar, services);
    result.record = std::move(built.record);
    result.trees = std::move(built.trees);
    return result;
}

}  // namespace morrowlake
