#include "Collectors/VPN/VPNDetection.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Interface = VPNDetection::Interface;

TEST(VPNDetectionTest, TunnelNamesAreAPrefixAndOnlyNumbers) {
    struct Case {
        const char* name;
        bool tunnel;
    };
    for (const Case& c : std::initializer_list<Case>{{"utun3", true}, {"tun0", true}, {"tap12", true}, {"wg0", true},
                                                     {"ppp0", true}, {"ipsec1", true}, {"tun\u0663", true},
                                                     {"tun", false}, {"utun12x", false}, {"wg-home", false},
                                                     {"eth0", false}, {"wlan0", false}, {"tunnel0", false}}) {
        EXPECT_EQ(VPNDetection::hasTunnelName(c.name), c.tunnel) << c.name;
    }
}

TEST(VPNDetectionTest, TunnelInterfacesAreUpWithAnAddress) {
    std::vector<Interface> interfaces{
        {"utun0", true, true, false, false},  {"utun1", true, false, false, false}, {"utun2", false, true, false, false},
        {"en0", true, true, false, false},    {"ppp0", true, false, true, false},   {"utun0", true, true, false, false},
        {"proton0", true, true, false, true}, {"eth1", false, true, false, true},
    };
    EXPECT_EQ(VPNDetection::tunnelInterfaces(interfaces), (std::vector<std::string>{"ppp0", "proton0", "utun0"}));
}

TEST(VPNDetectionTest, PayloadsAreDistinctByNameAndScope) {
    RouteSummary full("utun4", "utun4", "utun4");
    std::map<std::string, std::string> names{{"utun3", "Office"}, {"utun4", "Office"}};

    // No summary: no scope, and one payload for the two tunnels of one service.
    EXPECT_EQ(VPNDetection::tunnels({"utun4", "utun3"}, names, std::nullopt),
              (std::vector<VPNPayload>{VPNPayload("Office", std::nullopt)}));
    EXPECT_EQ(VPNDetection::tunnels({"utun4", "utun3", "tun0", "tun1"}, names, full),
              (std::vector<VPNPayload>{VPNPayload(std::nullopt, false), VPNPayload("Office", false),
                                       VPNPayload("Office", true)}));
}

}  // namespace
}  // namespace morrowlake
