#include "Collectors/WiFi/SystemWiFiProvider.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using State = WiFiPayload::State;
using platform::networkmanager::WiFiState;

TEST(SystemWiFiProviderTest, NetworkManagerRFKillAndTheKernelGiveTheReading) {
    struct Case {
        const char* name;
        WiFiState manager;
        std::optional<bool> blocked;
        std::vector<std::string> wireless;
        WiFiReading reading;
    };
    const std::string noManager = "NetworkManager is not running.";
    const std::vector<Case> cases{
        {"connected", {true, true, "Home", {}}, false, {"wlan0"}, WiFiReading::makeSample(WiFiPayload(State::connected, "Home"))},
        {"on without a network", {true, true, {}, {}}, false, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::unavailable, std::nullopt))},
        {"switched off", {true, false, {}, {}}, std::nullopt, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt))},
        {"radio blocked", {true, true, "Home", {}}, true, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt))},
        {"no Wi-Fi device", {false, true, {}, {}}, std::nullopt, {}, WiFiReading::makeNoInterface()},
        {"no NetworkManager, no interface", {false, false, {}, noManager}, std::nullopt, {}, WiFiReading::makeNoInterface()},
        {"no NetworkManager, radio off", {false, false, {}, noManager}, true, {"wlp2s0"},
         WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt))},
        {"no NetworkManager", {false, false, {}, noManager}, false, {"wlp2s0"},
         WiFiReading::makeUnavailable("The Wi-Fi network cannot be read: NetworkManager is not running.")},
    };
    testing::AsyncTest test;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemWiFiProvider::Sources sources;
        sources.networkManager = [&] { return c.manager; };
        sources.radioBlocked = [&] { return c.blocked; };
        sources.wirelessInterfaces = [&] { return c.wireless; };
        SystemWiFiProvider provider(test.context(), sources);
        EXPECT_EQ(test.run(provider.read()), c.reading);
    }
}

}  // namespace
}  // namespace morrowlake
