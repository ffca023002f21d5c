#include "Access/AccessDayDetail.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

AccessDayDetail::AccessDayDetail(int schemaVersion, std::string date, std::string status,
                                 std::optional<std::string> model, std::optional<int64_t> activeMinutes,
                                 std::optional<std::string> dayNote, std::vector<AccessThreadEntry> threads,
                                 std::optional<AccessDayStats> stats, std::optional<std::vector<AccessEvent>> events,
                                 std::optional<int64_t> eventCount, bool eventsTruncated,
                                 std::vector<std::string> notes, std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), date(std::move(date)), status(std::move(status)), model(std::move(model)),
      activeMinutes(activeMinutes), dayNote(std::move(dayNote)), threads(std::move(threads)), stats(std::move(stats)),
      events(std::move(events)), eventCount(eventCount), eventsTruncated(eventsTruncated), notes(std::move(notes)),
      omitted(std::move(omitted)) {}

nlohmann::json AccessDayDetail::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("date", date);
    fields.set("status", status);
    fields.set("model", model);
    fields.set("active_minutes", activeMinutes);
    fields.set("day_note", dayNote);
    fields.set("threads", threads);
    fields.set("stats", stats);
    fields.set("events", events);
    fields.set("event_count", eventCount);
    fields.set("events_truncated", eventsTruncated);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessDayDetail AccessDayDetail::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    std::optional<AccessDayStats> stats;
    if (auto found = value.find("stats"); found != value.end() && !found->is_null()) {
        stats = AccessDayStats::fromJSON(*found);
    }
    std::optional<std::vector<AccessEvent>> events;
    if (auto found = value.find("events"); found != value.end() && !found->is_null()) {
        events = reader.records<AccessEvent>("events");
    }
    return AccessDayDetail(static_cast<int>(reader.integer("schema_version")), reader.text("date"),
                           reader.text("status"), reader.optionalText("model"), reader.optionalInteger("active_minutes"),
                           reader.optionalText("day_note"), reader.records<AccessThreadEntry>("threads"),
                           std::move(stats), std::move(events), reader.optionalInteger("event_count"),
                           reader.boolean("events_truncated"), reader.texts("notes"), reader.texts("omitted"));
}

}  // namespace morrowlake
