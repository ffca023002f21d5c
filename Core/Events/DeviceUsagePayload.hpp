#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Events/CaptureDevice.hpp"

namespace morrowlake {

// Payload of a device row: which device one app used, and how the app was found.
struct DeviceUsagePayload {
    enum class Attribution { reported, microphone, frontmost, unknown };

    static constexpr const char* unknownApp = "Unknown app";
    static constexpr const char* unknownSource = "unknown";
    static constexpr double pollSeconds = 10.0;
    static constexpr int64_t graceSeconds = 45;
    static constexpr int64_t defaultMinimumSeconds = 60;
    static constexpr std::array<int64_t, 6> minimumDurationChoices{0, 30, 60, 120, 300, 600};
    static constexpr int64_t maxAppLength = 200;

    CaptureDevice device = CaptureDevice::microphone;
    std::string app;
    Attribution attribution = Attribution::unknown;

    DeviceUsagePayload() = default;
    // Cuts the app name to its first 200 characters.
    DeviceUsagePayload(CaptureDevice device, std::string_view app, Attribution attribution);

    bool isInferred() const { return attribution != Attribution::reported; }

    friend bool operator==(const DeviceUsagePayload&, const DeviceUsagePayload&) = default;
};

// "reported", "microphone", "frontmost", "unknown".
std::string_view rawValue(DeviceUsagePayload::Attribution attribution);
std::optional<DeviceUsagePayload::Attribution> attributionFromRawValue(std::string_view raw);

void to_json(nlohmann::json& json, const DeviceUsagePayload& payload);
// All three keys required; fails on unknown raw values.
void from_json(const nlohmann::json& json, DeviceUsagePayload& payload);

// Key of a device stretch: the device's raw value, U+001F, the bundle identifier as given.
struct DeviceUsageKey {
    static std::string make(CaptureDevice device, std::string_view bundleID);
};

}  // namespace morrowlake
