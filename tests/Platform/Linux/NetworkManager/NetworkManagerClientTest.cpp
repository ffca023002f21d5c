#include "Platform/Linux/NetworkManager/NetworkManagerClient.hpp"

#include <gtest/gtest.h>

using namespace morrowlake::platform::networkmanager;

TEST(NetworkManagerClientTest, SSIDBytesBecomeValidText) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {"Home", "Home"},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"Caf\xe9", "Caf\xef\xbf\xbd"},          // Latin-1 é is not UTF-8
        {"Net\0\0"s, "Net"},                       // zero padding
        {"a\0b"s, "a\0b"s},                        // an inner zero byte is kept
        {""s, std::nullopt},
        {"\0\0\0\0"s, std::nullopt},               // a hidden network
    };
    for (const Case& c : cases) EXPECT_EQ(ssidText(c.bytes), c.text);
}

TEST(NetworkManagerClientTest, WithoutTheServiceEveryReadGivesASentence) {
    // Whatever this machine runs, an answer comes back, and a failure is a sentence.
    for (const auto& failure : {activeTunnelConnections().failure, wifiState().failure})
        if (failure) {
            EXPECT_FALSE(failure->empty());
            EXPECT_EQ(failure->back(), '.');
        }
}
