#include "Access/AccessWeek.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

AccessWeekThread::AccessWeekThread(std::string threadID, std::string name, int64_t days, std::string summary)
    : threadID(std::move(threadID)), name(std::move(name)), days(days), summary(std::move(summary)) {}

AccessWeekThread::AccessWeekThread(const WeekThread& thread)
    : AccessWeekThread(thread.threadID, thread.name, thread.days, thread.summary) {}

nlohmann::json AccessWeekThread::json() const {
    AccessJSON::Fields fields;
    fields.set("thread_id", threadID);
    fields.set("name", name);
    fields.set("days", days);
    fields.set("summary", summary);
    return std::move(fields).json();
}

AccessWeekThread AccessWeekThread::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessWeekThread(reader.text("thread_id"), reader.text("name"), reader.integer("days"),
                            reader.text("summary"));
}

AccessWeek::AccessWeek(std::string isoWeek, std::string headline, std::string note,
                       std::vector<AccessWeekThread> threads, std::optional<int64_t> createdAt)
    : isoWeek(std::move(isoWeek)), headline(std::move(headline)), note(std::move(note)), threads(std::move(threads)),
      createdAt(createdAt) {}

nlohmann::json AccessWeek::json() const {
    AccessJSON::Fields fields;
    fields.set("iso_week", isoWeek);
    fields.set("headline", headline);
    fields.set("note", note);
    fields.set("threads", threads);
    fields.set("created_at", createdAt);
    return std::move(fields).json();
}

AccessWeek AccessWeek::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessWeek(reader.text("iso_week"), reader.text("headline"), reader.text("note"),
                      reader.records<AccessWeekThread>("threads"), reader.optionalInteger("created_at"));
}

AccessWeeksResponse::AccessWeeksResponse(int schemaVersion, std::vector<AccessWeek> weeks, bool truncated,
                                         std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), weeks(std::move(weeks)), truncated(truncated), omitted(std::move(omitted)) {}

nlohmann::json AccessWeeksResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("weeks", weeks);
    fields.set("truncated", truncated);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessWeeksResponse AccessWeeksResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessWeeksResponse(static_cast<int>(reader.integer("schema_version")), reader.records<AccessWeek>("weeks"),
                               reader.boolean("truncated"), reader.texts("omitted"));
}

}  // namespace morrowlake
