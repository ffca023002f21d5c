#include "Core/Agents/AgentImport.hpp"

#include "Core/Events/EventKind.hpp"
#include "Core/Events/PromptPayload.hpp"
#include "Core/Events/Trim.hpp"

namespace morrowlake {

Event AgentImport::prompt(std::string_view source, const std::optional<std::string>& cwd,
                          const std::optional<std::string>& sessionID, Instant at) {
    const int64_t ts = unixSeconds(at);
    return Event{std::nullopt, ts, EventKind::prompt, std::string(source), cwd,
                 Trim::payloadJSON(PromptPayload{sessionID}), ts, 1};
}

}  // namespace morrowlake
