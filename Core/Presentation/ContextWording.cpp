#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

std::string DeviceUsageWording::groupCaption(CaptureDevice device) {
    return device == CaptureDevice::camera ? "App inferred" : "Time an app had it open";
}

std::string DeviceUsageWording::minimumTitle(int64_t seconds) {
    if (seconds < 1) return "Keep every use";
    if (seconds == 1) return "1 second";
    if (seconds < 60) return std::to_string(seconds) + " seconds";
    if (seconds < 120) return "1 minute";
    return std::to_string(seconds / 60) + " minutes";
}

std::string PowerWording::label(const PowerPayload& payload) {
    const auto withApp = [&](std::string text) {
        if (payload.app) text += " · " + *payload.app;
        return text;
    };
    switch (payload.state) {
        case PowerPayload::State::screenOn: return withApp(screenOnLabel);
        case PowerPayload::State::keptAwake: return withApp(keptAwakeGroupTitle);
        case PowerPayload::State::ac: return "On power adapter (legacy)";
        case PowerPayload::State::battery: return "On battery (legacy)";
        case PowerPayload::State::lowPower: return "Low Power Mode (legacy)";
    }
    return {};
}

std::optional<std::string> PowerWording::laneNote(std::optional<TrackerEntry::Kind> kind, std::string_view value) {
    if (kind == TrackerEntry::Kind::awake) return awakeLaneNote;
    if (kind == TrackerEntry::Kind::presence && value == "passive") return passiveLaneNote;
    return std::nullopt;
}

std::string VPNWording::scope(const VPNPayload& payload) {
    if (!payload.allTraffic) return "traffic scope unknown";
    return *payload.allTraffic ? "all traffic" : "only some traffic";
}

}  // namespace morrowlake
