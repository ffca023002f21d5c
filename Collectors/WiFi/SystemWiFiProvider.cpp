#include "Collectors/WiFi/SystemWiFiProvider.hpp"

#include "Platform/Linux/Net/WirelessInterfaces.hpp"
#include "Platform/Linux/RFKill/RFKill.hpp"

namespace morrowlake {

SystemWiFiProvider::Sources SystemWiFiProvider::Sources::system() {
    Sources sources;
    sources.networkManager = [] { return platform::networkmanager::wifiState(); };
    sources.radioBlocked = [] { return platform::rfkill::wlanBlocked(); };
    sources.wirelessInterfaces = [] { return platform::net::wirelessInterfaces(); };
    return sources;
}

SystemWiFiProvider::SystemWiFiProvider(ActorContext context, Sources sources)
    : Actor(std::move(context)), sources_(std::move(sources)) {}

asio::awaitable<WiFiReading> SystemWiFiProvider::read() {
    auto body = [this] { return readNow(); };
    co_return co_await blocking(std::move(body));
}

WiFiReading SystemWiFiProvider::readNow() const {
    using State = WiFiPayload::State;
    const bool blocked = sources_.radioBlocked && sources_.radioBlocked().value_or(false);
    auto manager = sources_.networkManager ? sources_.networkManager()
                                           : platform::networkmanager::WiFiState{false, false, {}, "No NetworkManager."};
    if (!manager.failure) {
        if (!manager.hasWiFiDevice) return WiFiReading::makeNoInterface();
        if (!manager.wirelessEnabled || blocked) return WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt));
        if (manager.ssid && !manager.ssid->empty()) return WiFiReading::makeSample(WiFiPayload(State::connected, manager.ssid));
        return WiFiReading::makeSample(WiFiPayload(State::unavailable, std::nullopt));
    }
    if (!sources_.wirelessInterfaces || sources_.wirelessInterfaces().empty()) return WiFiReading::makeNoInterface();
    if (blocked) return WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt));
    return WiFiReading::makeUnavailable("The Wi-Fi network cannot be read: " + *manager.failure);
}

}  // namespace morrowlake
