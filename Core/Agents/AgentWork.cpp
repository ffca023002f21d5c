#include "Core/Agents/AgentWork.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Core/Database/Row.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

AgentWork::AgentWork(std::optional<int64_t> id, std::string tool, std::string workdir,
                     std::optional<std::string> sessionID, int64_t startTs, std::optional<int64_t> endTs,
                     std::optional<int64_t> lastTs, int64_t prompts)
    : id(id), tool(std::move(tool)), workdir(std::move(workdir)), sessionID(std::move(sessionID)), startTs(startTs),
      endTs(endTs), lastTs(lastTs ? *lastTs : endTs ? *endTs : startTs), prompts(prompts) {}

AgentWork AgentWork::fromRow(const Row& row) {
    const int64_t start = row.get<int64_t>("start_ts");
    const std::optional<int64_t> end = row.optional<int64_t>("end_ts");
    return AgentWork(row.optional<int64_t>("id"), row.optional<std::string>("tool").value_or(""),
                     row.optional<std::string>("workdir").value_or(""), row.optional<std::string>("session_id"),
                     start, end, row.optional<int64_t>("last_ts"), row.optional<int64_t>("prompts").value_or(0));
}

int64_t AgentWork::provisionalEnd(Instant now, double timeout) const {
    if (endTs) return *endTs;
    return std::min(lastTs + wholeSeconds(timeout), unixSeconds(now));
}

int64_t AgentWork::seconds(Instant now) const {
    const int64_t end = provisionalEnd(now, Defaults::agentWorkTimeoutSeconds);
    return std::max<int64_t>(0, end - startTs);
}

bool AgentWork::covers(std::string_view path) const { return folderCovers(workdir, path); }

int64_t wholeSeconds(double seconds) {
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || seconds >= limit || seconds < -limit)
        throw std::invalid_argument("a time-out must be a finite number of seconds");
    return static_cast<int64_t>(seconds);
}

bool folderCovers(std::string_view folder, std::string_view path) {
    if (folder.empty()) return false;
    if (path == folder) return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace morrowlake
