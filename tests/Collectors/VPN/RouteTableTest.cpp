#include "Collectors/VPN/RouteTable.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace morrowlake {
namespace {

// /proc/net/route prints each word as this machine holds it; the fixtures are little-endian.
constexpr const char* header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// default via 192.168.2.1 on eth0, the local /24 on eth0
constexpr const char* lan =
    "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";

class RouteTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "little-endian fixtures";
    }
};

TEST_F(RouteTableTest, ReducesRouteTextsToTheDefaultAndHalfRoutes) {
    struct Case {
        const char* name;
        std::string text;
        RouteSummary summary;
        std::map<std::string, bool> allTraffic;
    };
    const std::vector<Case> cases{
        {"none: no tunnel routes", std::string(header) + lan, {"eth0", std::nullopt, std::nullopt},
         {{"eth0", true}, {"tun0", false}}},
        {"split tunnel: only 10.0.0.0/8 on tun0",
         std::string(header) + lan + "tun0\t0000000A\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n",
         {"eth0", std::nullopt, std::nullopt}, {{"tun0", false}}},
        {"full tunnel: both halves on tun0",
         std::string(header) + lan + "tun0\t00000000\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n" +
             "tun0\t00000080\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n",
         {"eth0", "tun0", "tun0"}, {{"tun0", true}, {"eth0", false}}},
        {"one half only: the default route decides",
         std::string(header) + lan + "tun0\t00000000\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n",
         {"eth0", "tun0", std::nullopt}, {{"tun0", false}, {"eth0", true}}},
        {"halves on two tunnels",
         std::string(header) + lan + "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n" +
             "tun1\t00000080\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n",
         {"eth0", "tun0", "tun1"}, {{"tun0", false}, {"tun1", false}, {"eth0", false}}},
        {"lowest metric wins, then the first of equals",
         std::string(header) + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n" +
             "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n" +
             "tun0\t00000000\t00000000\t0001\t0\t0\t100\t00000000\t0\t0\t0\n",
         {"eth0", std::nullopt, std::nullopt}, {{"eth0", true}}},
        {"host and down routes are ignored",
         std::string(header) + "tun0\t00000000\t00000000\t0005\t0\t0\t0\t00000000\t0\t0\t0\n" +
             "tun1\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n" + lan,
         {"eth0", std::nullopt, std::nullopt}, {{"tun0", false}}},
        {"malformed lines are skipped", std::string(header) + "tun0\tzzzz\n\n" + "tun9\t00000000\n" + lan,
         {"eth0", std::nullopt, std::nullopt}, {{"eth0", true}}},
        {"no default route", std::string(header), {}, {{"eth0", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RouteSummary summary = RouteTable::parse(c.text);
        EXPECT_EQ(summary, c.summary);
        for (const auto& [interface, all] : c.allTraffic) EXPECT_EQ(summary.carriesAllTraffic(interface), all) << interface;
    }
}

TEST_F(RouteTableTest, ALookupThroughThePolicyRulesFindsFullTunnelsOutsideTheMainTable) {
    // wg-quick: the main table still points at eth0; a rule sends everything else to table 51820.
    std::string main = std::string(header) + lan;
    auto wireguard = [](const std::array<uint8_t, 4>&) -> std::optional<std::string> { return "wg0"; };
    auto summary = RouteTable::summary(main, std::nullopt, wireguard);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->carriesAllTraffic("wg0"));
    EXPECT_FALSE(summary->carriesAllTraffic("eth0"));

    // Probes leaving by different interfaces say nothing about the default; the main table stands.
    auto split = [](const std::array<uint8_t, 4>& address) -> std::optional<std::string> {
        return address == RouteTable::lowerProbe ? "wg0" : "eth0";
    };
    EXPECT_EQ(RouteTable::summary(main, std::nullopt, split), RouteSummary("eth0", std::nullopt, std::nullopt));
    auto silent = [](const std::array<uint8_t, 4>&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(RouteTable::summary(main, std::nullopt, silent), RouteSummary("eth0", std::nullopt, std::nullopt));

    // An unreadable IPv4 table gives no summary, so payloads carry no scope.
    EXPECT_EQ(RouteTable::summary(std::nullopt, std::nullopt, wireguard), std::nullopt);
}

TEST_F(RouteTableTest, IPv6RoutesStandInOnlyWithoutAnyIPv4Default) {
    const std::string ipv6 =
        // ::/0 via tun0, then the kernel's unreachable default on lo (reject flag)
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000400 00000001 00000000 00000001 tun0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n"
        "20010db8000000000000000000000000 20 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n";
    EXPECT_EQ(RouteTable::parseIPv6(ipv6), RouteSummary("tun0", std::nullopt, std::nullopt));

    const std::string halves =
        "00000000000000000000000000000000 01 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000000 00000001 00000000 00000001 tun0\n"
        "80000000000000000000000000000000 01 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000000 00000001 00000000 00000001 tun0\n";
    EXPECT_TRUE(RouteTable::parseIPv6(halves).carriesAllTraffic("tun0"));

    EXPECT_EQ(RouteTable::summary(std::string(header), ipv6, nullptr), RouteSummary("tun0", std::nullopt, std::nullopt));
    EXPECT_EQ(RouteTable::summary(std::string(header) + lan, ipv6, nullptr),
              RouteSummary("eth0", std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace morrowlake
