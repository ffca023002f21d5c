#include "Access/AccessEvent.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"
#include "Core/CaptureRules/HiddenReason.hpp"
#include "Core/CaptureRules/URLSanitizer.hpp"
#include "Core/Events/FilePayload.hpp"
#include "Core/Events/PromptPayload.hpp"
#include "Core/Events/SessionPayload.hpp"
#include "Core/Events/WindowPayload.hpp"

namespace morrowlake {

AccessEvent::AccessEvent(int64_t id, int64_t ts, std::optional<int64_t> lastTs, std::optional<int64_t> samples,
                         std::string kind, std::string source, std::optional<std::string> key)
    : id(id), ts(ts), lastTs(lastTs), samples(samples), kind(std::move(kind)), source(std::move(source)),
      key(std::move(key)) {}

std::optional<AccessEvent> AccessEvent::make(const Event& event, const ExternalAccessSettings&) {
    if (event.kind.isContext()) return std::nullopt;
    AccessEvent record(event.id.value_or(0), event.ts, event.lastTs, event.samples, std::string(event.kind.rawValue()),
                       event.source, event.key);
    switch (event.kind.value) {
    case EventKind::session:
        if (auto payload = event.decodePayload<SessionPayload>()) record.reason = payload->reason;
        break;
    case EventKind::window:
        if (auto payload = event.decodePayload<WindowPayload>()) {
            record.app = payload->app;
            record.title = payload->title;
            record.document = URLSanitizer::strippedIfWeb(payload->document);
            if (payload->url) record.url = URLSanitizer::stripped(*payload->url);
            if (payload->hidden) record.hidden = std::string(rawValue(*payload->hidden));
        }
        break;
    case EventKind::file:
        if (auto payload = event.decodePayload<FilePayload>()) {
            record.root = payload->root;
            record.noisy = payload->noisy;
        }
        record.changes = event.samples;
        break;
    case EventKind::prompt:
        if (auto payload = event.decodePayload<PromptPayload>()) record.sessionID = payload->sessionID;
        break;
    default: break;
    }
    return record;
}

nlohmann::json AccessEvent::json() const {
    AccessJSON::Fields fields;
    fields.set("id", id);
    fields.set("ts", ts);
    fields.set("last_ts", lastTs);
    fields.set("samples", samples);
    fields.set("kind", kind);
    fields.set("source", source);
    fields.set("key", key);
    fields.set("app", app);
    fields.set("title", title);
    fields.set("document", document);
    fields.set("url", url);
    fields.set("hidden", hidden);
    fields.set("root", root);
    fields.set("noisy", noisy);
    fields.set("changes", changes);
    fields.set("session_id", sessionID);
    fields.set("reason", reason);
    return std::move(fields).json();
}

AccessEvent AccessEvent::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    AccessEvent record(reader.integer("id"), reader.integer("ts"), reader.optionalInteger("last_ts"),
                       reader.optionalInteger("samples"), reader.text("kind"), reader.text("source"),
                       reader.optionalText("key"));
    record.app = reader.optionalText("app");
    record.title = reader.optionalText("title");
    record.document = reader.optionalText("document");
    record.url = reader.optionalText("url");
    record.hidden = reader.optionalText("hidden");
    record.root = reader.optionalText("root");
    record.noisy = reader.optionalBoolean("noisy");
    record.changes = reader.optionalInteger("changes");
    record.sessionID = reader.optionalText("session_id");
    record.reason = reader.optionalText("reason");
    return record;
}

AccessEventsResponse::AccessEventsResponse(int schemaVersion, std::string from, std::string to,
                                           std::vector<AccessEvent> events, bool truncated,
                                           std::optional<std::string> nextCursor, std::vector<std::string> notes,
                                           std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), from(std::move(from)), to(std::move(to)), events(std::move(events)),
      truncated(truncated), nextCursor(std::move(nextCursor)), notes(std::move(notes)), omitted(std::move(omitted)) {}

nlohmann::json AccessEventsResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("from", from);
    fields.set("to", to);
    fields.set("events", events);
    fields.set("truncated", truncated);
    fields.set("next_cursor", nextCursor);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessEventsResponse AccessEventsResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessEventsResponse(static_cast<int>(reader.integer("schema_version")), reader.text("from"),
                                reader.text("to"), reader.records<AccessEvent>("events"), reader.boolean("truncated"),
                                reader.optionalText("next_cursor"), reader.texts("notes"), reader.texts("omitted"));
}

}  // namespace morrowlake
