#include "Access/AccessDay.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

AccessDayThread::AccessDayThread(std::optional<std::string> threadID, std::string name, int64_t intensity)
    : threadID(std::move(threadID)), name(std::move(name)), intensity(intensity) {}

nlohmann::json AccessDayThread::json() const {
    AccessJSON::Fields fields;
    fields.set("thread_id", threadID);
    fields.set("name", name);
    fields.set("intensity", intensity);
    return std::move(fields).json();
}

AccessDayThread AccessDayThread::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessDayThread(reader.optionalText("thread_id"), reader.text("name"), reader.integer("intensity"));
}

AccessDaySummary::AccessDaySummary(std::string date, std::string status, std::optional<std::string> model,
                                   std::optional<int64_t> activeMinutes, std::optional<std::string> dayNote,
                                   std::vector<AccessDayThread> threads, bool hasStats)
    : date(std::move(date)), status(std::move(status)), model(std::move(model)), activeMinutes(activeMinutes),
      dayNote(std::move(dayNote)), threads(std::move(threads)), hasStats(hasStats) {}

nlohmann::json AccessDaySummary::json() const {
    AccessJSON::Fields fields;
    fields.set("date", date);
    fields.set("status", status);
    fields.set("model", model);
    fields.set("active_minutes", activeMinutes);
    fields.set("day_note", dayNote);
    fields.set("threads", threads);
    fields.set("has_stats", hasStats);
    return std::move(fields).json();
}

AccessDaySummary AccessDaySummary::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessDaySummary(reader.text("date"), reader.text("status"), reader.optionalText("model"),
                            reader.optionalInteger("active_minutes"), reader.optionalText("day_note"),
                            reader.records<AccessDayThread>("threads"), reader.boolean("has_stats"));
}

AccessDaysResponse::AccessDaysResponse(int schemaVersion, std::string from, std::string to,
                                       std::vector<AccessDaySummary> days, bool truncated,
                                       std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), from(std::move(from)), to(std::move(to)), days(std::move(days)),
      truncated(truncated), omitted(std::move(omitted)) {}

nlohmann::json AccessDaysResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("from", from);
    fields.set("to", to);
    fields.set("days", days);
    fields.set("truncated", truncated);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessDaysResponse AccessDaysResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessDaysResponse(static_cast<int>(reader.integer("schema_version")), reader.text("from"),
                              reader.text("to"), reader.records<AccessDaySummary>("days"),
                              reader.boolean("truncated"), reader.texts("omitted"));
}

}  // namespace morrowlake
