#include "Core/Export/ActivityExportDocument.hpp"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Foundation/JSONWriter.hpp"

namespace morrowlake {
namespace {

std::string item(size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

ActivityExportDocument::Parts ActivityExportDocument::load(const std::shared_ptr<Database>& database,
                                                           std::string_view from, std::string_view to,
                                                           const std::vector<ActivityTracker>& trackers, Instant now,
                                                           const std::function<bool()>& isCancelled,
                                                           const Calendar& calendar,
                                                           const RootAvailability& availableRoots) {
    Parts parts;
    parts.digests = DigestExporter::load(database, from, to, calendar);
    parts.records = DayRecordExport::load(*database, from, to, now, availableRoots, isCancelled, calendar);
    // The record load has checked the keys; without trackers no period is loaded.
    if (trackers.empty()) {
        parts.trackers.from = parts.records.from;
        parts.trackers.to = parts.records.to;
    } else {
        parts.trackers = TrackerExport::load(database, parts.records.from, parts.records.to, trackers, now, availableRoots);
    }
    return parts;
}

std::string ActivityExportDocument::render(const Parts& parts, DigestExporter::Format format, const Locale& locale) {
    if (format == DigestExporter::Format::json) {
        nlohmann::json document = {
            {"day_records", DayRecordExport::jsonObject(parts.records)},
            {"digests", nlohmann::json::parse(DigestExporter::json(parts.digests))},
            {"from", parts.digests.from},
            {"to", parts.digests.to},
            {"version", 1},
        };
        if (!parts.trackers.trackers.empty()) document["trackers"] = TrackerExport::jsonObject(parts.trackers);
        return JSONWriter::pretty(document);
    }
    std::string text = TrackerExport::markdown(parts.trackers);
    if (!text.empty()) text += "\n";
    return text + DigestExporter::markdown(parts.digests) + "\n" + DayRecordExport::markdown(parts.records, locale);
}

std::string ActivityExportDocument::summary(const Parts& parts, std::string_view filename) {
    std::vector<std::string> items;
    if (!parts.trackers.trackers.empty()) items.push_back(item(parts.trackers.trackers.size(), "tracker"));
    items.push_back(item(parts.records.days.size(), "day record"));
    size_t older = 0;
    for (const DayRecord& day : parts.digests.days)
        if (day.digestJSON) ++older;
    if (older > 0) items.push_back(item(older, "older summary record"));

    std::string listed = items.back();
    if (items.size() > 1) {
        std::string head;
        for (size_t i = 0; i + 1 < items.size(); ++i) head += (i > 0 ? ", " : "") + items[i];
        listed = head + " and " + items.back();
    }
    return "Exported " + listed + " to " + std::string(filename) + ".";
}

}  // namespace morrowlake
