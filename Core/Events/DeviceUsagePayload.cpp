#include "Core/Events/DeviceUsagePayload.hpp"

#include <stdexcept>

#include "Core/Events/PayloadCoding.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"

namespace morrowlake {

DeviceUsagePayload::DeviceUsagePayload(CaptureDevice device, std::string_view app, Attribution attribution)
    : device(device), app(Trim::clamp(app, maxAppLength)), attribution(attribution) {}

std::string_view rawValue(DeviceUsagePayload::Attribution attribution) {
    switch (attribution) {
        case DeviceUsagePayload::Attribution::reported: return "reported";
        case DeviceUsagePayload::Attribution::microphone: return "microphone";
        case DeviceUsagePayload::Attribution::frontmost: return "frontmost";
        case DeviceUsagePayload::Attribution::unknown: return "unknown";
    }
    return {};
}

std::optional<DeviceUsagePayload::Attribution> attributionFromRawValue(std::string_view raw) {
    using A = DeviceUsagePayload::Attribution;
    for (A attribution : {A::reported, A::microphone, A::frontmost, A::unknown}) {
        if (rawValue(attribution) == raw) return attribution;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const DeviceUsagePayload& payload) {
    json = nlohmann::json::object();
    json["device"] = payload.device;
    json["app"] = payload.app;
    json["attribution"] = std::string(rawValue(payload.attribution));
}

void from_json(const nlohmann::json& json, DeviceUsagePayload& payload) {
    PayloadCoding::requireObject(json);
    payload.device = json.at("device").get<CaptureDevice>();
    payload.app = PayloadCoding::requiredString(json, "app");
    std::optional<DeviceUsagePayload::Attribution> attribution =
        attributionFromRawValue(PayloadCoding::requiredString(json, "attribution"));
    if (!attribution) throw std::invalid_argument("unknown attribution");
    payload.attribution = *attribution;
}

std::string DeviceUsageKey::make(CaptureDevice device, std::string_view bundleID) {
    std::string key(rawValue(device));
    key += WindowKey::separator;
    key += bundleID;
    return key;
}

}  // namespace morrowlake
