#include "Platform/Linux/PowerProfiles/PowerProfiles.hpp"

#include "Support/PrivateBus.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <optional>
#include <string>

namespace morrowlake {
namespace {

using platform::powerprofiles::isLowPower;

TEST(PowerProfilesTest, DaemonProfileWinsOverFirmware) {
    struct Case {
        std::optional<std::string> daemon;
        std::optional<std::string> firmware;
        bool expected;
    } cases[] = {
        {"power-saver", std::nullopt, true},   {"balanced", "low-power", false},
        {"performance", std::nullopt, false},  {std::nullopt, "low-power", true},
        {std::nullopt, "balanced", false},     {std::nullopt, std::nullopt, false},
        {std::nullopt, "quiet", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLowPower(c.daemon, c.firmware), c.expected)
            << c.daemon.value_or("(none)") << " / " << c.firmware.value_or("(none)");
}

TEST(PowerProfilesTest, ReadsThePlatformProfileFile) {
    testing::TemporaryDirectory folder;
    testing::writeFile(folder / "platform_profile", "low-power\n");
    EXPECT_EQ(platform::powerprofiles::platformProfile(folder / "platform_profile"), "low-power");
    EXPECT_EQ(platform::powerprofiles::platformProfile(folder / "absent"), std::nullopt);
}

}  // namespace
}  // namespace morrowlake

namespace morrowlake {
namespace {

// A stand-in for power-profiles-daemon: owns net.hadess.PowerProfiles on the given bus and
// serves ActiveProfile until destroyed.
class FakePowerProfilesDaemon {
public:
    FakePowerProfilesDaemon(const std::string& address, std::string profile)
        : profile_(std::move(profile)),
          peer_(address, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles",
                vtable(), this) {}
    bool ready() const { return peer_.ready(); }

private:
    static int activeProfile(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                             sd_bus_error*) {
        return sd_bus_message_append(reply, "s", static_cast<FakePowerProfilesDaemon*>(self)->profile_.c_str());
    }
    static const sd_bus_vtable* vtable() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("ActiveProfile", "s", &FakePowerProfilesDaemon::activeProfile, 0, 0),
            SD_BUS_VTABLE_END,
        };
        return table;
    }

    std::string profile_;
    testing::BusPeer peer_;
};

// A private bus set as the system bus, with the fake daemon on it.
TEST(PowerProfilesTest, AsksThePowerProfilesDaemonOnTheSystemBus) {
    testing::PrivateBus privateBus;
    if (privateBus.address().empty()) GTEST_SKIP() << "no private bus";
    const std::string& address = privateBus.address();
    testing::ScopedEnvironment bus("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());
    {
        EXPECT_EQ(platform::powerprofiles::activeProfile(), std::nullopt) << "nobody serves the name yet";
        FakePowerProfilesDaemon daemon(address, "power-saver");
        ASSERT_TRUE(daemon.ready());
        EXPECT_EQ(platform::powerprofiles::activeProfile(), "power-saver");
        testing::TemporaryDirectory folder;
        testing::writeFile(folder / "platform_profile", "balanced\n");
        EXPECT_TRUE(platform::powerprofiles::lowPowerMode(folder / "platform_profile"));
    }
}

}  // namespace
}  // namespace morrowlake
