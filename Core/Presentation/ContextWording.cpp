#include "Core/Presentation/ContextWording.hpp"

#include "Core/Events/PowerPayload.hpp"
#include "Core/Events/VPNPayload.hpp"

namespace morrowlake {

namespace DeviceUsageWording {

std::string_view groupCaption(CaptureDevice device) {
    return device == CaptureDevice::camera ? "App inferred" : "Time an app had it open";
}

std::string minimumTitle(int64_t seconds) {
    if (seconds < 1) return "Keep every use";
    if (seconds == 1) return "1 second";
    if (seconds < 60) return std::to_string(seconds) + " seconds";
    if (seconds < 120) return "1 minute";
    return std::to_string(seconds / 60) + " minutes";
}

}  // namespace DeviceUsageWording

namespace PowerWording {

std::string label(const PowerPayload& payload) {
    auto withApp = [&](std::string_view title) {
        std::string text(title);
        if (payload.app) text += " · " + *payload.app;
        return text;
    };
    switch (payload.state) {
        case PowerPayload::State::screenOn: return withApp(screenOnLabel);
        case PowerPayload::State::keptAwake: return withApp(keptAwakeGroupTitle);
        case PowerPayload::State::ac: return "On power adapter (legacy)";
        case PowerPayload::State::battery: return "On battery (legacy)";
        case PowerPayload::State::lowPower: return "Power saver (legacy)";
    }
    return std::string(screenOnLabel);
}

std::optional<std::string_view> laneNote(std::optional<TrackerEntry::Kind> kind, std::string_view value) {
    if (kind == TrackerEntry::Kind::awake) return "The app kept the computer from sleeping while you were away.";
    if (kind == TrackerEntry::Kind::presence && value == "passive") {
        return "The app in front kept the screen on while there was no keyboard or mouse input; this does not "
               "mean you were watching, and it is not focus time.";
    }
    return std::nullopt;
}

}  // namespace PowerWording

namespace VPNWording {

std::string_view scope(const VPNPayload& payload) {
    if (!payload.allTraffic) return "traffic scope unknown";
    return *payload.allTraffic ? "all traffic" : "only some traffic";
}

}  // namespace VPNWording

}  // namespace morrowlake
