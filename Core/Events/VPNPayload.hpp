#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Payload of a vpn row: the service's name and whether it carries all traffic.
struct VPNPayload {
    static constexpr int64_t maxNameLength = 64;
    static constexpr const char* unnamedLabel = "Unnamed VPN";
    static constexpr double pollSeconds = 60.0;
    static constexpr int64_t graceSeconds = 150;

    std::optional<std::string> name;
    std::optional<bool> allTraffic;

    VPNPayload() = default;
    // Trims white space and line breaks; an empty name becomes none, a long one is cut to 64 characters.
    VPNPayload(const std::optional<std::string>& name, std::optional<bool> allTraffic);

    std::string label() const { return name ? *name : unnamedLabel; }

    friend bool operator==(const VPNPayload&, const VPNPayload&) = default;
};

void to_json(nlohmann::json& json, const VPNPayload& payload);
// Both keys optional; a value of the wrong type fails.
void from_json(const nlohmann::json& json, VPNPayload& payload);

// Source and key of a vpn row: the name (empty when none), U+001F, "all", "some" or "unknown".
struct VPNKey {
    static constexpr const char* source = "vpn";

    static std::string make(const VPNPayload& payload);
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::VPNPayload> {
    size_t operator()(const morrowlake::VPNPayload& payload) const noexcept;
};
