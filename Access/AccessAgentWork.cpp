#include "Access/AccessAgentWork.hpp"

#include <algorithm>
#include <limits>

#include "Access/AccessJSON.hpp"

namespace morrowlake {

namespace {

// A stored time near the end of 64 bits must not wrap round when the time-out is added.
int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int64_t>::max()
                                                         : std::numeric_limits<int64_t>::min();
    return sum;
}

int64_t nonNegativeDifference(int64_t later, int64_t earlier) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(later, earlier, &difference)) {
        return later > earlier ? std::numeric_limits<int64_t>::max() : 0;
    }
    return std::max<int64_t>(0, difference);
}

}  // namespace

AccessAgentPrompt::AccessAgentPrompt(int64_t ts, std::string source, std::optional<std::string> cwd,
                                     std::optional<std::string> sessionID)
    : ts(ts), source(std::move(source)), cwd(std::move(cwd)), sessionID(std::move(sessionID)) {}

nlohmann::json AccessAgentPrompt::json() const {
    AccessJSON::Fields fields;
    fields.set("ts", ts);
    fields.set("source", source);
    fields.set("cwd", cwd);
    fields.set("session_id", sessionID);
    return std::move(fields).json();
}

AccessAgentPrompt AccessAgentPrompt::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessAgentPrompt(reader.integer("ts"), reader.text("source"), reader.optionalText("cwd"),
                             reader.optionalText("session_id"));
}

int64_t AccessAgentInterval::effectiveEnd(const AgentWork& work, int64_t now) {
    if (work.endTs) return *work.endTs;
    return std::min(saturatingAdd(work.lastTs, openTimeoutSeconds), now);
}

AccessAgentInterval::AccessAgentInterval(const AgentWork& work, int64_t now,
                                         std::optional<std::vector<AccessAgentPrompt>> promptEvents,
                                         std::optional<Range> range)
    : id(work.id.value_or(0)), tool(work.tool), workdir(work.workdir), sessionID(work.sessionID),
      startTs(work.startTs), endTs(work.endTs), isOpen(!work.endTs), prompts(work.prompts),
      promptEvents(std::move(promptEvents)) {
    effectiveEndTs = effectiveEnd(work, now);
    seconds = nonNegativeDifference(effectiveEndTs, startTs);
    if (range) {
        clippedStartTs = std::max(startTs, range->first);
        clippedEndTs = std::min(effectiveEndTs, range->second);
    } else {
        clippedStartTs = startTs;
        clippedEndTs = effectiveEndTs;
    }
    clippedEndTs = std::max(clippedEndTs, clippedStartTs);
    clippedSeconds = nonNegativeDifference(clippedEndTs, clippedStartTs);
}

nlohmann::json AccessAgentInterval::json() const {
    AccessJSON::Fields fields;
    fields.set("id", id);
    fields.set("tool", tool);
    fields.set("workdir", workdir);
    fields.set("session_id", sessionID);
    fields.set("start_ts", startTs);
    fields.set("end_ts", endTs);
    fields.set("is_open", isOpen);
    fields.set("seconds", seconds);
    fields.set("effective_end_ts", effectiveEndTs);
    fields.set("clipped_start_ts", clippedStartTs);
    fields.set("clipped_end_ts", clippedEndTs);
    fields.set("clipped_seconds", clippedSeconds);
    fields.set("prompts", prompts);
    fields.set("prompt_events", promptEvents);
    return std::move(fields).json();
}

AccessAgentInterval AccessAgentInterval::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    AccessAgentInterval interval;
    interval.id = reader.integer("id");
    interval.tool = reader.text("tool");
    interval.workdir = reader.text("workdir");
    interval.sessionID = reader.optionalText("session_id");
    interval.startTs = reader.integer("start_ts");
    interval.endTs = reader.optionalInteger("end_ts");
    interval.isOpen = reader.boolean("is_open");
    interval.seconds = reader.integer("seconds");
    interval.effectiveEndTs = reader.integer("effective_end_ts");
    interval.clippedStartTs = reader.integer("clipped_start_ts");
    interval.clippedEndTs = reader.integer("clipped_end_ts");
    interval.clippedSeconds = reader.integer("clipped_seconds");
    interval.prompts = reader.integer("prompts");
    if (value.contains("prompt_events") && !value["prompt_events"].is_null()) {
        interval.promptEvents = reader.records<AccessAgentPrompt>("prompt_events");
    }
    return interval;
}

AccessAgentWorkResponse::AccessAgentWorkResponse(int schemaVersion, std::string from, std::string to,
                                                 std::vector<AccessAgentInterval> intervals, int64_t totalSeconds,
                                                 int64_t pageClippedSeconds, std::optional<std::string> nextCursor,
                                                 bool truncated, std::vector<std::string> notes,
                                                 std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), from(std::move(from)), to(std::move(to)), intervals(std::move(intervals)),
      totalSeconds(totalSeconds), pageClippedSeconds(pageClippedSeconds), nextCursor(std::move(nextCursor)),
      truncated(truncated), notes(std::move(notes)), omitted(std::move(omitted)) {}

nlohmann::json AccessAgentWorkResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("from", from);
    fields.set("to", to);
    fields.set("intervals", intervals);
    fields.set("total_seconds", totalSeconds);
    fields.set("page_clipped_seconds", pageClippedSeconds);
    fields.set("next_cursor", nextCursor);
    fields.set("truncated", truncated);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessAgentWorkResponse AccessAgentWorkResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessAgentWorkResponse(static_cast<int>(reader.integer("schema_version")), reader.text("from"),
                                   reader.text("to"), reader.records<AccessAgentInterval>("intervals"),
                                   reader.integer("total_seconds"), reader.integer("page_clipped_seconds"),
                                   reader.optionalText("next_cursor"), reader.boolean("truncated"),
                                   reader.texts("notes"), reader.texts("omitted"));
}

}  // namespace morrowlake
