#include "Access/AccessChanges.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

AccessChangeRow::AccessChangeRow(const ChangeRow& row)
    : AccessChangeRow(row.id.value_or(0), row.bucketTs, row.root, row.path, row.isDir, row.here, row.away, row.agent,
                      row.total(), row.flags.wireNames()) {}

AccessChangeRow::AccessChangeRow(int64_t id, int64_t bucketTs, std::string root, std::string path, bool isDir,
                                 int64_t here, int64_t away, int64_t agent, int64_t total,
                                 std::vector<std::string> flags)
    : id(id), bucketTs(bucketTs), root(std::move(root)), path(std::move(path)), isDir(isDir), here(here), away(away),
      agent(agent), total(total), flags(std::move(flags)) {}

nlohmann::json AccessChangeRow::json() const {
    AccessJSON::Fields fields;
    fields.set("id", id);
    fields.set("bucket_ts", bucketTs);
    fields.set("root", root);
    fields.set("path", path);
    fields.set("is_dir", isDir);
    fields.set("here", here);
    fields.set("away", away);
    fields.set("agent", agent);
    fields.set("total", total);
    fields.set("flags", flags);
    return std::move(fields).json();
}

AccessChangeRow AccessChangeRow::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessChangeRow(reader.integer("id"), reader.integer("bucket_ts"), reader.text("root"), reader.text("path"),
                           reader.boolean("is_dir"), reader.integer("here"), reader.integer("away"),
                           reader.integer("agent"), reader.integer("total"), reader.texts("flags"));
}

AccessChangesResponse::AccessChangesResponse(int schemaVersion, std::string from, std::string to,
                                             std::vector<AccessChangeRow> rows, bool truncated,
                                             std::optional<std::string> nextCursor, std::vector<std::string> notes,
                                             std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), from(std::move(from)), to(std::move(to)), rows(std::move(rows)),
      truncated(truncated), nextCursor(std::move(nextCursor)), notes(std::move(notes)), omitted(std::move(omitted)) {}

nlohmann::json AccessChangesResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("from", from);
    fields.set("to", to);
    fields.set("rows", rows);
    fields.set("truncated", truncated);
    fields.set("next_cursor", nextCursor);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessChangesResponse AccessChangesResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessChangesResponse(static_cast<int>(reader.integer("schema_version")), reader.text("from"),
                                 reader.text("to"), reader.records<AccessChangeRow>("rows"),
                                 reader.boolean("truncated"), reader.optionalText("next_cursor"),
                                 reader.texts("notes"), reader.texts("omitted"));
}

}  // namespace morrowlake
