#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Payload of a session row: the reason of the boundary, stored unchanged.
struct SessionPayload {
    std::string reason;

    friend bool operator==(const SessionPayload&, const SessionPayload&) = default;
};

void to_json(nlohmann::json& json, const SessionPayload& payload);
void from_json(const nlohmann::json& json, SessionPayload& payload);

}  // namespace morrowlake
