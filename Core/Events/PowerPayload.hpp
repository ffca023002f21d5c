#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Payload of a power row. `screenOn` and `keptAwake` are written; the power-source
// states are legacy rows that are only read.
struct PowerPayload {
    enum class State { screenOn, keptAwake, ac, battery, lowPower };

    static constexpr std::array<State, 5> allStates{State::screenOn, State::keptAwake, State::ac, State::battery,
                                                    State::lowPower};

    static constexpr double pollSeconds = 30.0;
    static constexpr int64_t graceSeconds = 75;
    static constexpr int64_t screenOnCeilingSeconds = 10800;
    static constexpr int64_t screenOnMinimumSeconds = 60;
    static constexpr int64_t keptAwakeMinimumSeconds = 300;
    static constexpr int64_t maxAppLength = 200;

    State state = State::screenOn;
    std::optional<std::string> app;

    PowerPayload() = default;
    // Cuts the app name to its first 200 characters.
    PowerPayload(State state, const std::optional<std::string>& app);

    bool isCurrent() const { return isCurrent(state); }
    static bool isCurrent(State state) { return state == State::screenOn || state == State::keptAwake; }

    friend bool operator==(const PowerPayload&, const PowerPayload&) = default;
};

// "screen_on", "kept_awake", "ac", "battery", "low_power".
std::string_view rawValue(PowerPayload::State state);
std::optional<PowerPayload::State> powerStateFromRawValue(std::string_view raw);

void to_json(nlohmann::json& json, const PowerPayload& payload);
// "state" required and one of the five; "app" optional.
void from_json(const nlohmann::json& json, PowerPayload& payload);

// Key of a power row: the state's raw value, followed by U+001F and the bundle
// identifier for the two written states when one is given.
struct PowerKey {
    static constexpr const char* source = "power";

    static std::string make(PowerPayload::State state, const std::optional<std::string>& bundleID);
};

}  // namespace morrowlake
