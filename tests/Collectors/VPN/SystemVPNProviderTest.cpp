#include "Collectors/VPN/SystemVPNProvider.hpp"

#include "Support/AsyncTest.hpp"

#include <net/if.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

namespace net = platform::net;
namespace nm = platform::networkmanager;

constexpr unsigned upRunning = IFF_UP | IFF_RUNNING;

net::InterfaceAddress v4(std::string name, std::vector<uint8_t> address, unsigned flags = upRunning) {
    return {std::move(name), flags, AF_INET, std::move(address)};
}
net::InterfaceAddress v6(std::string name, std::vector<uint8_t> address, unsigned flags = upRunning) {
    return {std::move(name), flags, AF_INET6, std::move(address)};
}
net::InterfaceAddress link(std::string name, unsigned flags = upRunning) {
    return {std::move(name), flags, AF_PACKET, {}};
}
std::vector<uint8_t> linkLocal() { return {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; }
std::vector<uint8_t> documentation() { return {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; }

class SystemVPNProviderTest : public ::testing::Test {
protected:
    SystemVPNProvider::Sources sources() {
        SystemVPNProvider::Sources s;
        s.addresses = [this] { return entries; };
        s.deviceType = [this](const std::string& name) -> std::optional<int> {
            auto found = types.find(name);
            return found == types.end() ? std::optional<int>(1) : found->second;
        };
        s.connections = [this] {
            ++connectionReads;
            return connections;
        };
        s.routes = [this] {
            ++routeReads;
            return routes;
        };
        return s;
    }

    testing::AsyncTest test;
    std::vector<net::InterfaceAddress> entries;
    std::map<std::string, int> types;
    nm::TunnelConnections connections;
    std::optional<RouteSummary> routes;
    int connectionReads = 0;
    int routeReads = 0;
};

TEST_F(SystemVPNProviderTest, InterfacesKeepTheFirstEntrysStateAndOnlyTurnFactsOn) {
    entries = {link("utun0"), v4("utun0", {10, 8, 0, 2}),
               link("utun1"), v6("utun1", linkLocal()),
               link("utun2", IFF_UP), v4("utun2", {10, 9, 0, 2}, upRunning),
               v6("utun3", linkLocal()), v6("utun3", documentation()),
               v4("wg-office", {10, 1, 0, 2}), v4("wwp0s20u3", {100, 64, 0, 2}), v4("ppp0", {80, 1, 2, 3})};
    types = {{"wg-office", 65534}, {"wwp0s20u3", 65534}, {"ppp0", 512}};
    auto records = SystemVPNProvider::interfaces(entries, sources().deviceType);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0], (VPNDetection::Interface{"utun0", true, true, false, false}));
    EXPECT_EQ(records[1], (VPNDetection::Interface{"utun1", true, false, false, false}));
    EXPECT_EQ(records[2], (VPNDetection::Interface{"utun2", false, true, false, false}));
    EXPECT_EQ(records[3], (VPNDetection::Interface{"utun3", true, false, true, false}));
    EXPECT_TRUE(records[4].isTunnelDevice);
    EXPECT_FALSE(records[5].isTunnelDevice);  // a modem in raw-IP mode
    EXPECT_TRUE(records[6].isTunnelDevice);
    EXPECT_EQ(VPNDetection::tunnelInterfaces(records), (std::vector<std::string>{"ppp0", "utun0", "utun3", "wg-office"}));
}

TEST_F(SystemVPNProviderTest, WithoutATunnelNothingElseIsRead) {
    entries = {v4("eth0", {192, 168, 2, 10}), v4("lo", {127, 0, 0, 1}), v6("utun1", linkLocal())};
    SystemVPNProvider provider(test.context(), sources());
    EXPECT_TRUE(test.run(provider.tunnels()).empty());
    EXPECT_EQ(connectionReads, 0);
    EXPECT_EQ(routeReads, 0);
}

TEST_F(SystemVPNProviderTest, NamesComeFromTheConnectionOnTheTunnelOrHoldingItsAddress) {
    entries = {v4("eth0", {192, 168, 2, 10}), v4("wg0", {10, 1, 0, 2}), v4("tun0", {10, 8, 0, 6}),
               v6("tun0", documentation()), v4("tun1", {10, 9, 0, 6}), v4("tun2", {10, 10, 0, 6})};
    connections.connections = {
        {"Home WireGuard", "wireguard", {"wg0"}, {"10.1.0.2"}},
        // A plugin VPN lists the link it runs over; its tunnel is found by address.
        {"Office", "vpn", {"eth0"}, {"10.8.0.6", "2001:db8::1"}},
        {"Second office", "vpn", {"eth0"}, {"10.8.0.6"}},
        {"", "vpn", {"eth0"}, {"10.9.0.6"}},
    };
    std::set<std::string> tunnels{"wg0", "tun0", "tun1", "tun2"};
    EXPECT_EQ(SystemVPNProvider::serviceNames(connections.connections, tunnels, entries),
              (std::map<std::string, std::string>{{"tun0", "Office"}, {"wg0", "Home WireGuard"}}));

    routes = RouteSummary("wg0", std::nullopt, std::nullopt);
    SystemVPNProvider provider(test.context(), sources());
    EXPECT_EQ(test.run(provider.tunnels()),
              (std::vector<VPNPayload>{VPNPayload("Office", false), VPNPayload(std::nullopt, false),
                                       VPNPayload("Home WireGuard", true)}));

    // NetworkManager not running: tunnels without names, still with their scope.
    connections = {{}, "NetworkManager is not running."};
    EXPECT_EQ(test.run(provider.tunnels()),
              (std::vector<VPNPayload>{VPNPayload(std::nullopt, false), VPNPayload(std::nullopt, true)}));
}

}  // namespace
}  // namespace morrowlake
