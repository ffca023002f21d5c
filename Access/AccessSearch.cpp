#include "Access/AccessSearch.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

AccessSearchHit::AccessSearchHit(std::string kind, std::optional<std::string> date,
                                 std::optional<std::string> threadID, std::optional<std::string> threadName,
                                 std::string text)
    : kind(std::move(kind)), date(std::move(date)), threadID(std::move(threadID)), threadName(std::move(threadName)),
      text(std::move(text)) {}

nlohmann::json AccessSearchHit::json() const {
    AccessJSON::Fields fields;
    fields.set("kind", kind);
    fields.set("date", date);
    fields.set("thread_id", threadID);
    fields.set("thread_name", threadName);
    fields.set("text", text);
    return std::move(fields).json();
}

AccessSearchHit AccessSearchHit::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessSearchHit(reader.text("kind"), reader.optionalText("date"), reader.optionalText("thread_id"),
                           reader.optionalText("thread_name"), reader.text("text"));
}

AccessSearchResponse::AccessSearchResponse(int schemaVersion, std::string query, std::string from, std::string to,
                                           std::vector<AccessSearchHit> results, bool truncated,
                                           std::vector<std::string> searched, std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), query(std::move(query)), from(std::move(from)), to(std::move(to)),
      results(std::move(results)), truncated(truncated), searched(std::move(searched)), omitted(std::move(omitted)) {}

nlohmann::json AccessSearchResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("query", query);
    fields.set("from", from);
    fields.set("to", to);
    fields.set("results", results);
    fields.set("truncated", truncated);
    fields.set("searched", searched);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessSearchResponse AccessSearchResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessSearchResponse(static_cast<int>(reader.integer("schema_version")), reader.text("query"),
                                reader.text("from"), reader.text("to"), reader.records<AccessSearchHit>("results"),
                                reader.boolean("truncated"), reader.texts("searched"), reader.texts("omitted"));
}

}  // namespace morrowlake
