#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Network interfaces and their addresses (getifaddrs) and the kernel's device type of each
// (/sys/class/net/<name>/type). Plain Linux, nothing of ours.
namespace morrowlake::platform::net {

inline constexpr const char* defaultSysNetRoot = "/sys/class/net";

// One getifaddrs entry. `family` is the address's family (AF_INET, AF_INET6, AF_PACKET, …),
// none for an entry without address; `address` holds 4 (IPv4) or 16 (IPv6) bytes, else none.
struct InterfaceAddress {
    std::string name;
    unsigned int flags = 0;  // IFF_UP, IFF_RUNNING, …
    std::optional<int> family;
    std::vector<uint8_t> address;

    bool operator==(const InterfaceAddress&) const = default;
};

// Every entry in the system's order; empty when the call fails.
std::vector<InterfaceAddress> interfaceAddresses();

// The ARPHRD_* number of an interface (1 Ethernet, 512 PPP, 65534 none: tun and WireGuard);
// none when the file is missing or not a number.
std::optional<int> deviceType(const std::string& name, const std::filesystem::path& root = defaultSysNetRoot);

}  // namespace morrowlake::platform::net
