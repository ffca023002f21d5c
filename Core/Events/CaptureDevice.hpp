#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morrowlake {

// The two capture devices whose use is recorded; stored as their raw values.
enum class CaptureDevice { microphone, camera };

struct CaptureDevices {
    static constexpr std::array<CaptureDevice, 2> allCases{CaptureDevice::microphone, CaptureDevice::camera};
};

// "microphone", "camera".
std::string_view rawValue(CaptureDevice device);
// "Microphone", "Camera".
std::string_view displayName(CaptureDevice device);
std::optional<CaptureDevice> captureDeviceFromRawValue(std::string_view raw);

void to_json(nlohmann::json& json, const CaptureDevice& device);
void from_json(const nlohmann::json& json, CaptureDevice& device);

}  // namespace morrowlake
