#include "Access/AccessOverview.hpp"

#include <utility>

#include "Access/AccessJSON.hpp"
#include "Core/Settings/AccessScope.hpp"

namespace morrowlake {

namespace {

std::vector<std::string> wireNames(const std::vector<AccessScope>& scopes) {
    std::vector<std::string> names;
    names.reserve(scopes.size());
    for (AccessScope scope : scopes) names.emplace_back(AccessScopes::id(scope));
    return names;
}

}  // namespace

AccessScopeReport::AccessScopeReport(bool enabled, std::vector<std::string> granted, std::vector<std::string> withheld,
                                     bool httpEnabled, int64_t httpPort)
    : enabled(enabled), granted(std::move(granted)), withheld(std::move(withheld)), httpEnabled(httpEnabled),
      httpPort(httpPort) {}

AccessScopeReport::AccessScopeReport(const ExternalAccessSettings& consent)
    : AccessScopeReport(consent.enabled, wireNames(consent.activeScopes()), wireNames(consent.withheldScopes()),
                        consent.httpEnabled, consent.httpPort) {}

nlohmann::json AccessScopeReport::json() const {
    AccessJSON::Fields fields;
    fields.set("enabled", enabled);
    fields.set("granted", granted);
    fields.set("withheld", withheld);
    fields.set("http_enabled", httpEnabled);
    fields.set("http_port", httpPort);
    return std::move(fields).json();
}

AccessScopeReport AccessScopeReport::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessScopeReport(reader.boolean("enabled"), reader.texts("granted"), reader.texts("withheld"),
                             reader.boolean("http_enabled"), reader.integer("http_port"));
}

const AccessInterpretationReport AccessInterpretationReport::removed{
    false,
    "Removed. Morrowlake records where the work went and does not guess what it was about; no digest, thread or "
    "weekly rollup is written any more. Any you find in those tools are legacy records from an older version, "
    "served read-only. Use morrowlake_places and morrowlake_day_lanes — interpreting them is your job, and the "
    "reason this API exists."};

nlohmann::json AccessInterpretationReport::json() const {
    AccessJSON::Fields fields;
    fields.set("enabled", enabled);
    fields.set("note", note);
    return std::move(fields).json();
}

AccessInterpretationReport AccessInterpretationReport::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessInterpretationReport{reader.boolean("enabled"), reader.text("note")};
}

nlohmann::json AccessCoverage::json() const {
    AccessJSON::Fields fields;
    fields.set("first_day", firstDay);
    fields.set("last_day", lastDay);
    fields.set("first_event_ts", firstEventTs);
    fields.set("last_event_ts", lastEventTs);
    fields.set("raw_events_from", rawEventsFrom);
    fields.set("places_first_day", placesFirstDay);
    fields.set("places_last_day", placesLastDay);
    fields.set("changes_from", changesFrom);
    fields.set("agent_work_from", agentWorkFrom);
    fields.set("raw_retention_days", rawRetentionDays);
    return std::move(fields).json();
}

AccessCoverage AccessCoverage::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    AccessCoverage coverage;
    coverage.firstDay = reader.optionalText("first_day");
    coverage.lastDay = reader.optionalText("last_day");
    coverage.firstEventTs = reader.optionalInteger("first_event_ts");
    coverage.lastEventTs = reader.optionalInteger("last_event_ts");
    coverage.rawEventsFrom = reader.optionalText("raw_events_from");
    coverage.placesFirstDay = reader.optionalText("places_first_day");
    coverage.placesLastDay = reader.optionalText("places_last_day");
    coverage.changesFrom = reader.optionalText("changes_from");
    coverage.agentWorkFrom = reader.optionalText("agent_work_from");
    coverage.rawRetentionDays = reader.integer("raw_retention_days");
    return coverage;
}

nlohmann::json AccessCounts::json() const {
    AccessJSON::Fields fields;
    fields.set("days", days);
    fields.set("days_done", daysDone);
    fields.set("days_pending", daysPending);
    fields.set("days_failed", daysFailed);
    fields.set("days_with_stats", daysWithStats);
    fields.set("threads", threads);
    fields.set("threads_active", threadsActive);
    fields.set("threads_paused", threadsPaused);
    fields.set("thread_days", threadDays);
    fields.set("weeks", weeks);
    fields.set("events", events);
    fields.set("days_with_places", daysWithPlaces);
    fields.set("changes", changes);
    fields.set("agent_work_intervals", agentWorkIntervals);
    return std::move(fields).json();
}

AccessCounts AccessCounts::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    AccessCounts counts;
    counts.days = reader.integer("days");
    counts.daysDone = reader.integer("days_done");
    counts.daysPending = reader.integer("days_pending");
    counts.daysFailed = reader.integer("days_failed");
    counts.daysWithStats = reader.integer("days_with_stats");
    counts.threads = reader.integer("threads");
    counts.threadsActive = reader.integer("threads_active");
    counts.threadsPaused = reader.integer("threads_paused");
    counts.threadDays = reader.integer("thread_days");
    counts.weeks = reader.integer("weeks");
    counts.events = reader.integer("events");
    counts.daysWithPlaces = reader.integer("days_with_places");
    counts.changes = reader.integer("changes");
    counts.agentWorkIntervals = reader.integer("agent_work_intervals");
    return counts;
}

AccessPlaceExample::AccessPlaceExample(std::string tree, std::string label, double share)
    : tree(std::move(tree)), label(std::move(label)), share(share) {}

nlohmann::json AccessPlaceExample::json() const {
    AccessJSON::Fields fields;
    fields.set("tree", tree);
    fields.set("label", label);
    fields.set("share", share);
    return std::move(fields).json();
}

AccessPlaceExample AccessPlaceExample::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessPlaceExample(reader.text("tree"), reader.text("label"), reader.number("share"));
}

AccessOverview::AccessOverview(int schemaVersion, int64_t generatedAt, std::string today, std::string timeZone,
                               std::vector<std::string> databaseMigrations, AccessScopeReport scopes,
                               AccessInterpretationReport interpretation, AccessCoverage coverage, AccessCounts counts,
                               std::vector<AccessPlaceExample> examplePlaces,
                               std::vector<AccessThreadBrief> activeThreads, std::vector<std::string> notes,
                               std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), generatedAt(generatedAt), today(std::move(today)), timeZone(std::move(timeZone)),
      databaseMigrations(std::move(databaseMigrations)), scopes(std::move(scopes)),
      interpretation(std::move(interpretation)), coverage(std::move(coverage)), counts(counts),
      examplePlaces(std::move(examplePlaces)), activeThreads(std::move(activeThreads)), notes(std::move(notes)),
      omitted(std::move(omitted)) {}

nlohmann::json AccessOverview::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("generated_at", generatedAt);
    fields.set("today", today);
    fields.set("time_zone", timeZone);
    fields.set("database_migrations", databaseMigrations);
    fields.set("scopes", scopes);
    fields.set("interpretation", interpretation);
    fields.set("coverage", coverage);
    fields.set("counts", counts);
    fields.set("example_places", examplePlaces);
    fields.set("active_threads", activeThreads);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessOverview AccessOverview::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessOverview(static_cast<int>(reader.integer("schema_version")), reader.integer("generated_at"),
                          reader.text("today"), reader.text("time_zone"), reader.texts("database_migrations"),
                          reader.record<AccessScopeReport>("scopes"),
                          reader.record<AccessInterpretationReport>("interpretation"),
                          reader.record<AccessCoverage>("coverage"), reader.record<AccessCounts>("counts"),
                          reader.records<AccessPlaceExample>("example_places"),
                          reader.records<AccessThreadBrief>("active_threads"), reader.texts("notes"),
                          reader.texts("omitted"));
}

}  // namespace morrowlake
