#include "Platform/Linux/Net/KernelRoutes.hpp"

#include <gtest/gtest.h>

#include <bit>

using namespace morrowlake::platform::net;

TEST(KernelRoutesTest, ParsesBothRouteFiles) {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "little-endian fixture";
    auto ipv4 = parseIPv4Routes(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "odd0\t00000000\t00000000\t0001\t0\t0\t0\t00FF00FF\t0\t0\t0\n"
        "short\t00000000\n");
    ASSERT_EQ(ipv4.size(), 2u);
    EXPECT_EQ(ipv4[0], (KernelRoute{"eth0", {192, 168, 2, 0}, 24, routeUp, 100}));
    EXPECT_EQ(ipv4[1].prefixLength, -1);  // a mask with a hole

    auto ipv6 = parseIPv6Routes(
        "20010db8000000000000000000000000 20 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001 wg0\n"
        "2001 20\n");
    ASSERT_EQ(ipv6.size(), 1u);
    EXPECT_EQ(ipv6[0].interface, "wg0");
    EXPECT_EQ(ipv6[0].prefixLength, 32);
    EXPECT_EQ(ipv6[0].metric, 256u);
    EXPECT_EQ(ipv6[0].destination[1], 0x01);
}

TEST(KernelRoutesTest, TheKernelRoutesLoopbackThroughLo) {
    // A real netlink question; every network namespace has a loopback device.
    EXPECT_EQ(routeInterface({127, 0, 0, 1}), "lo");
    EXPECT_TRUE(readRouteFile(defaultIPv4RoutePath).has_value());
    EXPECT_FALSE(readRouteFile("/nonexistent/route").has_value());
}
