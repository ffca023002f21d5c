#include "Core/Events/WiFiPayload.hpp"

#include <stdexcept>

#include "Core/Events/PayloadCoding.hpp"
#include "Core/Events/Trim.hpp"

namespace morrowlake {

WiFiPayload::WiFiPayload(State state, const std::optional<std::string>& ssid) : state(state) {
    if (state == State::connected && ssid) this->ssid = Trim::clamp(*ssid, maxNameLength);
}

std::string WiFiPayload::label() const {
    switch (state) {
        case State::connected: return ssid ? *ssid : "Wi-Fi name unavailable";
        case State::poweredOff: return "Wi-Fi off";
        case State::unavailable: return "No Wi-Fi name available";
    }
    return {};
}

std::string_view rawValue(WiFiPayload::State state) {
    switch (state) {
        case WiFiPayload::State::connected: return "connected";
        case WiFiPayload::State::poweredOff: return "poweredOff";
        case WiFiPayload::State::unavailable: return "unavailable";
    }
    return {};
}

std::optional<WiFiPayload::State> wifiStateFromRawValue(std::string_view raw) {
    for (auto state : {WiFiPayload::State::connected, WiFiPayload::State::poweredOff, WiFiPayload::State::unavailable}) {
        if (rawValue(state) == raw) return state;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const WiFiPayload& payload) {
    json = nlohmann::json::object();
    json["state"] = std::string(rawValue(payload.state));
    PayloadCoding::setIfPresent(json, "ssid", payload.ssid);
}

void from_json(const nlohmann::json& json, WiFiPayload& payload) {
    PayloadCoding::requireObject(json);
    std::optional<WiFiPayload::State> state = wifiStateFromRawValue(PayloadCoding::requiredString(json, "state"));
    if (!state) throw std::invalid_argument("unknown Wi-Fi state");
    payload.state = *state;
    payload.ssid = PayloadCoding::optionalString(json, "ssid");
}

}  // namespace morrowlake
