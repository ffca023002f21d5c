#include "Platform/Linux/PowerSupply/PowerSupply.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake::platform::powersupply;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

TEST(PowerSupplyTest, ReadsEachSupplysAttributesSortedByName) {
    TemporaryDirectory root;
    std::filesystem::create_directories(root / "BAT1");
    writeFile(root / "BAT1" / "type", "Battery\n");
    writeFile(root / "BAT1" / "status", "Discharging\n");
    writeFile(root / "BAT1" / "capacity", "57\n");
    writeFile(root / "BAT1" / "energy_now", "28500000\n");
    writeFile(root / "BAT1" / "energy_full", "50000000\n");
    std::filesystem::create_directories(root / "AC");
    writeFile(root / "AC" / "type", "Mains\n");
    writeFile(root / "AC" / "online", "0\n");
    std::filesystem::create_directories(root / "hidpp_battery_0");
    writeFile(root / "hidpp_battery_0" / "type", "Battery");
    writeFile(root / "hidpp_battery_0" / "scope", "Device\n");
    writeFile(root / "hidpp_battery_0" / "capacity", "n/a\n");  // not a number
    writeFile(root / "stray-file", "not a supply");

    const std::vector<PowerSupply> supplies = readAll(root.path());
    ASSERT_EQ(supplies.size(), 3u);
    EXPECT_EQ(supplies[0], (PowerSupply{"AC", "Mains", {}, {}, 0, {}, {}, {}, {}, {}}));
    EXPECT_EQ(supplies[1], (PowerSupply{"BAT1", "Battery", {}, "Discharging", {}, 57, 28'500'000, 50'000'000, {}, {}}));
    EXPECT_EQ(supplies[2].scope, "Device");
    EXPECT_EQ(supplies[2].type, "Battery");  // no trailing line feed
    EXPECT_EQ(supplies[2].capacity, std::nullopt);

    EXPECT_TRUE(readAll(root / "missing").empty());
}

TEST(PowerSupplyTest, FollowsSymbolicLinksAsSysfsHasThem) {
    TemporaryDirectory root;
    std::filesystem::create_directories(root / "devices" / "BAT0");
    writeFile(root / "devices" / "BAT0" / "type", "Battery\n");
    std::filesystem::create_directories(root / "class");
    std::filesystem::create_directory_symlink(root / "devices" / "BAT0", root / "class" / "BAT0");
    const std::vector<PowerSupply> supplies = readAll(root / "class");
    ASSERT_EQ(supplies.size(), 1u);
    EXPECT_EQ(supplies[0].name, "BAT0");
    EXPECT_EQ(supplies[0].type, "Battery");
}
