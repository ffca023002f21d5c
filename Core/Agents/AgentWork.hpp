#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Row;

// One agent work interval: a stretch in which one agent worked in one folder for one of its
// sessions. Open while `endTs` is absent.
struct AgentWork {
    std::optional<int64_t> id;
    std::string tool;
    std::string workdir;
    std::optional<std::string> sessionID;
    int64_t startTs = 0;
    std::optional<int64_t> endTs;
    int64_t lastTs = 0;
    int64_t prompts = 0;

    AgentWork() = default;
    // Without `lastTs` the last activity is the end, else the start.
    AgentWork(std::optional<int64_t> id, std::string tool, std::string workdir, std::optional<std::string> sessionID,
              int64_t startTs, std::optional<int64_t> endTs, std::optional<int64_t> lastTs, int64_t prompts);

    // A row of `agent_work` read by column name. NULL tool and workdir read as "", NULL
    // last_ts as end_ts (else start_ts), NULL prompts as 0. A row without an integer
    // start_ts throws DatabaseError.
    static AgentWork fromRow(const Row& row);

    bool isOpen() const { return !endTs.has_value(); }
    // The end, or while open the earlier of last activity + time-out and now.
    int64_t provisionalEnd(Instant now, double timeout) const;
    // Length in seconds, never negative; an open interval counts up to the configured time-out
    // after its last activity, never past now.
    int64_t seconds(Instant now) const;
    // Whether the path is the working folder or lies below it.
    bool covers(std::string_view path) const;

    friend bool operator==(const AgentWork&, const AgentWork&) = default;
};

// Seconds as whole seconds, cut toward zero. A value that is not finite or does not fit in
// 64 bits is a caller fault: throws std::invalid_argument.
int64_t wholeSeconds(double seconds);

// Whether `path` is `folder` or lies below it; never for an empty folder.
bool folderCovers(std::string_view folder, std::string_view path);

}  // namespace morrowlake
