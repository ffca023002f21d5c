#include "Core/Presentation/DigestExporter.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/ThreadRegistry.hpp"
#include "Core/Days/WeekRollup.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/MarkdownText.hpp"

namespace morrowlake {
namespace {

std::map<std::string, std::string> threadNames(const DigestExporter::Payload& payload) {
    std::map<std::string, std::string> names;
    for (const ThreadRecord& thread : payload.threads) names.emplace(thread.id, thread.name);
    return names;
}

const std::string& nameOf(const std::map<std::string, std::string>& names, const std::string& threadID) {
    auto it = names.find(threadID);
    return it == names.end() ? threadID : it->second;
}

std::map<std::string, std::vector<const ThreadDay*>> entriesByDay(const DigestExporter::Payload& payload) {
    std::map<std::string, std::vector<const ThreadDay*>> byDay;
    for (const ThreadDay& entry : payload.threadDays) byDay[entry.date].push_back(&entry);
    return byDay;
}

struct KeptWeek {
    const WeekRecord* record;
    WeekRollup rollup;
};

// Weeks without a roll-up, or with one that no longer decodes, are left out without a trace.
std::vector<KeptWeek> keptWeeks(const DigestExporter::Payload& payload) {
    std::vector<const WeekRecord*> sorted;
    for (const WeekRecord& week : payload.weeks) sorted.push_back(&week);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WeekRecord* a, const WeekRecord* b) { return a->isoWeek < b->isoWeek; });
    std::vector<KeptWeek> kept;
    for (const WeekRecord* week : sorted) {
        if (std::optional<WeekRollup> rollup = week->rollup()) kept.push_back({week, std::move(*rollup)});
    }
    return kept;
}

std::vector<const DayRecord*> sortedDays(const DigestExporter::Payload& payload) {
    std::vector<const DayRecord*> days;
    for (const DayRecord& day : payload.days) days.push_back(&day);
    std::stable_sort(days.begin(), days.end(), [](const DayRecord* a, const DayRecord* b) { return a->date < b->date; });
    return days;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::optional<DigestExporter::Format> DigestExporter::Format::fromRawValue(std::string_view raw) {
    for (Format format : allCases())
        if (format.rawValue() == raw) return format;
    return std::nullopt;
}

const std::array<DigestExporter::Format, 2>& DigestExporter::Format::allCases() {
    static const std::array<Format, 2> cases{Format::markdown, Format::json};
    return cases;
}

std::string_view DigestExporter::Format::rawValue() const { return value == json ? "json" : "markdown"; }

std::string_view DigestExporter::Format::fileExtension() const { return value == json ? "json" : "md"; }

std::string_view DigestExporter::Format::displayName() const { return value == json ? "JSON" : "Markdown"; }

DigestExporter::Payload DigestExporter::load(const std::shared_ptr<Database>& database, std::string_view from,
                                             std::string_view to, const Calendar& calendar) {
    const std::shared_ptr<const Clock> clock = SystemClock::shared();
    DayStore dayStore(database, clock);
    ThreadRegistry registry(database, clock);
    WeekStore weekStore(database, clock);

    Payload payload;
    payload.from = std::string(from);
    payload.to = std::string(to);
    payload.days = dayStore.days(from, to);
    payload.threadDays = registry.threadDays(from, to);
    std::vector<ThreadRecord> allThreads = registry.allThreads();

    std::set<std::string> threadIDs;
    for (const ThreadDay& entry : payload.threadDays) threadIDs.insert(entry.threadID);

    std::set<std::string> weekKeys;
    for (const DayRecord& day : payload.days) {
        if (std::optional<std::string> week = LocalDay::weekKey(day.date, calendar)) weekKeys.insert(*week);
    }
    for (const std::string& week : weekKeys) {
        if (std::optional<WeekRecord> record = weekStore.week(week)) payload.weeks.push_back(std::move(*record));
    }

    for (ThreadRecord& thread : allThreads) {
        if (threadIDs.count(thread.id)) payload.threads.push_back(std::move(thread));
    }
    std::stable_sort(payload.threads.begin(), payload.threads.end(),
                     [](const ThreadRecord& a, const ThreadRecord& b) { return a.id < b.id; });
    return payload;
}

std::string_view DigestExporter::intensityWord(int64_t intensity) {
    if (intensity < 1) return "trace";
    if (intensity == 1) return "light";
    if (intensity == 2) return "steady";
    return "deep";
}

std::string DigestExporter::markdown(const Payload& payload) {
    const std::map<std::string, std::string> names = threadNames(payload);
    auto byDay = entriesByDay(payload);
    std::vector<std::string> lines;
    lines.push_back("# Morrowlake · " + MarkdownText::oneLine(payload.from) + " → " + MarkdownText::oneLine(payload.to));
    lines.emplace_back();

    if (!payload.weeks.empty()) {
        lines.push_back("## Weeks");
        lines.emplace_back();
        for (const KeptWeek& week : keptWeeks(payload)) {
            lines.push_back("### " + MarkdownText::oneLine(week.record->isoWeek));
            lines.emplace_back();
            if (!week.rollup.headline.empty()) {
                lines.push_back(MarkdownText::oneLine(week.rollup.headline));
                lines.emplace_back();
            }
            for (const WeekThread& thread : week.rollup.threads) {
                lines.push_back("- **" + MarkdownText::oneLine(thread.name) + "** · " + std::to_string(thread.days) +
                                (thread.days == 1 ? " day" : " days") + " — " + MarkdownText::oneLine(thread.summary));
            }
            if (!week.rollup.note.empty()) {
                lines.emplace_back();
                lines.push_back("_" + MarkdownText::oneLine(week.rollup.note) + "_");
            }
            lines.emplace_back();
        }
    }

    lines.push_back("## Days");
    lines.emplace_back();
    const std::vector<const DayRecord*> days = sortedDays(payload);
    for (const DayRecord* day : days) {
        lines.push_back("### " + MarkdownText::oneLine(day->date));
        lines.emplace_back();

        std::vector<std::string> meta;
        if (day->activeMinutes) meta.push_back(ActiveTimeFormatting::compact(*day->activeMinutes) + " active");
        if (day->model) meta.push_back("summarized by " + MarkdownText::oneLine(*day->model));
        if (day->status != DayStatus::done) meta.push_back("status: " + std::string(day->status.rawValue()));
        if (!meta.empty()) {
            lines.push_back("_" + joined(meta, " · ") + "_");
            lines.emplace_back();
        }
        if (day->dayNote && !day->dayNote->empty()) {
            lines.push_back(MarkdownText::oneLine(*day->dayNote));
            lines.emplace_back();
        }

        std::vector<const ThreadDay*> entries = byDay[day->date];
        std::stable_sort(entries.begin(), entries.end(), [](const ThreadDay* a, const ThreadDay* b) {
            if (a->intensity != b->intensity) return a->intensity > b->intensity;
            return a->threadID < b->threadID;
        });
        for (const ThreadDay* entry : entries) {
            lines.push_back("- **" + MarkdownText::oneLine(nameOf(names, entry->threadID)) + "** (" +
                            std::string(intensityWord(entry->intensity)) + ") — " +
                            MarkdownText::oneLine(entry->summary));
            for (const std::string& quote : entry->evidence) lines.push_back("  - " + MarkdownText::codeSpan(quote));
        }
        if (entries.empty()) lines.push_back("- _no threads_");
        lines.emplace_back();
    }
    if (days.empty()) {
        lines.push_back("_No digests in this range._");
        lines.emplace_back();
    }
    return joined(lines, "\n");
}

std::string DigestExporter::json(const Payload& payload) {
    const std::map<std::string, std::string> names = threadNames(payload);
    auto byDay = entriesByDay(payload);

    nlohmann::json::array_t days;
    for (const DayRecord* day : sortedDays(payload)) {
        nlohmann::json object = nlohmann::json::object();
        if (day->activeMinutes) object["active_minutes"] = *day->activeMinutes;
        object["date"] = day->date;
        if (day->dayNote) object["day_note"] = *day->dayNote;
        if (day->model) object["model"] = *day->model;
        object["status"] = std::string(day->status.rawValue());

        std::vector<const ThreadDay*> entries = byDay[day->date];
        std::stable_sort(entries.begin(), entries.end(), [&](const ThreadDay* a, const ThreadDay* b) {
            const std::string& nameA = nameOf(names, a->threadID);
            const std::string& nameB = nameOf(names, b->threadID);
            if (nameA != nameB) return nameA < nameB;
            return a->threadID < b->threadID;
        });
        nlohmann::json::array_t threads;
        for (const ThreadDay* entry : entries) {
            threads.push_back({{"evidence", entry->evidence},
                               {"intensity", entry->intensity},
                               {"name", nameOf(names, entry->threadID)},
                               {"summary", entry->summary},
                               {"thread_id", entry->threadID}});
        }
        object["threads"] = std::move(threads);
        days.push_back(std::move(object));
    }

    nlohmann::json::array_t weeks;
    for (const KeptWeek& week : keptWeeks(payload)) {
        weeks.push_back({{"headline", week.rollup.headline},
                         {"iso_week", week.record->isoWeek},
                         {"note", week.rollup.note},
                         {"threads", week.rollup.threads}});
    }

    const nlohmann::json document = {{"days", std::move(days)},
                           {"from", payload.from},
                           {"to", payload.to},
                           {"version", 1},
                           {"weeks", std::move(weeks)}};
    return JSONWriter::pretty(document);
}

std::string DigestExporter::exportText(const Payload& payload, Format format) {
    return format == Format::json ? json(payload) : markdown(payload);
}

std::string DigestExporter::suggestedFilename(std::string_view from, std::string_view to, Format format) {
    // The name is proposed in a save panel: a key can never make it a path.
    auto safe = [](std::string_view key) {
        std::string out(key);
        for (char& c : out)
            if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '-';
        return out;
    };
    return "morrowlake-" + safe(from) + "_" + safe(to) + "." + std::string(format.fileExtension());
}

}  // namespace morrowlake
