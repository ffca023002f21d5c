#include "Core/Presentation/ActivityDetails.hpp"

#include <algorithm>
#include <chrono>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/IntensityRamp.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/WeekNavigation.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {

namespace {

constexpr const char* instantPattern = "EEE, d MMM yyyy · HH:mm:ss";

Instant instantOf(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

// "1 change", "1,204 changes".
std::string changeCount(int64_t count) {
    return CountFormatting::count(count) + " change" + (count == 1 ? "" : "s");
}

std::optional<PlaceTreeKind> treeOf(DayRowGroup group) { return group.tree(); }

}  // namespace

std::string ActivityDetails::joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

std::string ActivityDetails::timestamp(int64_t instant, const Calendar& calendar) {
    return formatter(instantPattern, calendar).string(instant) + " " + zoneName(instant, calendar);
}

std::string ActivityDetails::interval(int64_t from, int64_t to, const Calendar& calendar) {
    return "From: " + timestamp(from, calendar) + "\nTo: " + timestamp(to, calendar);
}

std::string ActivityDetails::intervalList(const std::vector<ActivityTimeline::Interval>& intervals,
                                          const Calendar& calendar) {
    const auto minutes = formatter("HH:mm", calendar);
    const auto seconds = formatter("HH:mm:ss", calendar);
    const auto dated = formatter("EEE d MMM HH:mm", calendar);
    std::string text;
    for (const auto& interval : intervals) {
        if (!text.empty()) text += "  ·  ";
        if (LocalDay::dayKey(instantOf(interval.start), calendar) == LocalDay::dayKey(instantOf(interval.end), calendar)) {
            if (interval.start == interval.end) {
                text += seconds.string(interval.start);
                continue;
            }
            const std::string from = minutes.string(interval.start);
            const std::string to = minutes.string(interval.end);
            text += from == to ? seconds.string(interval.start) + "–" + seconds.string(interval.end) : from + "–" + to;
        } else {
            text += dated.string(interval.start) + " – " + dated.string(interval.end);
        }
    }
    return text;
}

std::string ActivityDetails::day(std::string_view dayKey, const Calendar& calendar) {
    const auto date = LocalDay::date(dayKey, calendar);
    if (!date) return std::string(dayKey);
    return formatter("EEEE, d MMMM yyyy", calendar).string(*date);
}

std::string ActivityDetails::period(std::string_view key, const Calendar& calendar) {
    const auto week = WeekNavigation::make(key, Calendar::inTimeZone(calendar.timeZone));
    if (!week || week->dayKeys.empty()) return day(key, calendar);
    const auto start = LocalDay::date(week->dayKeys.front(), calendar);
    if (!start) return day(key, calendar);
    const Instant end = calendar.adding(Calendar::Field::day, 6, *start).value_or(*start);
    const auto format = formatter("d MMM yyyy", calendar);
    return "Week " + std::to_string(week->weekNumber()) + " · " + format.string(*start) + " – " + format.string(end);
}

std::string ActivityDetails::period(const std::vector<std::string>& dayKeys, const Calendar& calendar) {
    if (dayKeys.empty()) return "Visible period";
    if (dayKeys.front() == dayKeys.back()) return day(dayKeys.front(), calendar);
    return day(dayKeys.front(), calendar) + " – " + day(dayKeys.back(), calendar);
}

std::string ActivityDetails::presence(const DayLanes::PresenceBlock& block, const Calendar& calendar) {
    return joinLines({
        std::string(block.state.displayName()),
        interval(block.start, block.end, calendar),
        "Duration: " + duration(std::max<int64_t>(block.end - block.start, 0)),
    });
}

std::string ActivityDetails::lane(const DayLanes::Lane& lane, const DayLanes::Block& block, const Calendar& calendar) {
    if (lane.group == DayRowGroup::wifi) return wifiLane(lane, block, calendar);
    const bool isAgents = lane.group == DayRowGroup::agents;
    std::vector<std::string> lines = {
        lane.header.label,
        DayLanes::pathText(lane.header, treeOf(lane.group)).value_or(""),
        interval(block.start, block.end, calendar),
        "Shown span: " + duration(std::max<int64_t>(block.end - block.start, 0)) + " · 15-minute buckets",
        "Day total: " + duration(lane.header.here + lane.header.away),
        std::string("Share of ") + (isAgents ? "agent work" : "recorded attention") + ": " +
            DayLanes::percent(lane.header.share),
    };
    if (isAgents) {
        lines.emplace_back(agentSumNote);
        if (!lane.prompts.empty()) {
            const auto inside = std::count_if(lane.prompts.begin(), lane.prompts.end(),
                                              [&](int64_t t) { return block.start <= t && t < block.end; });
            lines.push_back("Recorded prompts in this span: " + CountFormatting::count(inside));
        }
    }
    lines.push_back(DayLanes::presenceLine(lane.header, lane.group, block.isAway));
    lines.emplace_back("Click for more details.");
    return joinLines(lines);
}

std::string ActivityDetails::wifiLane(const DayLanes::Lane& lane, const DayLanes::Block& block,
                                      const Calendar& calendar) {
    std::vector<std::string> lines = {
        lane.header.label,
        interval(block.start, block.end, calendar),
        "Observed span: " + duration(std::max<int64_t>(0, block.end - block.start)),
    };
    if (block.samples) {
        lines.push_back(CountFormatting::count(*block.samples) + " sample" + (*block.samples == 1 ? "" : "s"));
    }
    lines.push_back("Observed that day: " + duration(lane.header.here + lane.header.away));
    const std::string checked =
        "Checked every 30 seconds while capture is running. These are observation times, not exact join or leave times.";
    lines.push_back(block.isAway ? "Seen while you were away. " + checked : checked);
    lines.emplace_back("Click for more details.");
    return joinLines(lines);
}

std::string ActivityDetails::changes(const DayLanes::HeatRow& row, const DayLanes::HeatCell& cell, const DayAxis& axis,
                                     const Calendar& calendar) {
    const int64_t start = axis.dayStart + int64_t{cell.hour} * 3600;
    std::vector<std::string> lines = {
        row.header.label,
        DayLanes::pathText(row.header, PlaceTreeKind(PlaceTreeKind::changes)).value_or(""),
        interval(start, start + 3600, calendar),
    };
    if (cell.level < 1) {
        lines.emplace_back("No activity recorded in this hour.");
    } else {
        const char* word = cell.level == 1 ? "light" : cell.level == 2 ? "steady" : "deep";
        lines.push_back(std::string("Intensity: ") + word + " (" + std::to_string(cell.level) + " of 3)");
    }
    lines.push_back("Day total: " + changeCount(row.header.here + row.header.away));
    lines.emplace_back("Hourly counts are not retained; the colour shows intensity.");
    if (cell.level >= 1) lines.push_back(DayLanes::presenceLine(row.header, DayRowGroup::changes, cell.isAway));
    std::string flags;
    for (const std::string& word : row.header.flags.displayWords()) {
        if (!flags.empty()) flags += ", ";
        flags += word;
    }
    lines.push_back(flags);
    if (cell.level >= 1) lines.emplace_back("Click for more details.");
    return joinLines(lines);
}

std::string ActivityDetails::cell(const PlacesGridModel::Cell& cell, std::string_view label, PlaceTreeKind group,
                                  const PlacesGridModel::Column* column, bool canOpen, const Calendar& calendar) {
    const std::string periodText =
        column && !column->dayKeys.empty() ? period(column->dayKeys, calendar) : period(cell.columnKey, calendar);
    if (!cell.level) {
        return joinLines({std::string(label), periodText,
                          column && column->isFuture ? "This period is in the future."
                                                     : "No activity recorded for this place."});
    }
    const bool isChanges = group == PlaceTreeKind::changes;
    auto amount = [&](int64_t value) { return isChanges ? changeCount(value) : duration(value); };
    const char* title = isChanges                           ? "Changes"
                        : group == PlaceTreeKind::agents    ? "Agent work"
                                                            : "Recorded attention";
    std::vector<std::string> lines = {
        std::string(label),
        periodText,
        std::string(title) + ": " + amount(cell.here + cell.away),
        std::string("While at the computer: ") + amount(cell.here),
    };
    if (cell.away >= 1) lines.push_back("While away: " + amount(cell.away));
    if (isChanges && cell.agent >= 1) lines.push_back("With an agent working: " + changeCount(cell.agent));
    lines.push_back("Intensity: " + IntensityRamp::spokenLabel(cell.level));
    if (canOpen) {
        if (column && column->granularity == RangeGranularity::week && cell.dayKey) {
            lines.push_back("Click to open busiest day: " + day(*cell.dayKey, calendar) + ".");
        } else {
            lines.emplace_back("Click to open this day.");
        }
    }
    return joinLines(lines);
}

std::string ActivityDetails::activeBar(const RangeGlance::Bar& bar, const Calendar& calendar) {
    return joinLines({
        period(bar.key, calendar),
        "Active time: " + CountFormatting::count(bar.minutes) + " min",
        ActiveTimeFormatting::spoken(bar.minutes) + ".",
    });
}

std::string ActivityDetails::hour(int hour, int64_t minutes, std::string_view period) {
    return joinLines({
        std::string(period),
        ActiveTimeFormatting::hourRangeLabel(hour) + " · local time",
        "Active time: " + CountFormatting::count(minutes) + " min",
        "Summed within this hour across the displayed period.",
    });
}

std::string ActivityDetails::attention(const AttentionSummary::Entry& entry, std::string_view period, bool isWebsite) {
    return joinLines({
        entry.name,
        std::string(period),
        "Recorded attention: " + duration(entry.seconds),
        entry.percentage() + " of all recorded attention in this period.",
        isWebsite ? "Website time is included in its browser's app time."
                  : "Includes attention recorded in this app's websites and documents.",
    });
}

}  // namespace morrowlake
