#pragma once

#include "Core/Concurrency/Actor.hpp"
#include "Collectors/WiFi/WiFiProvider.hpp"
#include "Platform/Linux/Net/Nl80211.hpp"
#include "Platform/Linux/NetworkManager/NetworkManagerClient.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// The system answer: NetworkManager's wireless switch and the active access point's name, with
// the rfkill switches for a radio that is off. Linux asks no location permission. Without
// NetworkManager the kernel answers over nl80211 (its stations and their networks); when that
// fails too, /sys still tells whether there is a Wi-Fi interface, but the name cannot be read.
// Reads run on the blocking pool.
class SystemWiFiProvider final : public WiFiProvider, public Actor {
public:
    struct Sources {
        std::function<platform::networkmanager::WiFiState()> networkManager;
        std::function<std::optional<bool>()> radioBlocked;
        std::function<std::vector<std::string>()> wirelessInterfaces;
        std::function<platform::net::Nl80211Interfaces()> nl80211;  // asked only without NetworkManager

        static Sources system();
    };

    explicit SystemWiFiProvider(ActorContext context, Sources sources = Sources::system());

    asio::awaitable<WiFiReading> read() override;
    WiFiReading readNow() const;

private:
    std::optional<WiFiReading> readKernel(bool blocked) const;

    Sources sources_;
};

}  // namespace morrowlake
