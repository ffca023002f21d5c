#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The kernel's Wi-Fi configuration interface (nl80211) over raw generic netlink: the family id
// from the generic netlink controller, then a dump of the wireless interfaces with the network
// each station is on. Message building and parsing are pure functions over bytes (host byte
// order, as netlink is). Plain Linux, nothing of ours.
namespace morrowlake::platform::net {

// NL80211_IFTYPE_STATION: a client of an access point, the only kind whose SSID is "the network
// this machine is on".
inline constexpr uint32_t nl80211StationType = 2;

struct Nl80211Interface {
    uint32_t index = 0;               // the network interface index; 0 for one without a netdev (P2P device)
    std::string name;                 // valid UTF-8
    uint32_t type = 0;                // NL80211_IFTYPE_*
    std::optional<std::string> ssid;  // the SSID bytes exactly as the kernel gives them, when associated

    bool operator==(const Nl80211Interface&) const = default;
};

// What one received datagram says. A datagram may hold several messages.
struct Nl80211Reply {
    std::optional<uint16_t> family;           // from the controller's CTRL_CMD_NEWFAMILY for "nl80211"
    std::vector<Nl80211Interface> interfaces; // NL80211_CMD_NEW_INTERFACE messages, in order
    int error = 0;                            // a positive errno from NLMSG_ERROR or a failed dump
    bool done = false;                        // NLMSG_DONE or an acknowledgement ended the request
    bool malformed = false;                   // a length did not fit; what it framed was dropped

    bool operator==(const Nl80211Reply&) const = default;
};

// CTRL_CMD_GETFAMILY for "nl80211".
std::vector<uint8_t> nl80211FamilyRequest(uint32_t sequence);
// NL80211_CMD_GET_INTERFACE as a dump, for the family id the controller gave.
std::vector<uint8_t> nl80211InterfaceDumpRequest(uint16_t family, uint32_t sequence);

// The messages of one datagram that answer `sequence`. Controller replies are read always; nl80211
// messages only when `family` is the resolved id (not 0). Never reads outside `datagram`.
Nl80211Reply parseNl80211Reply(std::span<const uint8_t> datagram, uint32_t sequence, uint16_t family = 0);

struct Nl80211Interfaces {
    std::vector<Nl80211Interface> interfaces;
    std::optional<std::string> failure;  // a sentence when the kernel could not be asked
};

// Asks the kernel. Without nl80211 (no wireless driver loaded) the list is empty and there is no
// failure. Each request waits at most `timeoutMilliseconds` in all.
Nl80211Interfaces nl80211Interfaces(int timeoutMilliseconds = 1000);

}  // namespace morrowlake::platform::net
