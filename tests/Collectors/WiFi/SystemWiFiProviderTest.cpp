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

TEST(SystemWiFiProviderTest, WithoutNetworkManagerTheKernelNamesTheNetwork) {
    using namespace std::string_literals;
    using platform::net::Nl80211Interface;
    using platform::net::Nl80211Interfaces;
    constexpr uint32_t station = platform::net::nl80211StationType, accessPoint = 3, p2pDevice = 10;
    struct Case {
        const char* name;
        Nl80211Interfaces kernel;
        std::optional<bool> blocked;
        std::vector<std::string> wireless;
        WiFiReading reading;
    };
    const auto unread = WiFiReading::makeUnavailable("The Wi-Fi network cannot be read: NetworkManager is not running.");
    const std::vector<Case> cases{
        {"connected", {{{3, "wlan0", station, "Home"}}, {}}, false, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::connected, "Home"))},
        {"name made valid", {{{3, "wlan0", station, "Caf\xe9\0\0"s}}, {}}, std::nullopt, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::connected, "Caf\xef\xbf\xbd"))},
        {"second station connected", {{{3, "wlan0", station, std::nullopt}, {4, "wlan1", station, "Work"}}, {}}, false, {},
         WiFiReading::makeSample(WiFiPayload(State::connected, "Work"))},
        {"hidden network", {{{3, "wlan0", station, "\0\0\0"s}}, {}}, false, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::unavailable, std::nullopt))},
        {"not associated", {{{3, "wlan0", station, std::nullopt}}, {}}, false, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::unavailable, std::nullopt))},
        {"hosting a network is not being on one", {{{3, "wlan0", accessPoint, "Hotspot"}}, {}}, false, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::unavailable, std::nullopt))},
        {"radio blocked", {{{3, "wlan0", station, "Home"}}, {}}, true, {"wlan0"},
         WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt))},
        {"only a P2P device", {{{0, "p2p-dev-wlan0", p2pDevice, std::nullopt}}, {}}, false, {}, WiFiReading::makeNoInterface()},
        {"no wireless driver", {{}, {}}, std::nullopt, {}, WiFiReading::makeNoInterface()},
        {"kernel not reachable", {{}, "The kernel's Wi-Fi configuration could not be reached."}, false, {"wlan0"}, unread},
    };
    testing::AsyncTest test;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemWiFiProvider::Sources sources;
        sources.networkManager = [] { return WiFiState{false, false, {}, "NetworkManager is not running."}; };
        sources.radioBlocked = [&] { return c.blocked; };
        sources.wirelessInterfaces = [&] { return c.wireless; };
        sources.nl80211 = [&] { return c.kernel; };
        SystemWiFiProvider provider(test.context(), sources);
        EXPECT_EQ(provider.readNow(), c.reading);
    }

    // With NetworkManager running the kernel is not asked.
    int asked = 0;
    SystemWiFiProvider::Sources sources;
    sources.networkManager = [] { return WiFiState{true, true, "Home", {}}; };
    sources.nl80211 = [&] {
        ++asked;
        return Nl80211Interfaces{{{3, "wlan0", station, "Other"}}, {}};
    };
    SystemWiFiProvider provider(test.context(), sources);
    EXPECT_EQ(provider.readNow(), WiFiReading::makeSample(WiFiPayload(State::connected, "Home")));
    EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace morrowlake
