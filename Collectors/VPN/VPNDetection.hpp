#pragma once

#include "Collectors/VPN/RouteSummary.hpp"
#include "Core/Events/VPNPayload.hpp"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Which interfaces are VPN tunnels, and the payloads of the tunnels that are up.
struct VPNDetection {
    struct Interface {
        std::string name;
        bool isUp = false;            // IFF_UP and IFF_RUNNING
        bool hasIPv4 = false;
        bool hasRoutableIPv6 = false; // an address outside fe80::/10
        // The kernel calls it a tunnel device (no link layer, as tun and WireGuard, or PPP),
        // which catches tunnels with names of their own ("wg-office", "proton0").
        bool isTunnelDevice = false;

        bool operator==(const Interface&) const = default;
    };

    // Tried in this order; a tunnel's name is one of them followed by one or more numeric characters.
    static constexpr std::array<std::string_view, 6> tunnelPrefixes{"utun", "ipsec", "ppp", "tun", "tap", "wg"};

    // Up, with an address, and named like a tunnel or of a tunnel device type; sorted, distinct.
    static std::vector<std::string> tunnelInterfaces(const std::vector<Interface>& interfaces);
    // One payload per distinct (name, scope), in the order of the sorted interface names.
    static std::vector<VPNPayload> tunnels(std::vector<std::string> interfaces,
                                           const std::map<std::string, std::string>& names,
                                           const std::optional<RouteSummary>& routes);
    static bool hasTunnelName(std::string_view name);
};

}  // namespace morrowlake
