#include "Core/Events/CaptureDevice.hpp"

#include <stdexcept>
#include <string>

namespace morrowlake {

std::string_view rawValue(CaptureDevice device) {
    return device == CaptureDevice::microphone ? "microphone" : "camera";
}

std::string_view displayName(CaptureDevice device) {
    return device == CaptureDevice::microphone ? "Microphone" : "Camera";
}

std::optional<CaptureDevice> captureDeviceFromRawValue(std::string_view raw) {
    for (CaptureDevice device : CaptureDevices::allCases) {
        if (rawValue(device) == raw) return device;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const CaptureDevice& device) { json = std::string(rawValue(device)); }

void from_json(const nlohmann::json& json, CaptureDevice& device) {
    std::optional<CaptureDevice> found = captureDeviceFromRawValue(json.get<std::string>());
    if (!found) throw std::invalid_argument("unknown capture device");
    device = *found;
}

}  // namespace morrowlake
