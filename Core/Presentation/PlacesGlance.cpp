#include "Core/Presentation/PlacesGlance.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {
namespace {

using Span = std::pair<int64_t, int64_t>;

// Overlapping spans count once: the union, ascending.
std::vector<Span> merged(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<Span> out;
    for (const Span& span : spans) {
        if (!out.empty() && span.first <= out.back().second) {
            out.back().second = std::max(out.back().second, span.second);
        } else {
            out.push_back(span);
        }
    }
    return out;
}

// Adds the span's seconds to the local hours it covers. A skipped hour gets nothing and a
// repeated one adds into the same counter.
void addHours(Span span, const Calendar& calendar, std::vector<int64_t>& seconds) {
    int64_t t = span.first;
    while (t < span.second) {
        Calendar::Components local = calendar.components(Instant(std::chrono::seconds(t)));
        const int64_t hourEnd = t - local.minute * 60 - local.second + 3600;
        const int64_t end = std::min(hourEnd, span.second);
        if (end - t < 1 || local.hour < 0 || local.hour > 23) return;
        seconds[static_cast<size_t>(local.hour)] += end - t;
        t = end;
    }
}

std::string amountText(PlaceTreeKind kind, int64_t amount, const Locale& locale) {
    if (kind == PlaceTreeKind::changes) return CountFormatting::count(amount, locale);
    return ActiveTimeFormatting::duration(amount);
}

bool isPlaceRow(DayPlaces::Place::Kind kind) {
    return kind == DayPlaces::Place::Kind::place || kind == DayPlaces::Place::Kind::nodeOther ||
           kind == DayPlaces::Place::Kind::cluster;
}

}  // namespace

PlacesGlance PlacesGlance::build(const RangeNavigation& range, const std::map<std::string, DayPlaces>& places,
                                 const std::vector<DaySummary>& days, const PlacesGridModel& grid,
                                 const std::optional<DayPlacesBuilder::Trees>& trees, Instant now,
                                 const Calendar& calendar, const Locale& locale) {
    return buildOver(range, PlacesGridModel::recordsOf(places), days, grid, trees, now, calendar, locale);
}

PlacesGlance PlacesGlance::buildOver(const RangeNavigation& range, const PlacesGridModel::DayRecords& places,
                                     const std::vector<DaySummary>& days, const PlacesGridModel& grid,
                                     const std::optional<DayPlacesBuilder::Trees>& trees, Instant now,
                                     const Calendar& calendar, const Locale& locale) {
    PlacesGlance glance;
    const std::string today = LocalDay::dayKey(now, calendar);
    std::map<std::string, int64_t> minutes;
    for (const DaySummary& day : days) minutes.try_emplace(day.date, day.activeMinutes);
    // A finished day's prompts are its statistics record's, the count its Day rhythm and the
    // access queries read; its places count them only while the day's raw rows last. Today's
    // record lags its places.
    std::map<std::string, int64_t> recordedPrompts;
    for (const DaySummary& day : days) {
        if (day.date == today) continue;
        if (std::optional<DayStats> stats = day.stats()) recordedPrompts.try_emplace(day.date, stats->promptTotal());
    }

    std::vector<int64_t> hourSeconds(24, 0);
    bool presenceSeen = false;
    int64_t agentSeconds = 0, attentionSeconds = 0, hiddenSeconds = 0;
    const std::vector<std::string> dayKeys = range.dayKeys(calendar);
    std::vector<DayPlaces> records;
    for (const std::string& key : dayKeys) {
        auto found = places.find(key);
        if (found == places.end()) continue;
        const DayPlaces& record = *found->second;
        // The attention summary reads the records only where there are no trees.
        if (!trees) records.push_back(record);
        ++glance.daysWithPlaces;
        const DayPlaces::Totals& totals = record.totals;
        glance.changes += totals.changes;
        attentionSeconds += totals.attentionSeconds;
        hiddenSeconds += totals.hiddenSeconds;
        auto recorded = recordedPrompts.find(key);
        glance.prompts += recorded != recordedPrompts.end() ? recorded->second : totals.prompts;
        agentSeconds += totals.agentCoverageSeconds >= 1 ? totals.agentCoverageSeconds : totals.agentSeconds;
        glance.changesAway += record.changes.away;

        auto entry = minutes.find(key);
        if (key == today || entry == minutes.end() || entry->second == 0) minutes[key] = totals.activeSeconds / 60;

        auto day = LocalDay::range(key, calendar);
        if (!day) continue;
        std::vector<Span> active;
        for (const DayPlaces::Span& span : record.presence) {
            if (span.state != PresenceState::active) continue;
            presenceSeen = true;
            const int64_t start = std::max(span.start, day->start), end = std::min(span.end, day->end);
            if (start < end) active.emplace_back(start, end);
        }
        for (const Span& span : merged(std::move(active))) addHours(span, calendar, hourSeconds);
    }

    for (const std::string& key : dayKeys) {
        auto recorded = recordedPrompts.find(key);
        if (recorded != recordedPrompts.end() && places.count(key) == 0) glance.prompts += recorded->second;
    }

    for (const std::string& key : dayKeys) {
        auto found = minutes.find(key);
        const int64_t value = found == minutes.end() ? 0 : found->second;
        glance.totalActiveMinutes += value;
        if (value > 0) ++glance.activeDayCount;
    }
    if (glance.activeDayCount > 0) glance.averageMinutesPerActiveDay = glance.totalActiveMinutes / glance.activeDayCount;
    if (presenceSeen) {
        glance.hourMinutes.reserve(24);
        for (int64_t seconds : hourSeconds) glance.hourMinutes.push_back(seconds / 60);
    }
    glance.bars = RangeGlance::placeBars(range, minutes, today, calendar);

    for (const PlacesGridModel::Group& group : grid.groups) {
        TopGroup top;
        top.kind = group.kind;
        int64_t first = 0;
        for (const PlacesGridModel::Row& row : group.rows) {
            if (top.entries.size() >= maxListEntries) break;
            const DayLanes::Header& header = row.header;
            const int64_t amount = header.here + header.away;
            if (!isPlaceRow(header.rowKind) || !header.placeKind.isNamed() || amount <= 0) continue;
            if (top.entries.empty()) first = amount;
            top.entries.push_back(Entry{header.label, header.placeKind, amountText(group.kind, amount, locale),
                                        static_cast<double>(amount) / static_cast<double>(first)});
        }
        top.totalText = group.totalText(locale);
        glance.top.push_back(std::move(top));
    }

    glance.agentMinutes = agentSeconds / 60;
    glance.attentionMinutes = attentionSeconds / 60;
    glance.hiddenMinutes = hiddenSeconds / 60;
    glance.attention = trees ? AttentionSummary::build(trees->attention, trees->websites) : AttentionSummary::build(records);
    return glance;
}

bool PlacesGlance::hasHourRibbon() const {
    return std::any_of(hourMinutes.begin(), hourMinutes.end(), [](int64_t minutes) { return minutes > 0; });
}

}  // namespace morrowlake
