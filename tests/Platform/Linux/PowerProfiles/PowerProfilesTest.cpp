#include "Platform/Linux/PowerProfiles/PowerProfiles.hpp"

#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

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
