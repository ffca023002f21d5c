#include "Access/AccessDayLanes.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

AccessPresenceSpan::AccessPresenceSpan(int64_t start, int64_t end, int64_t seconds, std::string state,
                                       std::optional<std::string> reason)
    : start(start), end(end), seconds(seconds), state(std::move(state)), reason(std::move(reason)) {}

AccessPresenceSpan::AccessPresenceSpan(const DayPlaces::Span& span)
    : AccessPresenceSpan(span.start, span.end, span.seconds(), std::string(span.state.rawValue()), span.reason) {}

nlohmann::json AccessPresenceSpan::json() const {
    AccessJSON::Fields fields;
    fields.set("start", start);
    fields.set("end", end);
    fields.set("seconds", seconds);
    fields.set("state", state);
    fields.set("reason", reason);
    return std::move(fields).json();
}

AccessPresenceSpan AccessPresenceSpan::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessPresenceSpan(reader.integer("start"), reader.integer("end"), reader.integer("seconds"),
                              reader.text("state"), reader.optionalText("reason"));
}

AccessDayTotals::AccessDayTotals(int64_t activeSeconds, int64_t changes, int64_t agentSeconds,
                                 int64_t attentionSeconds, int64_t hiddenSeconds, int64_t prompts)
    : activeSeconds(activeSeconds), changes(changes), agentSeconds(agentSeconds), attentionSeconds(attentionSeconds),
      hiddenSeconds(hiddenSeconds), prompts(prompts) {}

AccessDayTotals::AccessDayTotals(const DayPlaces::Totals& totals)
    : AccessDayTotals(totals.activeSeconds, totals.changes, totals.agentSeconds, totals.attentionSeconds,
                      totals.hiddenSeconds, totals.prompts) {}

nlohmann::json AccessDayTotals::json() const {
    AccessJSON::Fields fields;
    fields.set("active_seconds", activeSeconds);
    fields.set("changes", changes);
    fields.set("agent_seconds", agentSeconds);
    fields.set("attention_seconds", attentionSeconds);
    fields.set("hidden_seconds", hiddenSeconds);
    fields.set("prompts", prompts);
    return std::move(fields).json();
}

AccessDayTotals AccessDayTotals::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessDayTotals(reader.integer("active_seconds"), reader.integer("changes"), reader.integer("agent_seconds"),
                           reader.integer("attention_seconds"), reader.integer("hidden_seconds"),
                           reader.integer("prompts"));
}

AccessDayLanes::AccessDayLanes(int schemaVersion, std::string date, std::string source, int64_t recordSchema,
                               std::vector<AccessPresenceSpan> presence, std::vector<AccessPlaceTree> trees,
                               AccessDayTotals totals, std::vector<std::string> notes, std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), date(std::move(date)), source(std::move(source)), recordSchema(recordSchema),
      presence(std::move(presence)), trees(std::move(trees)), totals(totals), notes(std::move(notes)),
      omitted(std::move(omitted)) {}

nlohmann::json AccessDayLanes::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("date", date);
    fields.set("source", source);
    fields.set("record_schema", recordSchema);
    fields.set("presence", presence);
    fields.set("trees", trees);
    fields.set("totals", totals);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessDayLanes AccessDayLanes::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessDayLanes(static_cast<int>(reader.integer("schema_version")), reader.text("date"), reader.text("source"),
                          reader.integer("record_schema"), reader.records<AccessPresenceSpan>("presence"),
                          reader.records<AccessPlaceTree>("trees"), reader.record<AccessDayTotals>("totals"),
                          reader.texts("notes"), reader.texts("omitted"));
}

}  // namespace morrowlake
