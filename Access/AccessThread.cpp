#include "Access/AccessThread.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

AccessThreadSummary::AccessThreadSummary(std::string id, std::string name, std::optional<std::string> summary,
                                         std::string status, std::optional<std::string> firstActive,
                                         std::optional<std::string> lastActive, int64_t activeDays,
                                         std::vector<std::string> aliases)
    : id(std::move(id)), name(std::move(name)), summary(std::move(summary)), status(std::move(status)),
      firstActive(std::move(firstActive)), lastActive(std::move(lastActive)), activeDays(activeDays),
      aliases(std::move(aliases)) {}

nlohmann::json AccessThreadSummary::json() const {
    AccessJSON::Fields fields;
    fields.set("id", id);
    fields.set("name", name);
    fields.set("summary", summary);
    fields.set("status", status);
    fields.set("first_active", firstActive);
    fields.set("last_active", lastActive);
    fields.set("active_days", activeDays);
    fields.set("aliases", aliases);
    return std::move(fields).json();
}

AccessThreadSummary AccessThreadSummary::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessThreadSummary(reader.text("id"), reader.text("name"), reader.optionalText("summary"),
                               reader.text("status"), reader.optionalText("first_active"),
                               reader.optionalText("last_active"), reader.integer("active_days"),
                               reader.texts("aliases"));
}

AccessThreadsResponse::AccessThreadsResponse(int schemaVersion, std::vector<AccessThreadSummary> threads,
                                             bool truncated, std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), threads(std::move(threads)), truncated(truncated), omitted(std::move(omitted)) {}

nlohmann::json AccessThreadsResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("threads", threads);
    fields.set("truncated", truncated);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessThreadsResponse AccessThreadsResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessThreadsResponse(static_cast<int>(reader.integer("schema_version")),
                                 reader.records<AccessThreadSummary>("threads"), reader.boolean("truncated"),
                                 reader.texts("omitted"));
}

AccessThreadDay::AccessThreadDay(std::string date, int64_t intensity, std::string summary,
                                 std::vector<std::string> evidence)
    : date(std::move(date)), intensity(intensity), summary(std::move(summary)), evidence(std::move(evidence)) {}

AccessThreadDay::AccessThreadDay(const ThreadDay& day)
    : AccessThreadDay(day.date, day.intensity, day.summary, day.evidence) {}

nlohmann::json AccessThreadDay::json() const {
    AccessJSON::Fields fields;
    fields.set("date", date);
    fields.set("intensity", intensity);
    fields.set("summary", summary);
    fields.set("evidence", evidence);
    return std::move(fields).json();
}

AccessThreadDay AccessThreadDay::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessThreadDay(reader.text("date"), reader.integer("intensity"), reader.text("summary"),
                           reader.texts("evidence"));
}

AccessThreadDetail::AccessThreadDetail(int schemaVersion, AccessThreadSummary thread,
                                       std::vector<AccessThreadDay> timeline, bool truncated,
                                       std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), thread(std::move(thread)), timeline(std::move(timeline)), truncated(truncated),
      omitted(std::move(omitted)) {}

nlohmann::json AccessThreadDetail::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("thread", thread);
    fields.set("timeline", timeline);
    fields.set("truncated", truncated);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessThreadDetail AccessThreadDetail::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    const nlohmann::json* thread = value.is_object() && value.contains("thread") ? &value.at("thread") : nullptr;
    if (!thread) throw AccessJSON::DecodingError("thread is missing");
    return AccessThreadDetail(static_cast<int>(reader.integer("schema_version")),
                              AccessThreadSummary::fromJSON(*thread), reader.records<AccessThreadDay>("timeline"),
                              reader.boolean("truncated"), reader.texts("omitted"));
}

AccessThreadBrief::AccessThreadBrief(std::string id, std::string name, std::string status,
                                     std::optional<std::string> lastActive)
    : id(std::move(id)), name(std::move(name)), status(std::move(status)), lastActive(std::move(lastActive)) {}

AccessThreadBrief::AccessThreadBrief(const ThreadRecord& record)
    : AccessThreadBrief(record.id, record.name, std::string(record.status.rawValue()), record.lastActive) {}

nlohmann::json AccessThreadBrief::json() const {
    AccessJSON::Fields fields;
    fields.set("id", id);
    fields.set("name", name);
    fields.set("status", status);
    fields.set("last_active", lastActive);
    return std::move(fields).json();
}

AccessThreadBrief AccessThreadBrief::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessThreadBrief(reader.text("id"), reader.text("name"), reader.text("status"),
                             reader.optionalText("last_active"));
}

AccessThreadEntry::AccessThreadEntry(std::optional<std::string> threadID, std::string name, std::string summary,
                                     int64_t intensity, std::vector<std::string> evidence, std::string status)
    : threadID(std::move(threadID)), name(std::move(name)), summary(std::move(summary)), intensity(intensity),
      evidence(std::move(evidence)), status(std::move(status)) {}

AccessThreadEntry::AccessThreadEntry(const ThreadEntry& entry)
    : AccessThreadEntry(entry.threadID, entry.name, entry.summary, entry.intensity, entry.evidence,
                        std::string(entry.status.rawValue())) {}

nlohmann::json AccessThreadEntry::json() const {
    AccessJSON::Fields fields;
    fields.set("thread_id", threadID);
    fields.set("name", name);
    fields.set("summary", summary);
    fields.set("intensity", intensity);
    fields.set("evidence", evidence);
    fields.set("status", status);
    return std::move(fields).json();
}

AccessThreadEntry AccessThreadEntry::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessThreadEntry(reader.optionalText("thread_id"), reader.text("name"), reader.text("summary"),
                             reader.integer("intensity"), reader.texts("evidence"), reader.text("status"));
}

}  // namespace morrowlake
