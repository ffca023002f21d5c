#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The kernel's main routing tables as /proc/net/route and /proc/net/ipv6_route print them, and a
// netlink lookup of the route one destination would take (through every policy rule and table).
// Plain Linux, nothing of ours.
namespace morrowlake::platform::net {

inline constexpr const char* defaultIPv4RoutePath = "/proc/net/route";
inline constexpr const char* defaultIPv6RoutePath = "/proc/net/ipv6_route";

// The RTF_* bits these files print.
inline constexpr unsigned routeUp = 0x0001;
inline constexpr unsigned routeGateway = 0x0002;
inline constexpr unsigned routeHost = 0x0004;
inline constexpr unsigned routeReject = 0x0200;

// One line of a route file: destination bytes in network order (4 or 16), prefix length
// (-1 for an IPv4 mask that is not contiguous), flags and metric.
struct KernelRoute {
    std::string interface;
    std::vector<uint8_t> destination;
    int prefixLength = 0;
    unsigned flags = 0;
    uint32_t metric = 0;

    bool operator==(const KernelRoute&) const = default;
};

// The lines of /proc/net/route in file order; the header and malformed lines are skipped. The hex
// words are the kernel's 32-bit values in this machine's byte order.
std::vector<KernelRoute> parseIPv4Routes(std::string_view text);
// The lines of /proc/net/ipv6_route in file order; malformed lines are skipped.
std::vector<KernelRoute> parseIPv6Routes(std::string_view text);

// A route file's text (at most 1 MiB); none when it cannot be read.
std::optional<std::string> readRouteFile(const std::filesystem::path& path);

// The name of the interface a packet to `destination` would leave by, asked of the kernel with an
// RTM_GETROUTE request; none when there is no route or no answer within the timeout.
std::optional<std::string> routeInterface(const std::array<uint8_t, 4>& destination, int timeoutMilliseconds = 1000);

}  // namespace morrowlake::platform::net
