#include "Core/Export/DayRecordExport.hpp"

#include <map>
#include <utility>

#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Foundation/MarkdownText.hpp"

namespace morrowlake {
namespace {

std::string counted(int64_t count, const char* noun, const Locale& locale) {
    return CountFormatting::count(count, locale) + " " + noun + (count == 1 ? "" : "s");
}

std::string summaryLine(const DayRecordExport::Day& day, const Locale& locale) {
    std::vector<std::string> parts;
    std::optional<int64_t> minutes = day.activeMinutes;
    if (!minutes && day.stats) minutes = day.stats->activeMinutes;
    if (minutes) parts.push_back("active " + ActiveTimeFormatting::compact(*minutes));
    if (day.stats) {
        if (day.stats->sessions > 0) parts.push_back(counted(day.stats->sessions, "session", locale));
        const int64_t prompts = day.stats->promptTotal();
        if (prompts > 0) parts.push_back(counted(prompts, "prompt", locale));
    }
    if (day.places) {
        const DayPlaces::Totals& totals = day.places->totals;
        if (totals.changes > 0) parts.push_back(counted(totals.changes, "change", locale));
        if (totals.agentCoverageSeconds > 0 || totals.agentSeconds > 0) {
            const int64_t seconds = totals.agentCoverageSeconds >= 1 ? totals.agentCoverageSeconds : totals.agentSeconds;
            parts.push_back("agents " + ActiveTimeFormatting::duration(seconds));
        }
    }
    if (parts.empty()) return "_Nothing recorded._";
    std::string line = "- ";
    for (size_t i = 0; i < parts.size(); ++i) line += (i > 0 ? " · " : "") + parts[i];
    return line;
}

}  // namespace

DayRecordExport::ExportError DayRecordExport::ExportError::invalidRange() {
    return ExportError(Kind::invalidRange, "Choose a valid date range to export.");
}

DayRecordExport::Payload DayRecordExport::load(Database& database, std::string_view from, std::string_view to,
                                               Instant now, const RootAvailability& availableRoots,
                                               const std::function<bool()>& isCancelled, const Calendar& calendar) {
    if (isCancelled && isCancelled()) throw CancellationError();
    std::string first(from), last(to);
    if (last < first) std::swap(first, last);
    // Strict keys: a lenient parse would take "2024-13-01" for a day of the next year.
    if (!DayStore::isDayKey(first) || !DayStore::isDayKey(last) || !RangeNavigation::make(first, last, calendar)) {
        throw ExportError::invalidRange();
    }
    const std::map<std::string, ActivityDayRecord> records =
        ActivityDayRecord::load(database, first, last, now, availableRoots, calendar, isCancelled);
    Payload payload;
    payload.from = std::move(first);
    payload.to = std::move(last);
    payload.days.reserve(records.size());
    for (const auto& [key, record] : records) {
        payload.days.push_back(Day{key, record.activeMinutes, record.stats, record.places});
    }
    return payload;
}

nlohmann::json DayRecordExport::jsonObject(const Payload& payload) {
    nlohmann::json::array_t days;
    days.reserve(payload.days.size());
    for (const Day& day : payload.days) {
        nlohmann::json object = nlohmann::json::object();
        if (day.activeMinutes) object["active_minutes"] = *day.activeMinutes;
        object["date"] = day.dayKey;
        if (day.places) object["places"] = nlohmann::json::parse(day.places->jsonString());
        if (day.stats) object["stats"] = nlohmann::json::parse(day.stats->jsonString());
        days.push_back(std::move(object));
    }
    return {{"days", std::move(days)}, {"from", payload.from}, {"to", payload.to}, {"version", 1}};
}

std::vector<std::string> DayRecordExport::treeLines(const std::vector<DayPlaces::Place>& places, std::string_view title,
                                                    std::string_view unit, const Locale& locale) {
    std::vector<std::string> lines;
    if (places.empty()) return lines;
    lines.push_back("**" + std::string(title) + "**");
    lines.emplace_back();
    for (const DayPlaces::Place& place : places) {
        std::string line = "- " + MarkdownText::codeSpan(place.label) + " — " +
                           CountFormatting::count(place.here + place.away, locale) + " " + std::string(unit);
        if (place.away > 0) line += " (" + CountFormatting::count(place.away, locale) + " while away)";
        if (place.folded > 0) line += " · " + CountFormatting::count(place.folded, locale) + " folded";
        lines.push_back(std::move(line));
    }
    lines.emplace_back();
    return lines;
}

std::string DayRecordExport::markdown(const Payload& payload, const Locale& locale) {
    std::vector<std::string> lines = {"## Day records", ""};
    if (payload.days.empty()) {
        lines.push_back("_No day records in this range._");
    } else {
        lines.push_back("Daily places and statistics, including recent activity. Counts are recorded totals, not estimates of time spent.");
        lines.emplace_back();
        for (const Day& day : payload.days) {
            lines.push_back("### " + MarkdownText::oneLine(day.dayKey));
            lines.emplace_back();
            lines.push_back(summaryLine(day, locale));
            lines.emplace_back();
            if (day.places) {
                const std::pair<DayPlaces::Tree, std::pair<const char*, const char*>> blocks[] = {
                    {day.places->changes, {"Changes", "changes"}},
                    {day.places->separatedAttention(false), {"Apps", "seconds"}},
                    {day.places->separatedAttention(true), {"Websites (included in app time)", "seconds"}},
                    {day.places->agents, {"Agents", "seconds"}},
                };
                for (const auto& [tree, names] : blocks) {
                    for (std::string& line : treeLines(tree.places, names.first, names.second, locale))
                        lines.push_back(std::move(line));
                }
            }
            lines.emplace_back();
        }
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text + "\n";
}

}  // namespace morrowlake
