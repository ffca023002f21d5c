#include "Core/Events/FilePayload.hpp"

#include "Core/Events/PayloadCoding.hpp"

namespace morrowlake {

void to_json(nlohmann::json& json, const FilePayload& payload) {
    json = nlohmann::json::object();
    json["root"] = payload.root;
    json["noisy"] = payload.noisy;
}

void from_json(const nlohmann::json& json, FilePayload& payload) {
    PayloadCoding::requireObject(json);
    payload.root = PayloadCoding::requiredString(json, "root");
    payload.noisy = PayloadCoding::requiredBool(json, "noisy");
}

}  // namespace morrowlake
