#include "Core/Events/VPNPayload.hpp"

#include <functional>
#include <stdexcept>

#include "Core/Events/PayloadCoding.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

VPNPayload::VPNPayload(const std::optional<std::string>& name, std::optional<bool> allTraffic)
    : allTraffic(allTraffic) {
    if (!name) return;
    std::string trimmed = UnicodeTrim::trimmingWhitespaceAndNewlines(*name);
    if (!trimmed.empty()) this->name = Trim::clamp(trimmed, maxNameLength);
}

void to_json(nlohmann::json& json, const VPNPayload& payload) {
    json = nlohmann::json::object();
    PayloadCoding::setIfPresent(json, "name", payload.name);
    if (payload.allTraffic) json["all_traffic"] = *payload.allTraffic;
}

void from_json(const nlohmann::json& json, VPNPayload& payload) {
    PayloadCoding::requireObject(json);
    payload.name = PayloadCoding::optionalString(json, "name");
    payload.allTraffic.reset();
    auto found = json.find("all_traffic");
    if (found != json.end() && !found->is_null()) {
        if (!found->is_boolean()) throw std::invalid_argument("all_traffic is not a Boolean");
        payload.allTraffic = found->get<bool>();
    }
}

std::string VPNKey::make(const VPNPayload& payload) {
    std::string key = payload.name.value_or("");
    key += WindowKey::separator;
    key += !payload.allTraffic ? "unknown" : (*payload.allTraffic ? "all" : "some");
    return key;
}

}  // namespace morrowlake

size_t std::hash<morrowlake::VPNPayload>::operator()(const morrowlake::VPNPayload& payload) const noexcept {
    size_t seed = payload.name ? std::hash<std::string>{}(*payload.name) * 3 + 1 : 0;
    const size_t traffic = payload.allTraffic ? (*payload.allTraffic ? 2 : 1) : 0;
    return seed * 31 + traffic;
}
