#include "Core/Events/SessionPayload.hpp"

#include "Core/Events/PayloadCoding.hpp"

namespace morrowlake {

void to_json(nlohmann::json& json, const SessionPayload& payload) {
    json = nlohmann::json::object();
    json["reason"] = payload.reason;
}

void from_json(const nlohmann::json& json, SessionPayload& payload) {
    PayloadCoding::requireObject(json);
    payload.reason = PayloadCoding::requiredString(json, "reason");
}

}  // namespace morrowlake
