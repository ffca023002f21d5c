#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Payload of a prompt row: only the agent's session id, never the prompt text.
struct PromptPayload {
    std::optional<std::string> sessionID;

    friend bool operator==(const PromptPayload&, const PromptPayload&) = default;
};

void to_json(nlohmann::json& json, const PromptPayload& payload);
void from_json(const nlohmann::json& json, PromptPayload& payload);

}  // namespace morrowlake
