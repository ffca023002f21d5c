#include "Core/Presentation/RangeGlance.hpp"

#include <algorithm>
#include <utility>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {
namespace {

int64_t minutesIn(const std::map<std::string, int64_t>& minutesByDay, const std::string& key) {
    auto found = minutesByDay.find(key);
    return found == minutesByDay.end() ? 0 : found->second;
}

int64_t sumOf(const std::map<std::string, int64_t>& minutesByDay, const std::vector<std::string>& keys) {
    int64_t sum = 0;
    for (const std::string& key : keys) sum += minutesIn(minutesByDay, key);
    return sum;
}

// Monday 0 … Sunday 6 of the key's date; none for a key that is no date.
std::optional<int> weekdayPosition(const std::string& key, const Calendar& calendar) {
    auto date = LocalDay::date(key, calendar);
    if (!date) return std::nullopt;
    int weekday = calendar.components(*date).weekday;
    if (weekday < 1) return std::nullopt;
    return (weekday + 5) % 7;
}

void setFractions(std::vector<RangeGlance::Bar>& bars) {
    int64_t peak = 0;
    for (const auto& bar : bars) peak = std::max(peak, bar.minutes);
    double divisor = peak < 1 ? 1.0 : static_cast<double>(peak);
    for (auto& bar : bars) bar.fraction = static_cast<double>(bar.minutes) / divisor;
}

}  // namespace

RangeGlance RangeGlance::aggregate(const std::vector<std::string>& dayKeys,
                                   const std::map<std::string, int64_t>& minutesByDay,
                                   const std::map<std::string, DayStats>& stats) {
    RangeGlance glance;
    for (const std::string& key : dayKeys) {
        int64_t minutes = minutesIn(minutesByDay, key);
        glance.totalActiveMinutes += minutes;
        if (minutes > 0) ++glance.activeDayCount;
    }
    if (glance.activeDayCount > 0)
        glance.averageMinutesPerActiveDay = glance.totalActiveMinutes / glance.activeDayCount;

    std::vector<int64_t> hours(24, 0);
    bool hourSeen = false;
    // Keyed by bundle identifier, else name; the first name met stays, in key order of first sight.
    std::map<std::string, std::pair<std::string, int64_t>> apps;
    std::map<std::string, int64_t> prompts, directories;
    for (const std::string& key : dayKeys) {
        auto found = stats.find(key);
        if (found == stats.end()) continue;
        const DayStats& day = found->second;
        ++glance.daysWithStats;
        size_t hourCount = std::min<size_t>(day.activeMinutesByHour.size(), 24);
        for (size_t hour = 0; hour < hourCount; ++hour) {
            int64_t value = day.activeMinutesByHour[hour];
            if (value <= 0) continue;
            hours[hour] += value;
            hourSeen = true;
        }
        for (const DayStats::AppStat& app : day.topApps) {
            const std::string& appKey = app.bundleID.empty() ? app.name : app.bundleID;
            auto [entry, inserted] = apps.try_emplace(appKey, app.name, 0);
            entry->second.second += app.minutes;
        }
        for (const auto& [tool, count] : day.promptCounts) prompts[tool] += count;
        for (const DayStats::DirectoryStat& directory : day.topDirectories) directories[directory.path] += directory.changes;
        glance.fileChanges += day.fileChanges;
        glance.hiddenMinutes += day.hiddenMinutes;
        glance.noisyDirectories = std::max(glance.noisyDirectories, day.noisyDirectories);
    }
    if (hourSeen) glance.hourMinutes = std::move(hours);
    for (auto& [tool, count] : prompts)
        if (count > 0) glance.promptCounts.emplace(tool, count);

    // AppStat and DirectoryStat cut their texts to whole characters (40 and 64).
    std::vector<DayStats::AppStat> appStats;
    for (const auto& [appKey, entry] : apps)
        if (entry.second >= 1) appStats.emplace_back(entry.first, appKey, entry.second);
    glance.topApps = DayStats::ranked(std::move(appStats), maxListEntries);
    std::vector<DayStats::DirectoryStat> directoryStats;
    for (const auto& [path, changes] : directories)
        if (changes >= 1) directoryStats.emplace_back(path, changes);
    glance.topDirectories = DayStats::ranked(std::move(directoryStats), maxListEntries);
    return glance;
}

std::vector<RangeGlance::Bar> RangeGlance::placeBars(const RangeNavigation& range,
                                                     const std::map<std::string, int64_t>& minutesByDay,
                                                     std::string_view todayKey, const Calendar& calendar) {
    std::vector<Bar> bars;
    switch (range.granularity(calendar)) {
        case RangeGranularity::day: {
            std::vector<std::string> keys = range.dayKeys(calendar);
            for (size_t index = 0; index < keys.size(); ++index) {
                const std::string& key = keys[index];
                int position = weekdayPosition(key, calendar).value_or(static_cast<int>(index % 7));
                Bar bar;
                bar.key = key;
                bar.minutes = minutesIn(minutesByDay, key);
                bar.isCurrent = key == todayKey;
                if (range.mode == RangeMode::week) {
                    bar.label = WeekNavigation::weekdayInitials()[static_cast<size_t>(position)].substr(0, 1);
                    bar.isMajor = true;
                } else {
                    bar.label = std::to_string(WeekNavigation::dayNumber(key).value_or(0));
                    bar.isMajor = position == 0;
                }
                bars.push_back(std::move(bar));
            }
            break;
        }
        case RangeGranularity::week: {
            std::string todayWeek = LocalDay::weekKey(todayKey, calendar).value_or("");
            std::string first = range.firstDayKey(calendar), last = range.lastDayKey();
            std::vector<WeekNavigation> weeks = range.weeks(calendar);
            for (size_t index = 0; index < weeks.size(); ++index) {
                const WeekNavigation& week = weeks[index];
                std::vector<std::string> inside;
                for (const std::string& key : week.dayKeys)
                    if (first <= key && key <= last) inside.push_back(key);
                Bar bar;
                bar.key = week.weekKey;
                bar.label = std::to_string(week.weekNumber());
                bar.minutes = sumOf(minutesByDay, inside);
                bar.isCurrent = !todayWeek.empty() && week.weekKey == todayWeek;
                bar.isMajor = index % 2 == 0;
                bars.push_back(std::move(bar));
            }
            break;
        }
        case RangeGranularity::month:
        case RangeGranularity::year: {
            bool byMonth = range.granularity(calendar) == RangeGranularity::month;
            for (const std::vector<std::string>& group : range.columnDayGroups(calendar)) {
                if (group.empty()) continue;
                const std::string& first = group.front();
                Bar bar;
                bar.key = first;
                if (byMonth) {
                    auto month = WeekNavigation::month(first);
                    bar.label = month ? WeekNavigation::monthName(*month) : "";
                } else {
                    bar.label = first.substr(0, 4);
                }
                bar.minutes = sumOf(minutesByDay, group);
                bar.isCurrent = std::find(group.begin(), group.end(), todayKey) != group.end();
                bar.isMajor = true;
                bars.push_back(std::move(bar));
            }
            break;
        }
    }
    setFractions(bars);
    return bars;
}

int64_t RangeGlance::promptTotal() const {
    int64_t total = 0;
    for (const auto& [key, count] : promptCounts) total += count;
    return total;
}

int64_t RangeGlance::prompts(std::string_view key) const {
    auto found = promptCounts.find(std::string(key));
    return found == promptCounts.end() ? 0 : found->second;
}

bool RangeGlance::isEmpty() const {
    return totalActiveMinutes == 0 && threads.total == 0 && topApps.empty() && promptTotal() == 0 &&
           fileChanges == 0;
}

}  // namespace morrowlake
