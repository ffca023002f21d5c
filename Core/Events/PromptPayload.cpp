#include "Core/Events/PromptPayload.hpp"

#include "Core/Events/PayloadCoding.hpp"

namespace morrowlake {

void to_json(nlohmann::json& json, const PromptPayload& payload) {
    json = nlohmann::json::object();
    PayloadCoding::setIfPresent(json, "session_id", payload.sessionID);
}

void from_json(const nlohmann::json& json, PromptPayload& payload) {
    PayloadCoding::requireObject(json);
    payload.sessionID = PayloadCoding::optionalString(json, "session_id");
}

}  // namespace morrowlake
