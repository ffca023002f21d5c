#include "Collectors/WiFi/SystemWiFiProvider.hpp"

#include "Platform/Linux/Net/WirelessInterfaces.hpp"
#include "Platform/Linux/RFKill/RFKill.hpp"

namespace morrowlake {

SystemWiFiProvider::Sources SystemWiFiProvider::Sources::system() {
    Sources sources;
    sources.networkManager = [] { return platform::networkmanager::wifiState(); };
    sources.radioBlocked = [] { return platform::rfkill::wlanBlocked(); };
    sources.wirelessInterfaces = [] { return platform::net::wirelessInterfaces(); };
    sources.nl80211 = [] { return platform::net::nl80211Interfaces(); };
    return sources;
}

SystemWiFiProvider::SystemWiFiProvider(ActorContext context, Sources sources)
    : Actor(std::move(context)), sources_(std::move(sources)) {}

asio::awaitable<WiFiReading> SystemWiFiProvider::read() {
    auto body = [this] { return readNow(); };
    co_return co_await blocking(std::move(body));
}

// The nl80211 answer when the kernel gave one listing a Wi-Fi network interface.
std::optional<WiFiReading> SystemWiFiProvider::readKernel(bool blocked) const {
    using State = WiFiPayload::State;
    if (!sources_.nl80211) return std::nullopt;
    auto kernel = sources_.nl80211();
    if (kernel.failure) return std::nullopt;
    bool any = false;
    std::optional<std::string> name;
    for (const auto& interface : kernel.interfaces) {
        if (interface.index == 0) continue;  // a P2P device has no network interface
        any = true;
        if (!name && interface.type == platform::net::nl80211StationType && interface.ssid)
            name = platform::networkmanager::ssidText(*interface.ssid);
    }
    if (!any) return std::nullopt;
    if (blocked) return WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt));
    if (name) return WiFiReading::makeSample(WiFiPayload(State::connected, name));
    return WiFiReading::makeSample(WiFiPayload(State::unavailable, std::nullopt));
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
    if (auto reading = readKernel(blocked)) return *reading;
    if (!sources_.wirelessInterfaces || sources_.wirelessInterfaces().empty()) return WiFiReading::makeNoInterface();
    if (blocked) return WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt));
    return WiFiReading::makeUnavailable("The Wi-Fi network cannot be read: " + *manager.failure);
}

}  // namespace morrowlake
