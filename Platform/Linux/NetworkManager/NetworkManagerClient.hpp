#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What NetworkManager tells over the system bus (sd-bus) about tunnels and Wi-Fi. Every call
// opens its own connection, never starts the service and waits at most a couple of seconds per
// request. Plain Linux, nothing of ours.
namespace morrowlake::platform::networkmanager {

// One active connection of a tunnel type ("vpn", "wireguard", "tun", "ip-tunnel", …).
struct ActiveConnection {
    std::string id;                          // the user-visible name, valid UTF-8
    std::string type;
    std::vector<std::string> interfaces;     // IpInterface (else Interface) of each of its devices
    std::vector<std::string> addresses;      // its IPv4 and IPv6 addresses, as NetworkManager prints them

    bool operator==(const ActiveConnection&) const = default;
};

struct TunnelConnections {
    std::vector<ActiveConnection> connections;
    std::optional<std::string> failure;      // a sentence when NetworkManager could not be asked
};

// The active connections whose type is a tunnel's, or whose Vpn flag is set.
TunnelConnections activeTunnelConnections();

struct WiFiState {
    bool hasWiFiDevice = false;
    bool wirelessEnabled = false;
    std::optional<std::string> ssid;         // the active access point's name, valid UTF-8
    std::optional<std::string> failure;      // a sentence when NetworkManager could not be asked

    bool operator==(const WiFiState&) const = default;
};

// WirelessEnabled and the name of the first Wi-Fi device's active access point.
WiFiState wifiState();

// An SSID's bytes as text: invalid UTF-8 becomes U+FFFD; none for an empty or all-zero SSID
// (a hidden network). Trailing zero bytes some access points pad with are dropped.
std::optional<std::string> ssidText(std::string_view bytes);

}  // namespace morrowlake::platform::networkmanager
