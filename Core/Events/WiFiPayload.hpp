#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Payload of a wifi row: the interface state and, when connected, the network name.
struct WiFiPayload {
    enum class State { connected, poweredOff, unavailable };

    static constexpr double pollSeconds = 30.0;
    static constexpr int64_t maxGapSeconds = 75;
    static constexpr int64_t maxNameLength = 32;

    State state = State::unavailable;
    std::optional<std::string> ssid;

    WiFiPayload() = default;
    // Keeps the name only when connected, cut to its first 32 characters.
    WiFiPayload(State state, const std::optional<std::string>& ssid);

    bool hasName() const { return state == State::connected && ssid.has_value(); }
    std::string label() const;

    friend bool operator==(const WiFiPayload&, const WiFiPayload&) = default;
};

// "connected", "poweredOff", "unavailable".
std::string_view rawValue(WiFiPayload::State state);
std::optional<WiFiPayload::State> wifiStateFromRawValue(std::string_view raw);

void to_json(nlohmann::json& json, const WiFiPayload& payload);
// Stores what the JSON holds; fails on a missing or unknown state or a non-text name.
void from_json(const nlohmann::json& json, WiFiPayload& payload);

}  // namespace morrowlake
