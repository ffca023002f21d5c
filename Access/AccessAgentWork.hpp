#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Core/Agents/AgentWork.hpp"

namespace morrowlake {

// One prompt event matched to a work interval: when and where only, never what was typed.
struct AccessAgentPrompt {
    int64_t ts = 0;
    std::string source;
    std::optional<std::string> cwd;        // the event's key
    std::optional<std::string> sessionID;  // from the payload, when it gives one

    AccessAgentPrompt() = default;
    AccessAgentPrompt(int64_t ts, std::string source, std::optional<std::string> cwd,
                      std::optional<std::string> sessionID);

    nlohmann::json json() const;
    static AccessAgentPrompt fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessAgentPrompt&, const AccessAgentPrompt&) = default;
};

// One work interval as sent, with its length and its length within the requested days.
struct AccessAgentInterval {
    // An interval left open in storage is taken to end this long after its last activity.
    static constexpr int64_t openTimeoutSeconds = 1800;
    // The prompt events listed per interval; the earliest are kept.
    static constexpr size_t maxPromptEvents = 200;

    // Unix seconds, end exclusive.
    using Range = std::pair<int64_t, int64_t>;

    int64_t id = 0;  // 0 for a row without id
    std::string tool;
    std::string workdir;
    std::optional<std::string> sessionID;
    int64_t startTs = 0;
    std::optional<int64_t> endTs;
    bool isOpen = false;
    int64_t seconds = 0;
    int64_t effectiveEndTs = 0;
    int64_t clippedStartTs = 0;
    int64_t clippedEndTs = 0;
    int64_t clippedSeconds = 0;
    int64_t prompts = 0;  // the stored count, whatever prompt_events holds
    std::optional<std::vector<AccessAgentPrompt>> promptEvents;

    AccessAgentInterval() = default;
    // The query's arithmetic: an open interval ends at the earlier of last activity + the
    // time-out and now; the clipped span lies within `range` and never runs backwards.
    AccessAgentInterval(const AgentWork& work, int64_t now, std::optional<std::vector<AccessAgentPrompt>> promptEvents,
                        std::optional<Range> range);

    // The end an interval is counted to: its stored end, else the earlier of last activity +
    // the time-out and now.
    static int64_t effectiveEnd(const AgentWork& work, int64_t now);

    nlohmann::json json() const;
    static AccessAgentInterval fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessAgentInterval&, const AccessAgentInterval&) = default;
};

// One page of work intervals, ascending by start_ts then id.
struct AccessAgentWorkResponse {
    int schemaVersion = AccessSchema::version;
    std::string from;
    std::string to;
    std::vector<AccessAgentInterval> intervals;
    int64_t totalSeconds = 0;        // full lengths, this page only
    int64_t pageClippedSeconds = 0;  // clipped lengths, this page only
    std::optional<std::string> nextCursor;  // exactly when truncated
    bool truncated = false;
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessAgentWorkResponse() = default;
    AccessAgentWorkResponse(int schemaVersion, std::string from, std::string to,
                            std::vector<AccessAgentInterval> intervals, int64_t totalSeconds,
                            int64_t pageClippedSeconds, std::optional<std::string> nextCursor, bool truncated,
                            std::vector<std::string> notes, std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessAgentWorkResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessAgentWorkResponse&, const AccessAgentWorkResponse&) = default;
};

}  // namespace morrowlake
