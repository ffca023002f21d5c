#pragma once

#include "Collectors/VPN/RouteSummary.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// The kernel's routing tables reduced to a RouteSummary.
struct RouteTable {
    // Where a packet to an address would leave (a netlink route lookup); none when unknown.
    using Lookup = std::function<std::optional<std::string>(const std::array<uint8_t, 4>&)>;

    // The two addresses looked up, one in each half of the IPv4 space; public resolvers, which
    // split tunnels leave outside the tunnel. Nothing is sent to them.
    static constexpr std::array<uint8_t, 4> lowerProbe{1, 1, 1, 1};
    static constexpr std::array<uint8_t, 4> upperProbe{149, 112, 112, 112};

    // /proc/net/route text: of the up routes to networks (host routes are ignored), the default
    // route with the lowest metric (the first of equal ones) and the last 0.0.0.0/1 and
    // 128.0.0.0/1. Malformed lines are skipped.
    static RouteSummary parse(std::string_view procNetRoute);
    // /proc/net/ipv6_route text, the same with ::/0, ::/1 and 8000::/1; rejecting routes are ignored.
    static RouteSummary parseIPv6(std::string_view procNetIPv6Route);

    // The IPv4 summary of the main table; when both probes leave by one interface, that interface
    // is the default route (a full tunnel whose default route sits in its own policy table).
    // Without any IPv4 default or half route, the IPv6 summary stands in. None when the IPv4
    // table cannot be read.
    static std::optional<RouteSummary> summary(const std::optional<std::string>& procNetRoute,
                                               const std::optional<std::string>& procNetIPv6Route,
                                               const Lookup& lookup);
    // The same from the running system.
    static std::optional<RouteSummary> summary();
};

}  // namespace morrowlake
