#include "Collectors/VPN/RouteTable.hpp"

#include "Platform/Linux/Net/KernelRoutes.hpp"

#include <algorithm>
#include <vector>

namespace morrowlake {
namespace {

namespace net = platform::net;

bool allZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

bool isUpperHalfStart(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || bytes[0] != 0x80) return false;
    return std::all_of(bytes.begin() + 1, bytes.end(), [](uint8_t b) { return b == 0; });
}

RouteSummary summarize(const std::vector<net::KernelRoute>& routes) {
    RouteSummary summary;
    std::optional<uint32_t> defaultMetric;
    for (const auto& route : routes) {
        if (route.prefixLength == 0 && allZero(route.destination)) {
            if (!defaultMetric || route.metric < *defaultMetric) {
                summary.defaultInterface = route.interface;
                defaultMetric = route.metric;
            }
        } else if (route.prefixLength == 1 && allZero(route.destination)) {
            summary.lowerHalfInterface = route.interface;
        } else if (route.prefixLength == 1 && isUpperHalfStart(route.destination)) {
            summary.upperHalfInterface = route.interface;
        }
    }
    return summary;
}

}  // namespace

RouteSummary RouteTable::parse(std::string_view procNetRoute) {
    auto routes = net::parseIPv4Routes(procNetRoute);
    std::erase_if(routes, [](const net::KernelRoute& route) {
        return (route.flags & (net::routeUp | net::routeHost)) != net::routeUp;
    });
    return summarize(routes);
}

RouteSummary RouteTable::parseIPv6(std::string_view procNetIPv6Route) {
    auto routes = net::parseIPv6Routes(procNetIPv6Route);
    std::erase_if(routes, [](const net::KernelRoute& route) {
        return (route.flags & net::routeUp) == 0 || (route.flags & net::routeReject) != 0;
    });
    return summarize(routes);
}

std::optional<RouteSummary> RouteTable::summary(const std::optional<std::string>& procNetRoute,
                                                const std::optional<std::string>& procNetIPv6Route,
                                                const Lookup& lookup) {
    if (!procNetRoute) return std::nullopt;
    RouteSummary summary = parse(*procNetRoute);
    if (lookup) {
        auto lower = lookup(lowerProbe);
        if (lower && lookup(upperProbe) == lower) summary.defaultInterface = lower;
    }
    if (summary.isEmpty() && procNetIPv6Route) summary = parseIPv6(*procNetIPv6Route);
    return summary;
}

std::optional<RouteSummary> RouteTable::summary() {
    return summary(net::readRouteFile(net::defaultIPv4RoutePath), net::readRouteFile(net::defaultIPv6RoutePath),
                   [](const std::array<uint8_t, 4>& address) { return net::routeInterface(address); });
}

}  // namespace morrowlake
