#include "App/Features/Activity/DayRhythm.hpp"

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Presentation/ActivityDetails.hpp"

namespace morrowlake {

std::string DayRhythm::agentName(std::string_view key) {
    if (key == "claude") return "Claude Code";
    if (key == "codex") return "Codex";
    return std::string(key);
}

std::string DayRhythm::dayText(const Calendar& calendar) const { return ActivityDetails::day(dayKey, calendar); }

std::vector<DayRhythm::Row> DayRhythm::rhythm(const Calendar& calendar, const Locale& locale) const {
    const std::string day = dayText(calendar);
    const std::string sessions = CountFormatting::count(stats.sessions, locale);
    std::vector<Row> rows{
        {"Active sessions", sessions,
         day + "\n" + sessions + " recorded active sessions, separated by idle, locked or asleep time."},
        {"Longest active stretch", ActiveTimeFormatting::compact(stats.longestSessionMinutes),
         day + "\nLongest active session: " + std::to_string(stats.longestSessionMinutes) +
             " min\nStored to whole-minute precision."},
    };
    if (stats.windowEvents >= 1) {
        const std::string records = CountFormatting::count(stats.windowEvents, locale);
        rows.push_back({"Window records", records,
                        day + "\n" + records + " focused-window records. Repeated matching samples are combined."});
    }
    return rows;
}

std::optional<std::vector<DayRhythm::Row>> DayRhythm::prompts(const Calendar& calendar, const Locale& locale) const {
    if (stats.promptCounts.empty()) return std::nullopt;
    const std::string day = dayText(calendar);
    std::vector<Row> rows;
    // The map keeps its keys in ascending byte order.
    for (const auto& entry : stats.promptCounts) {
        const std::string& key = entry.first;
        const int64_t sent = stats.prompts(key);
        const std::string name = agentName(key);
        rows.push_back({name, CountFormatting::count(sent, locale),
                        day + "\n" + CountFormatting::prompts(sent, locale) + " sent to " + name + "."});
    }
    return rows;
}

}  // namespace morrowlake
