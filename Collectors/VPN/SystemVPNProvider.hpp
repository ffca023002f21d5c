#pragma once

#include "Core/Concurrency/Actor.hpp"
#include "Collectors/VPN/RouteSummary.hpp"
#include "Collectors/VPN/VPNDetection.hpp"
#include "Collectors/VPN/VPNProvider.hpp"
#include "Platform/Linux/Net/InterfaceAddresses.hpp"
#include "Platform/Linux/NetworkManager/NetworkManagerClient.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morrowlake {

// The system side of VPN capture: interfaces from getifaddrs and /sys/class/net, tunnel names
// from NetworkManager where it runs, the route summary from the kernel's tables. Reads afresh on
// every call, on the blocking pool; nothing is cached.
class SystemVPNProvider final : public VPNProvider, public Actor {
public:
    // What the provider reads; tests pass fixtures.
    struct Sources {
        std::function<std::vector<platform::net::InterfaceAddress>()> addresses;
        std::function<std::optional<int>(const std::string&)> deviceType;
        std::function<platform::networkmanager::TunnelConnections()> connections;
        std::function<std::optional<RouteSummary>()> routes;

        static Sources system();
    };

    explicit SystemVPNProvider(ActorContext context, Sources sources = Sources::system());

    asio::awaitable<std::vector<VPNPayload>> tunnels() override;
    // The same, synchronously on the caller's thread.
    std::vector<VPNPayload> readTunnels() const;

    std::vector<VPNDetection::Interface> interfaces() const;
    std::map<std::string, std::string> serviceNames(const std::set<std::string>& tunnels) const;

    // One record per interface name in first-seen order; up = IFF_UP and IFF_RUNNING of its first
    // entry; address facts only ever turn on. Tunnel devices: ARPHRD_NONE (tun, WireGuard) or
    // ARPHRD_PPP, except modems ("ww…" names) in raw-IP mode.
    static std::vector<VPNDetection::Interface> interfaces(
        const std::vector<platform::net::InterfaceAddress>& entries,
        const std::function<std::optional<int>(const std::string&)>& deviceType);
    // Each tunnel gets the name of the first active connection (in NetworkManager's order) that
    // runs on it, or, for plugin VPNs whose device is the underlying link, that holds one of the
    // tunnel's addresses. Empty names leave a tunnel unnamed.
    static std::map<std::string, std::string> serviceNames(
        const std::vector<platform::networkmanager::ActiveConnection>& connections,
        const std::set<std::string>& tunnels, const std::vector<platform::net::InterfaceAddress>& entries);

private:
    Sources sources_;
};

}  // namespace morrowlake
