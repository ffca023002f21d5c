#include "Core/Events/PowerPayload.hpp"

#include <stdexcept>

#include "Core/Events/PayloadCoding.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"

namespace morrowlake {

PowerPayload::PowerPayload(State state, const std::optional<std::string>& app) : state(state) {
    if (app) this->app = Trim::clamp(*app, maxAppLength);
}

std::string_view rawValue(PowerPayload::State state) {
    switch (state) {
        case PowerPayload::State::screenOn: return "screen_on";
        case PowerPayload::State::keptAwake: return "kept_awake";
        case PowerPayload::State::ac: return "ac";
        case PowerPayload::State::battery: return "battery";
        case PowerPayload::State::lowPower: return "low_power";
    }
    return {};
}

std::optional<PowerPayload::State> powerStateFromRawValue(std::string_view raw) {
    for (PowerPayload::State state : PowerPayload::allStates) {
        if (rawValue(state) == raw) return state;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const PowerPayload& payload) {
    json = nlohmann::json::object();
    json["state"] = std::string(rawValue(payload.state));
    PayloadCoding::setIfPresent(json, "app", payload.app);
}

void from_json(const nlohmann::json& json, PowerPayload& payload) {
    PayloadCoding::requireObject(json);
    std::optional<PowerPayload::State> state = powerStateFromRawValue(PayloadCoding::requiredString(json, "state"));
    if (!state) throw std::invalid_argument("unknown power state");
    payload.state = *state;
    payload.app = PayloadCoding::optionalString(json, "app");
}

std::string PowerKey::make(PowerPayload::State state, const std::optional<std::string>& bundleID) {
    std::string key(rawValue(state));
    if (PowerPayload::isCurrent(state) && bundleID) {
        key += WindowKey::separator;
        key += *bundleID;
    }
    return key;
}

}  // namespace morrowlake
